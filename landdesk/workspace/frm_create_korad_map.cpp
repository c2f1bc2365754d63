/*
 * Builds the KORAD export window and runs its export. The user picks a shapefile and types an
 * administrative code. Done checks the code, calls exportKoradMap with the program folder as the
 * destination, and reports the outcome. During the export a pair of progress callbacks drives the
 * bar, and the AnsweringWait made in the constructor ties the export's waits to this window. After
 * a success, the counts of records the output table could not hold as the source has them are
 * gathered into one warning.
 */
#include "landdesk/workspace/frm_create_korad_map.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>

#include <climits>
#include <cmath>

#include "common/ui/answering_wait.h"
#include "common/ui/busy_pointer.h"
#include "common/ui/dialogs.h"
#include "common/ui/error_text.h"
#include "landdesk/checks/korad_export.h"
#include "landdesk/conversion/import_window_layout.h"
#include "landdesk/workspace/main_module.h"

namespace land::desk {

FrmCreateKoradmap::FrmCreateKoradmap(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(QStringLiteral("Create KORAD Map"));
    setFixedSize(440, 170);
    Label1 = new QLabel(QStringLiteral("Chọn File MOREN"), this);
    Label1->setGeometry(16, 16, 120, 24);
    txtFrom = new QLineEdit(this);
    txtFrom->setGeometry(140, 16, 230, 24);
    cmdSelect = new QPushButton(QStringLiteral("..."), this);
    cmdSelect->setGeometry(378, 15, 44, 26);
    Label2 = new QLabel(QStringLiteral("Nhập mã ĐVHC"), this);
    Label2->setGeometry(16, 52, 120, 24);
    txtMaDVHC = new QLineEdit(this);
    txtMaDVHC->setGeometry(140, 52, 120, 24);
    cmdDone = new QPushButton(QStringLiteral("Done"), this);
    cmdDone->setGeometry(232, 92, 90, 26);
    cmdExit = new QPushButton(QStringLiteral("Exit"), this);
    cmdExit->setGeometry(332, 92, 90, 26);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setGeometry(16, 132, 406, 18);
    ProgressBar1->setTextVisible(false);

    connect(cmdSelect, &QPushButton::clicked, this, [this] { cmdSelect_Click(); });
    connect(cmdDone, &QPushButton::clicked, this, [this] { cmdDone_Click(); });
    connect(cmdExit, &QPushButton::clicked, this, [this] { cmdExit_Click(); });
    // The note shown while waiting on another program fills the held-wait template with what is
    // held. The returned wait object lives as long as the window and is entered on each Done.
    m_answering = conversion::addWaitNote(this, ProgressBar1,
                                          [](const QString& held) { return conversion::kHeldWaitNote.arg(held); });
}

FrmCreateKoradmap::~FrmCreateKoradmap() = default;

void FrmCreateKoradmap::cmdSelect_Click() {
    CommonDialog1.Filter = QStringLiteral("*.shp|*.shp");
    CommonDialog1.DialogTitle = QStringLiteral("Select Shape File");
    CommonDialog1.ShowOpen();  // cancelling keeps the file name chosen before
    // Since a cancel keeps the earlier name, an empty name here means no file has ever been
    // chosen. After a cancel, the earlier name is written back into the box.
    if (!CommonDialog1.FileName.isEmpty())
        txtFrom->setText(CommonDialog1.FileName);
    else
        ui::MsgBox(QStringLiteral("Bạn chưa chọn file nào, hãy chọn lại"), ui::vbOKCancel);
}

void FrmCreateKoradmap::cmdExit_Click() { close(); }

void FrmCreateKoradmap::cmdDone_Click() {
    const std::string code = txtMaDVHC->text().toStdString();
    // A rejected code stops before anything is opened, so neither the bar nor the output folder is
    // touched.
    if (!isAdministrativeCode(code)) {
        ui::MsgBox(QStringLiteral("Mã ĐVHC chỉ gồm chữ số (tối đa 9 chữ số, có thể có dấu): hãy nhập lại"),
                   ui::vbExclamation);
        return;
    }
    // its waits share one bound, and a close during one gives the export up until it writes
    const ui::AnsweringWait::Acting acting(*m_answering);
    // An empty stored program folder falls back to programFolder(). The chosen folder both
    // receives the export and is named in the success message.
    const std::string folder = Main().ProgramFolder.empty() ? programFolder() : Main().ProgramFolder;
    // The busy pointer lives only inside this lambda, so it is restored before any message box
    // appears.
    const Result<KoradExportResult> result = [&] {
        ui::BusyPointer busy;
        KoradProgress progress;
        progress.setRange = [this](long max) {
            // The bar holds int, so a larger long is held at INT_MAX rather than wrapped by the
            // cast. For example, 3,000,000,000 (where long is 64-bit) becomes INT_MAX. The minimum
            // is reset to 0 on each call.
            ProgressBar1->setMaximum(static_cast<int>(std::min<long>(max, INT_MAX)));
            ProgressBar1->setMinimum(0);
        };
        // The range check comes before the int cast, so a stray value such as -1 neither moves the
        // bar nor overflows the cast. A fractional value like 12.7 shows as 12.
        progress.setValue = [this](double bdId) {
            // A value outside the bar's range leaves it where it is.
            if (bdId >= ProgressBar1->minimum() && bdId <= ProgressBar1->maximum())
                ProgressBar1->setValue(static_cast<int>(bdId));
        };
        return exportKoradMap(txtFrom->text().toStdString(), code, folder, progress);
    }();
    // On any failure the success message and the loss warning below are both skipped.
    if (!result) {
        // closed during a wait: given up without a word, the window goes
        if (result.status().kind() != ErrorKind::Cancelled) ui::MsgBox(ui::errorText(result.status()), ui::vbCritical);
        return;
    }
    // The success message comes first, then at most one warning with one line per nonzero count.
    ui::MsgBox(QStringLiteral("Thực hiện xong, File kết quả ghi tại: ") + QString::fromStdString(folder));
    // What the table could not hold as the source has it, in one closing warning.
    QStringList losses;
    // For example, withoutKey 3 and landUseCut 2 give a two-line warning. The first line starts
    // with 3, and the second names the field width landUseWidth reported by the export.
    if (result->withoutKey > 0)
        losses << QString::number(result->withoutKey) +
                      QStringLiteral(" bản ghi có ThuaID vượt quá giới hạn 32 bit: trường ThuaID để trống.");
    if (result->outsidePlace > 0)
        losses << QString::number(result->outsidePlace) +
                      QStringLiteral(
                          " bản ghi có số tờ ngoài 0 đến 999 hoặc số thửa ngoài 0 đến 9999 hoặc không phải số "
                          "nguyên: ThuaID ghi như tính được, trùng chỗ của thửa khác.");
    if (result->landUseCut > 0)
        losses << QString::number(result->landUseCut) + QStringLiteral(" bản ghi có LoaiDat dài quá ") +
                      QString::number(result->landUseWidth) + QStringLiteral(" ký tự của trường KH2003: đã cắt bớt.");
    if (!losses.isEmpty()) ui::MsgBox(losses.join(QLatin1Char('\n')), ui::vbExclamation);
}

}  // namespace land::desk
