/*
 * Builds the overlap-check window and runs its check. Two shapefile paths come from the shared
 * file dialog and a tolerance from the third box. Done opens each file as a layer of its own,
 * passes both to overlapReport with a pair of progress callbacks, and writes the report text into
 * the first file's folder. Failures other than a cancel are shown as critical messages, and pairs
 * listed in `unmeasured` follow the completion message as a warning. The wait note made in the
 * constructor is what cmdOverlay_Click holds through its Acting guard for the whole run.
 */
#include "landdesk/workspace/frm_overlay.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <climits>

#include "common/map/data/data_connection.h"
#include "common/ui/answering_wait.h"
#include "common/ui/busy_pointer.h"
#include "common/ui/common_dialog.h"
#include "common/ui/dialogs.h"
#include "common/ui/error_text.h"
#include "common/values.h"
#include "landdesk/checks/file_helpers.h"
#include "landdesk/checks/overlap_check.h"
#include "landdesk/conversion/import_window_layout.h"

namespace land::desk {

namespace {

QString u(const std::string& text) { return QString::fromStdString(text); }

// A shapefile opened as a layer of its own: folder, then the dataset by file name.
Result<std::shared_ptr<map::MapLayer>> openLayer(const std::string& path) {
    auto folder = GetFolder(path);
    if (!folder) return folder.status();
    const size_t sep = path.find_last_of("/\\");
    const std::string name = path.substr(sep + 1);
    map::DataConnection connection;
    connection.Database = folder.value();
    if (!connection.Connect()) return connection.lastFailure();
    auto dataset = connection.FindGeoDataset(name);
    if (!dataset) return connection.lastFailure();
    return std::make_shared<map::MapLayer>(dataset);
}

}  // namespace

FrmOverlay::FrmOverlay(ui::CommonDialog& dialog, QWidget* parent) : QWidget(parent, Qt::Window), m_dialog(dialog) {
    setWindowTitle(QStringLiteral("Check Overlay Map"));
    setFixedSize(460, 190);
    const auto box = [this](const char* text, int y, int width) {
        auto* b = new QLineEdit(QString::fromUtf8(text), this);
        b->setGeometry(16, y, width, 24);
        return b;
    };
    const auto button = [this](const char* text, int x, int y) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setGeometry(x, y, 90, 26);
        return b;
    };
    txtSource = box("File1", 16, 330);
    cmdSource = button("Select", 354, 15);
    TxtDens = box("File2", 50, 330);
    CmdDes = button("Select", 354, 49);
    Label1 = new QLabel(QStringLiteral("Err. Area (m2)"), this);
    Label1->setGeometry(16, 88, 110, 24);
    TxtEr = new QLineEdit(QStringLiteral("0.1"), this);
    TxtEr->setGeometry(130, 88, 90, 24);
    cmdOverlay = button("Done", 258, 87);
    cmdThoat = button("Exit", 354, 87);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setGeometry(16, 140, 428, 18);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setValue(0);

    connect(cmdSource, &QPushButton::clicked, this, [this] { cmdSource_Click(); });
    connect(CmdDes, &QPushButton::clicked, this, [this] { CmdDes_Click(); });
    connect(cmdOverlay, &QPushButton::clicked, this, [this] { cmdOverlay_Click(); });
    connect(cmdThoat, &QPushButton::clicked, this, [this] { cmdThoat_Click(); });
    // The note shows on ProgressBar1 and formats the held text through kHeldWaitNote; the
    // AnsweringWait it returns is the one cmdOverlay_Click acts under.
    m_answering = conversion::addWaitNote(this, ProgressBar1,
                                          [](const QString& held) { return conversion::kHeldWaitNote.arg(held); });
}

FrmOverlay::~FrmOverlay() = default;

void FrmOverlay::choose(QLineEdit* box) {
    // The filter is set on every call because the dialog object is shared. A cancelled dialog
    // leaves the box's text as it was.
    m_dialog.Filter = QStringLiteral("ESRI Shapefiles (*.shp) |*.shp");
    if (m_dialog.ShowOpen()) box->setText(m_dialog.FileName);
}

void FrmOverlay::cmdSource_Click() { choose(txtSource); }
void FrmOverlay::CmdDes_Click() { choose(TxtDens); }
void FrmOverlay::cmdThoat_Click() { close(); }

void FrmOverlay::cmdOverlay_Click() {
    // its waits share one bound, and a close during one gives the check up
    const ui::AnsweringWait::Acting acting(*m_answering);
    // Only empty boxes are refused here; a box holding blanks passes and is trimmed below.
    if (txtSource->text().isEmpty() || TxtDens->text().isEmpty() || TxtEr->text().isEmpty()) {
        ui::MsgBox(QStringLiteral("Chọn lại các File và khai báo sai số"));
        return;
    }
    const std::string path1(TrimBlanks(txtSource->text().toStdString()));
    const std::string path2(TrimBlanks(TxtDens->text().toStdString()));
    const double tolerance = Val(TxtEr->text().toStdString());
    std::string folder;
    // The lambda bounds BusyPointer's life, so the busy pointer is gone before any message box
    // below appears.
    const Result<OverlapResult> result = [&]() -> Result<OverlapResult> {
        ui::BusyPointer busy;
        auto first = openLayer(path1);
        if (!first) return first.status();
        auto second = openLayer(path2);
        if (!second) return second.status();
        folder = GetFolder(path1).value();  // openLayer has taken it already
        OverlapProgress progress;
        progress.setRange = [this](long max) {
            // An empty first file gives an empty bar, not Qt's busy animation of a 0..0 range.
            ProgressBar1->setRange(0, static_cast<int>(std::clamp<long>(max, 1, INT_MAX)));
            ProgressBar1->setValue(0);
        };
        progress.setValue = [this](long value) {
            // Setting the bar only when the value changes avoids a repaint for each repeated step.
            if (value != ProgressBar1->value()) ProgressBar1->setValue(static_cast<int>(value));
        };
        auto report = overlapReport(*first.value(), *second.value(), tolerance, progress, threads);
        if (!report) return report;
        // A failed write replaces the report as the result, so the user sees the write error and
        // not the completion message.
        if (auto written = WriteTextFile(report->text, folder, kOverlapReport); !written) return written;
        return report;
    }();
    if (!result) {
        // closed during a wait: given up without a word, the window goes
        if (result.status().kind() != ErrorKind::Cancelled) ui::MsgBox(ui::errorText(result.status()), ui::vbCritical);
        return;
    }
    ui::MsgBox(QStringLiteral("Thực hiện xong, File lỗi ghi tại ") + u(folder));
    if (!result->unmeasured.empty()) {
        QString pairs;
        // Each unmeasured pair goes on its own line after the message's heading.
        for (const auto& p : result->unmeasured) pairs += "\n" + u(p);
        ui::MsgBox(QStringLiteral("Không đo được phần chung của các cặp thửa sau (không ghi vào báo cáo):") + pairs,
                   ui::vbExclamation);
    }
}

}  // namespace land::desk
