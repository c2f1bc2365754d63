/*
 * Builds and drives the MySQL import window. A server group connects cnTarget, a file picker opens
 * cnSource, and cascading province, district and commune lists choose the commune. The convert
 * button hands both connections, the commune and the separator to runConversion with a
 * MySqlTarget. Each user action holds an AnsweringWait while it runs, so a wait on a held database
 * or file leaves the window answering. One window instance is kept program-wide and is created by
 * the opener registered with the conversion forms.
 */
#include "landdesk/conversion/frm_mysql.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <memory>

#include "common/db/recordset.h"
#include "common/ui/answering_wait.h"
#include "common/ui/dialogs.h"
#include "common/ui/tcvn_text.h"
#include "common/ui/twips.h"
#include "common/values.h"
#include "landdesk/conversion/conversion_engine.h"
#include "landdesk/conversion/conversion_forms.h"
#include "landdesk/conversion/conversion_run.h"
#include "landdesk/conversion/import_window_layout.h"
#include "landdesk/conversion/mysql_target.h"

namespace land::conversion {

namespace {

// The title of the message boxes, and also the organisation and application name of the per-user
// INI settings.
const QString kTitle = QStringLiteral("Landdesk");

// The per-user settings of the window: the program's, section "setting".
QSettings settings() { return QSettings(QSettings::IniFormat, QSettings::UserScope, kTitle, kTitle); }

std::unique_ptr<FrmMySql>& instance() {
    static std::unique_ptr<FrmMySql> window;
    return window;
}

}  // namespace

FrmMySql::FrmMySql(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint) {
    setWindowTitle(QStringLiteral("KORAD MySQL"));
    // The fixed size and every child's geometry are given in twips and turned into pixels by the
    // ui helpers.
    setFixedSize(ui::toPixels(6270), ui::toPixels(8160));

    auto* server = new QGroupBox(QStringLiteral("Chọn CSDL trên MySQL"), this);
    ui::setTwipsGeometry(server, 60, 30, 6165, 1980);
    // Each caption is placed 45 twips lower than its edit so that their text lines up, and the
    // edit starts 1380 twips to the right of the caption.
    const auto box = [server](const char* label, int left, int top, const QString& design) {
        auto* caption = new QLabel(QString::fromUtf8(label), server);
        ui::setTwipsGeometry(caption, left, top + 45, 1335, 300);
        auto* edit = new QLineEdit(design, server);
        ui::setTwipsGeometry(edit, left + 1380, top, 1560, 345);
        return edit;
    };
    txthost = box("Máy chủ:", 90, 300, QStringLiteral("localhost"));
    txtdata = box("Tên CSDL:", 90, 720, QString());
    port = box("Cổng kết nối:", 90, 1140, QStringLiteral("3306"));
    txtuser = box("Người sử dụng:", 3090, 300, QStringLiteral("root"));
    txtpassword = box("Mật khẩu:", 3090, 720, QString());
    txtpassword->setEchoMode(QLineEdit::Password);
    // The right-hand column's edits are 1160 twips wide instead of 1560, so they end at 3090 +
    // 1380 + 1160 = 5630 twips in the group.
    for (QLineEdit* edit : {txtuser, txtpassword}) edit->resize(ui::toPixels(1560 - 400), edit->height());
    cmdketnoi = new QPushButton(QStringLiteral("Kết nối"), server);
    ui::setTwipsGeometry(cmdketnoi, 3090, 1500, 1335, 375);
    cmdhuy = new QPushButton(QStringLiteral("Hủy kết nối"), server);
    ui::setTwipsGeometry(cmdhuy, 4545, 1500, 1335, 375);

    const FilePicker source =
        addFilePicker(this, QStringLiteral(" Đường dẫn đến file dữ liệu MoREN"), 2070, 780, {120, 240}, {4905, 225});
    lbFilePath = source.path;
    cmdBrown = source.choose;

    auto* units = new QGroupBox(QStringLiteral("Chọn Đơn vị hành chính"), this);
    ui::setTwipsGeometry(units, 60, 2910, 6165, 2280);
    const auto picker = [units](const QString& caption, int top) {
        return addUnitPicker(units, caption, 120, 1200, 1380, top);
    };
    cbTinh = picker(QStringLiteral("Tỉnh"), 300);
    cbHuyen = picker(QStringLiteral("Huyện"), 780);
    cbXa = picker(QStringLiteral("Xã"), 1260);
    cbDiadanh = picker(QStringLiteral("Tên địa danh"), 1740);
    cbDiadanh->setEditable(true);

    PBBanghi = new QProgressBar(this);
    ui::setTwipsGeometry(PBBanghi, 60, 5250, 6165, 375);
    const AddressRow address =
        addAddressRow(this, {60, 5700}, QStringLiteral("danh sách địa chỉ"), {2800, 5730, 2900, 300},
                      QStringLiteral("Phân cách chủ địa chỉ bằng dấu"), QStringLiteral("-"));
    CbDiachi = address.list;
    TxtPhancach = address.separator;
    const RunButtons run = addRunButtons(this, {60, 6180}, 6120);
    cmdChange = run.convert;
    Command2 = run.exit;
    txtErr = new QPlainTextEdit(this);
    ui::setTwipsGeometry(txtErr, 60, 6570, 6165, 1500);

    connect(cmdketnoi, &QPushButton::clicked, this, [this] { cmdketnoi_Click(); });
    connect(cmdhuy, &QPushButton::clicked, this, [this] { cmdhuy_Click(); });
    connect(cmdBrown, &QPushButton::clicked, this, [this] { cmdBrown_Click(); });
    connect(cbTinh, &QComboBox::activated, this, [this] { cbTinh_Click(); });
    connect(cbHuyen, &QComboBox::activated, this, [this] { cbHuyen_Click(); });
    connect(cbXa, &QComboBox::activated, this, [this] { cbXa_Click(); });
    connect(cmdChange, &QPushButton::clicked, this, [this] { cmdChange_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    // The target's waits name its database, the source's its file.
    m_answering = addWaitNote(this, PBBanghi, [this](const QString& held) {
        return held.toStdString() == m_database ? kHeldDatabaseNote.arg(held) : kHeldWaitNote.arg(held);
    });
}

FrmMySql::~FrmMySql() = default;

void FrmMySql::Form_Load() {
    // Load empties all four unit lists and restores the last server, database and user names; the
    // password box is left as it is.
    for (QComboBox* list : {cbDiadanh, cbXa, cbTinh, cbHuyen}) list->clear();
    QSettings stored = settings();
    txtdata->setText(stored.value("setting/txtdata").toString());
    txthost->setText(stored.value("setting/txthost").toString());
    txtuser->setText(stored.value("setting/txtuser").toString());
}

void FrmMySql::cmdketnoi_Click() {
    const ui::AnsweringWait::Acting acting(*m_answering);
    db::MariaDbServer server;
    server.database = txtdata->text().trimmed().toStdString();
    server.host = txthost->text().trimmed().toStdString();
    server.user = txtuser->text().trimmed().toStdString();
    server.password = txtpassword->text().trimmed().toStdString();
    server.port = serverPort;
    server.socket = serverSocket;
    // A new connection at every connect: the one open before is gone.
    cnTarget.Close();
    // This is set before Open, so a wait during the opening itself is already compared against
    // this name. When no database name was typed, the host is used.
    m_database = server.database.empty() ? server.host : server.database;
    const Status opened = cnTarget.Open(server);
    // The local copy of the password is overwritten with zero bytes once Open has used it. The
    // text box keeps the password until a successful connect clears it.
    server.password.assign(server.password.size(), '\0');
    if (!opened) {
        // The server's own message is not shown: it names the account, and a
        // wrong password needs no more than this.
        ui::MsgBox(QStringLiteral(" Bạn nên kiểm tra lại mật khẩu, tên CSDL, máy chủ"), ui::vbOKOnly, kTitle);
        return;
    }
    // An Open that reports success but leaves the connection not open gets its own message,
    // separate from a refused open.
    if (cnTarget.State() != db::adStateOpen) {
        ui::MsgBox(QStringLiteral("Kiểm tra lại CSDL, mật khẩu hoặc tên đăng nhập"), ui::vbOKOnly | ui::vbInformation,
                   kTitle);
        return;
    }
    txtpassword->clear();
    ui::MsgBox(QStringLiteral("Kết nối thành công"), ui::vbOKOnly, kTitle);
    // Provinces are listed only after a successful connect; districts and communes follow from the
    // province and district picks.
    pickFromTarget(*cbTinh, "Select TinhID,TenTinh from Tinh Order By TenTinh", {}, "TenTinh", "TinhID");
    QSettings stored = settings();
    // The names are stored only when the connection succeeded, so a failed attempt keeps the last
    // working settings.
    stored.setValue("setting/txtdata", QString::fromStdString(server.database));
    stored.setValue("setting/txthost", QString::fromStdString(server.host));
    stored.setValue("setting/txtuser", QString::fromStdString(server.user));
}

void FrmMySql::cmdhuy_Click() {
    txtdata->clear();
    txtpassword->clear();
    txtuser->clear();
    txthost->setText(QStringLiteral("localhost"));
    cnTarget.Close();
}

void FrmMySql::cmdBrown_Click() {
    const ui::AnsweringWait::Acting acting(*m_answering);
    cmDlg.Filter = QStringLiteral("Access file (*.mdb)|*.mdb");
    if (!cmDlg.ShowOpen()) return;
    const QString path = cmDlg.FileName;
    lbFilePath->setText(path);
    // A chosen path without ".mdb" anywhere in it puts the label back to its design text and
    // returns early, so the source connection opened before stays open.
    if (!path.contains(QStringLiteral(".mdb"))) {
        lbFilePath->setText(kPathDesign);
        return;
    }
    // A new source replaces the one open before.
    cnSource.Close();
    if (Status opened = cnSource.Open(db::AccessFile{path.toStdString(), ""}); !opened) {
        // A good file another program holds is named as held, not as bad.
        txtErr->setPlainText(opened.kind() == ErrorKind::InUse ? kSourceHeld : QStringLiteral("Kiểm tra lại file"));
        return;
    }
    // Reading the owners' addresses also tests the file: a Busy failure is shown as held, any
    // other failure as a file to check. CbDiachi is not emptied first, so choosing another file
    // appends to the addresses already listed.
    if (!fillChoice(*CbDiachi, cnSource, "Select Chusd_id, Diachi From ChuSD Group by Diachi, Chusd_id", {}, "Diachi",
                    "Chusd_id"))
        txtErr->setPlainText(cnSource.LastFailure() == db::FailureKind::Busy ? kSourceHeld
                                                                             : QStringLiteral("Kiểm tra lại file"));
}

void FrmMySql::pickFromTarget(QComboBox& list, std::string_view sql, const db::Params& params, const char* textColumn,
                              const char* idColumn) {
    if (fillChoice(list, cnTarget, sql, params, textColumn, idColumn)) {
        // A success clears txtErr only when it shows the held-database note, so other messages
        // stay. A failure other than Busy leaves txtErr as it was.
        if (txtErr->toPlainText() == kDatabaseHeld) txtErr->clear();
    } else if (cnTarget.LastFailure() == db::FailureKind::Busy) {
        txtErr->setPlainText(kDatabaseHeld);
    }
}

void FrmMySql::cbTinh_Click() {
    const ui::AnsweringWait::Acting acting(*m_answering);
    cbHuyen->clear();
    // The district list is emptied first, so a cleared province leaves no districts from the one
    // before.
    if (cbTinh->currentIndex() < 0) return;
    pickFromTarget(*cbHuyen, "Select HuyenID, TenHuyen from Huyen where TinhID = ?",
                   {db::Variant(cbTinh->currentData().toLongLong())}, "TenHuyen", "HuyenID");
}

void FrmMySql::cbHuyen_Click() {
    const ui::AnsweringWait::Acting acting(*m_answering);
    cbXa->clear();
    lngXaID = 0;  // the commune list was emptied: no commune is chosen
    if (cbHuyen->currentIndex() < 0) return;
    pickFromTarget(*cbXa, "Select XaID, TenXa from Xa where HuyenId = ? ORDER BY XaID",
                   {db::Variant(cbHuyen->currentData().toLongLong())}, "TenXa", "XaID");
}

void FrmMySql::cbXa_Click() {
    // Only a pick sets lngXaID. Without one it keeps its last value, or 0 after the district list
    // was emptied.
    if (cbXa->currentIndex() >= 0) lngXaID = static_cast<int32_t>(cbXa->currentData().toLongLong());
}

void FrmMySql::cmdChange_Click() {
    // its waits for another program share one bound, and a close during one ends the rest
    const ui::AnsweringWait::Acting acting(*m_answering);
    // The separator is passed as TCVN3 bytes, the encoding the engine's texts use.
    ConversionInput input{&cnSource, &cnTarget, lngXaID, ui::toTcvn(TxtPhancach->text())};
    MySqlTarget target;
    (void)runConversion(input, target, *PBBanghi, *txtErr, ui::vbOKCancel, QString());
}

void FrmMySql::Command2_Click() { close(); }

void registerMySqlImportWindow() {
    setMySqlImportWindowOpener([] {
        auto& window = instance();
        // The window is created on the first showing and then kept. Form_Load runs at every
        // showing, which empties its lists and reloads the stored names.
        if (!window) window = std::make_unique<FrmMySql>();
        window->Form_Load();
        window->show();
        window->raise();
        window->activateWindow();
    });
}

FrmMySql* mySqlImportWindow() { return instance().get(); }

}  // namespace land::conversion
