#include "landdesk/conversion/frm_xls_mdb.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <algorithm>
#include <filesystem>

#include "common/db/recordset.h"
#include "common/db/sqlite_session.h"
#include "common/other_program_wait.h"
#include "common/ui/answering_wait.h"
#include "common/ui/dialogs.h"
#include "common/ui/tcvn_text.h"
#include "common/ui/twips.h"
#include "common/values.h"
#include "landdesk/conversion/conversion_engine.h"
#include "landdesk/conversion/conversion_run.h"
#include "landdesk/conversion/import_window_layout.h"
#include "landdesk/conversion/shared_routines.h"

namespace land::conversion {

namespace {

const QString kCheckFile = QStringLiteral("Kiểm tra lại file");
const QString kAccessFilter = QStringLiteral("Access file (*.mdb)|*.mdb");

// The file code of a target path: the five characters of the file's name
// before the name's first "." and everything from that "." on (the whole name
// when it is shorter). Read from the name alone, so that a "." in a folder
// does not move it.
std::string fileCodeOf(const QString& path) {
    const QString name =
        path.mid(std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1);
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    return (dot < 0 ? name : name.mid(std::max<qsizetype>(0, dot - 5))).toStdString();
}

}  // namespace

FrmXlsMdb::FrmXlsMdb(std::string koradPassword, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint),
      m_password(std::move(koradPassword)) {
    setWindowTitle(QStringLiteral("Chuyển đổi dữ liệu MoREN vào CSDL KoRAD"));
    setFixedSize(ui::toPixels(6270), ui::toPixels(6030));
    move(ui::toPixels(3420), ui::toPixels(1320));

    const FilePicker source =
        addFilePicker(this, QStringLiteral(" Đường dẫn đến file dữ liệu MoREN"), 30, 780, {120, 240}, {4905, 225});
    lbFilePath = source.path;
    cmdBrown = source.choose;
    const FilePicker target =
        addFilePicker(this, QStringLiteral("Đường đẫn đến file dữ liệu KoRAD"), 825, 825, {90, 315}, {4920, 315});
    lbFilePathmdb = target.path;
    cmdBrownmdb = target.choose;

    auto* units = new QGroupBox(QStringLiteral(" Địa danh"), this);
    ui::setTwipsGeometry(units, 60, 1620, 6165, 1785);
    const auto picker = [units](const QString& caption, int captionLeft, int top) {
        return addUnitPicker(units, caption, captionLeft, 700, 960, top);
    };
    cbTinh = picker(QStringLiteral("Tỉnh"), 435, 360);
    cbHuyen = picker(QStringLiteral("Huyện"), 240, 840);
    cbXa = picker(QStringLiteral("Xã"), 585, 1320);
    cbDiadanh = new QComboBox(units);  // below the frame's visible area, only emptied
    cbDiadanh->setEditable(true);
    ui::setTwipsGeometry(cbDiadanh, 1680, 1800, 4410, 360);

    PBBanghi = new QProgressBar(this);
    ui::setTwipsGeometry(PBBanghi, 0, 3465, 6075, 375);
    PBBanghi->setVisible(false);
    const AddressRow address = addAddressRow(this, {120, 3960}, QStringLiteral("Combo1"), {3120, 3960, 2535, 375},
                                             QStringLiteral("Phân cách địa chỉ bằng dấu"), QStringLiteral(","));
    CbDiachi = address.list;
    TxtPhancach = address.separator;
    cmdDanhLaiSoQuanLy = new QPushButton(QStringLiteral("Đánh lại số quản lý"), this);
    ui::setTwipsGeometry(cmdDanhLaiSoQuanLy, 6975, 3915, 2130, 465);  // right of the client area: never seen
    cmdExcel = new QPushButton(QStringLiteral("To Excel"), this);
    ui::setTwipsGeometry(cmdExcel, 1440, 4440, 1335, 375);
    const RunButtons run = addRunButtons(this, {105, 4425}, 4440);
    cmdChange = run.convert;
    Command2 = run.exit;
    txtErr = new QPlainTextEdit(this);
    ui::setTwipsGeometry(txtErr, 105, 4920, 6075, 975);

    connect(cmdBrown, &QPushButton::clicked, this, [this] { cmdBrown_Click(); });
    connect(cmdBrownmdb, &QPushButton::clicked, this, [this] { cmdBrownmdb_Click(); });
    connect(cbTinh, &QComboBox::activated, this, [this] { cbTinh_Click(); });
    connect(cbHuyen, &QComboBox::activated, this, [this] { cbHuyen_Click(); });
    connect(cbXa, &QComboBox::activated, this, [this] { cbXa_Click(); });
    connect(cmdChange, &QPushButton::clicked, this, [this] { cmdChange_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    m_answering = addWaitNote(this, PBBanghi, [](const QString& file) { return kHeldWaitNote.arg(file); });
    // A program that ends with the window open still gives the files their password back.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { Form_Unload(); });
}

FrmXlsMdb::~FrmXlsMdb() { Form_Unload(); }

void FrmXlsMdb::Form_Load() {
    m_unloaded = false;
    for (QComboBox* list : {cbDiadanh, cbXa, cbTinh, cbHuyen}) list->clear();
    lngXaID = 0;
    m_source = m_target = FileState::Good;
}

void FrmXlsMdb::Form_Unload() {
    if (m_unloaded) return;
    m_unloaded = true;
    {
        const ui::AnsweringWait::Acting acting(*m_answering);
        restorePasswords();
    }
    // a file left without its password is never left silently
    if (!m_unprotected.empty()) {
        QStringList files;
        for (const std::string& path : m_unprotected) files << QString::fromStdString(path);
        qWarning("The password of %s could not be put back.",
                 files.join(QStringLiteral(", ")).toLocal8Bit().constData());
        ui::MsgBox(kPasswordNotBack.arg(files.join(QLatin1Char('\n'))), ui::vbOKOnly | ui::vbExclamation);
    }
    cnTarget.Close();
    cnSource.Close();
}

void FrmXlsMdb::closeEvent(QCloseEvent* event) {
    Form_Unload();
    event->accept();
}

void FrmXlsMdb::Command2_Click() { close(); }

void FrmXlsMdb::restorePasswords() {
    // A file another program holds (or one moved away) keeps its place, to be
    // tried again later (the next choice of a target, the window's closing)
    // and named when the window closes without it.
    std::vector<std::string> held;
    for (const std::string& path : m_unprotected) {
        const PasswordChange back = ChangePassword(cnTarget, path, "", m_password);
        std::error_code ignored;
        if (back == PasswordChange::InUse ||
            (back == PasswordChange::Refused && !std::filesystem::exists(path, ignored)))
            held.push_back(path);
    }
    m_unprotected = std::move(held);
}

void FrmXlsMdb::showCheckFile() {
    // A good file is not told to be checked again, but the other one still may
    // be; a file another program holds is named as held, not as bad.
    QStringList lines;
    if (m_source == FileState::Failed || m_target == FileState::Failed) lines << kCheckFile;
    if (m_source == FileState::Held) lines << kSourceHeld;
    if (m_target == FileState::Held) lines << kTargetHeld;
    const QString text = lines.join(QLatin1Char('\n'));
    if (!text.isEmpty())
        txtErr->setPlainText(text);
    else if (!m_shown.isEmpty() && txtErr->toPlainText() == m_shown)
        txtErr->clear();
    m_shown = text;
}

void FrmXlsMdb::sourceState(FileState state) {
    m_source = state;
    showCheckFile();
}

void FrmXlsMdb::targetState(FileState state) {
    m_target = state;
    showCheckFile();
}

FrmXlsMdb::FileState FrmXlsMdb::readChoice(QComboBox& list, db::Connection& cn, std::string_view sql,
                                           const db::Params& params, const char* textColumn, const char* idColumn) {
    // A choice waits for another program as an opening does, then names the
    // file as held by it, never as bad.
    if (fillChoice(list, cn, sql, params, textColumn, idColumn)) return FileState::Good;
    return cn.LastFailure() == db::FailureKind::Busy ? FileState::Held : FileState::Failed;
}

void FrmXlsMdb::targetPicked(FileState read) {
    // a target another program held, read at last, is no longer named held;
    // a bad one stays named until another is chosen
    if (read != FileState::Good || m_target == FileState::Held) targetState(read);
}

void FrmXlsMdb::cmdBrown_Click() {
    const ui::AnsweringWait::Acting acting(*m_answering);
    cmDlg.Filter = kAccessFilter;
    if (!cmDlg.ShowOpen()) return;
    const QString path = cmDlg.FileName;
    lbFilePath->setText(path);
    if (!path.contains(QStringLiteral(".mdb"))) {
        lbFilePath->setText(kPathDesign);
        return;
    }
    // A new source replaces the one open before.
    cnSource.Close();
    CbDiachi->clear();
    if (Status opened = cnSource.Open(db::AccessFile{path.toStdString(), ""}); !opened)
        return sourceState(opened.kind() == ErrorKind::InUse ? FileState::Held : FileState::Failed);
    sourceState(readChoice(*CbDiachi, cnSource, "Select Chusd_id, Diachi From ChuSD Group by Diachi, Chusd_id", {},
                           "Diachi", "Chusd_id"));
}

void FrmXlsMdb::cmdBrownmdb_Click() {
    const ui::AnsweringWait::Acting acting(*m_answering);
    for (QComboBox* list : {cbDiadanh, cbXa, cbTinh, cbHuyen}) list->clear();
    lngXaID = 0;  // the commune list is empty: no commune is chosen
    cmDlg.Filter = kAccessFilter;
    if (!cmDlg.ShowOpen()) return;
    const QString path = cmDlg.FileName;
    lbFilePathmdb->setText(path);
    if (!path.contains(QStringLiteral(".mdb"))) {
        lbFilePathmdb->setText(QStringLiteral("Đường dẫn đến thư mục sai hoặc tên file không đúng"));
        return;
    }
    // The target chosen before gets its password back before the next one loses its own.
    restorePasswords();
    const std::string file = path.toStdString();
    // A file another program holds keeps its password: it is not opened, and
    // may be chosen again once that program lets it go.
    const PasswordChange removed = ChangePassword(cnTarget, file, m_password, "");
    if (removed == PasswordChange::InUse) return targetState(FileState::Held);
    m_unprotected.push_back(file);
    if (Status opened = cnTarget.Open(db::AccessFile{file, ""}); !opened) {
        if (opened.kind() != ErrorKind::InUse) return targetFailed(true);
        // Taken by another program in between: its password goes back at once
        // where it can, else when the window closes.
        if (removed == PasswordChange::Changed &&
            ChangePassword(cnTarget, file, "", m_password) == PasswordChange::Changed)
            m_unprotected.pop_back();
        return targetState(FileState::Held);
    }
    txtErr->clear();
    m_shown.clear();

    strFileCode = fileCodeOf(path);
    const std::string province(Left(strFileCode, 3));
    if (!IsNumeric(province)) return targetFailed(true);
    targetState(readChoice(*cbTinh, cnTarget, "Select TinhID, TenTinh From Tinh Where TinhID = ? Order By TenTinh",
                           {db::Variant(Val(province))}, "TenTinh", "TinhID"));
}

void FrmXlsMdb::cbTinh_Click() {
    const ui::AnsweringWait::Acting acting(*m_answering);
    cbHuyen->clear();
    if (cbTinh->currentIndex() < 0) return;
    const std::string district(Left(strFileCode, 5));
    if (!IsNumeric(district)) return targetFailed(true);
    targetPicked(readChoice(*cbHuyen, cnTarget, "Select HuyenID, TenHuyen From Huyen Where TinhID = ? And HuyenID = ?",
                            {db::Variant(cbTinh->currentData().toLongLong()), db::Variant(Val(district))}, "TenHuyen",
                            "HuyenID"));
}

void FrmXlsMdb::cbHuyen_Click() {
    const ui::AnsweringWait::Acting acting(*m_answering);
    cbXa->clear();
    lngXaID = 0;
    if (cbHuyen->currentIndex() < 0) return;
    targetPicked(readChoice(*cbXa, cnTarget, "Select XaID, TenXa From Xa Where HuyenId = ? Order By XaID",
                            {db::Variant(cbHuyen->currentData().toLongLong())}, "TenXa", "XaID"));
}

void FrmXlsMdb::cbXa_Click() {
    if (cbXa->currentIndex() >= 0) lngXaID = static_cast<int32_t>(cbXa->currentData().toLongLong());
}

void FrmXlsMdb::cmdChange_Click() {
    // its waits for another program share one bound, and a close during one ends the rest
    const ui::AnsweringWait::Acting acting(*m_answering);
    ConversionInput input{&cnSource, &cnTarget, lngXaID, ui::toTcvn(TxtPhancach->text())};
    AccessTarget access;
    (void)runConversion(input, access, *PBBanghi, *txtErr, ui::vbOKOnly | ui::vbExclamation,
                        QStringLiteral("Thông báo"));
}

int16_t FrmXlsMdb::GETDTSD2003(std::string_view code) {
    auto type = conversion::GETDTSD2003(code, cnTarget);
    return type ? type.value() : int16_t{0};
}

bool FrmXlsMdb::KiemTraTrungTen(std::string_view hoDem) {
    return conversion::KiemTraTrungTen(hoDem, lngXaID, cnTarget);
}

double FrmXlsMdb::GetChuID(std::string_view hoDem) { return conversion::GetChuID(hoDem, lngXaID, cnTarget); }

}  // namespace land::conversion
