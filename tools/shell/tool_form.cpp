#include "tools/shell/tool_form.h"

#include <QFileInfo>
#include <QStringList>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/map/data/data_connection.h"
#include "common/scope_guard.h"
#include "common/other_program_wait.h"
#include "common/ui/answering_wait.h"
#include "common/ui/busy_pointer.h"
#include "common/ui/dialogs.h"
#include "common/ui/error_text.h"
#include "common/ui/form_font.h"
#include "common/ui/twips.h"

namespace land::tools {

namespace {

using ui::toPixels;

QString missingFileMessage(const QString& pickerCaption) {
    return QStringLiteral("Chưa chọn file: hãy bấm \"%1\" trước.").arg(pickerCaption);
}

// While the window works: its buttons are off, and a wait for a file another
// program holds keeps the window answering (common/ui/answering_wait.h: the
// user's input dropped, a close cancelling the wait) and says in the progress
// bar what it waits for. Its waits share one bound.
class WorkingWindow {
public:
    WorkingWindow(QWidget* window, QProgressBar* bar)
        : m_answering(window, [bar = QPointer<QProgressBar>(bar)](const QString& file) {
              if (!bar) return;
              if (file.isEmpty()) {
                  bar->setTextVisible(false);
                  bar->resetFormat();
                  return;
              }
              bar->setFormat(QString::fromUtf8(kWaitingNote).arg(file));
              bar->setTextVisible(true);
          }) {
        for (QPushButton* button : window->findChildren<QPushButton*>())
            if (button->isEnabled()) {
                button->setEnabled(false);
                m_off.emplace_back(button);
            }
    }
    ~WorkingWindow() {
        for (const auto& button : m_off)
            if (button) button->setEnabled(true);
    }
    WorkingWindow(const WorkingWindow&) = delete;
    WorkingWindow& operator=(const WorkingWindow&) = delete;

    // The window was closed during a wait: nothing more is said in it.
    bool closed() const { return waitCancelled() || m_answering.closedDuringWait(); }

private:
    const WaitingAction m_action;
    ui::AnsweringWait m_answering;
    std::vector<QPointer<QPushButton>> m_off;
};

}  // namespace

ToolForm::ToolForm(const QString& caption, int widthTwips, int heightTwips, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowSystemMenuHint) {
    setWindowTitle(caption);
    // The controls' places were laid out for the outer size: the client area
    // takes the whole of it, so that the lowest buttons are not cut off.
    setFixedSize(toPixels(widthTwips), toPixels(heightTwips));
    setFont(ui::formFont());
    setSizeGripEnabled(false);
}

QPushButton* ToolForm::addButton(const char* name, const QString& caption, int left, int top, int width, int height,
                                 bool enabled) {
    auto* button = new QPushButton(caption, this);
    button->setObjectName(QString::fromLatin1(name));
    ui::setTwipsGeometry(button, left, top, width, height);
    button->setEnabled(enabled);
    button->setAutoDefault(false);
    return button;
}

QLabel* ToolForm::addLabel(const char* name, const QString& text, int left, int top, int width, int height) {
    auto* label = new QLabel(text, this);
    label->setObjectName(QString::fromLatin1(name));
    label->move(toPixels(left), toPixels(top));
    if (width > 0)
        label->resize(toPixels(width), toPixels(height));
    else
        label->adjustSize();
    return label;
}

QLabel* ToolForm::addPathLabel(const char* name, const char* color, int left, int top, int width, int height) {
    QLabel* label = addLabel(name, QString(), left, top, width, height);
    QFont font = ui::formFont();
    font.setBold(true);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1").arg(QString::fromLatin1(color)));
    label->setProperty("sizedToText", width == 0);
    return label;
}

QLineEdit* ToolForm::addTextBox(const char* name, const QString& text, int left, int top, int width, int height) {
    auto* box = new QLineEdit(text, this);
    box->setObjectName(QString::fromLatin1(name));
    ui::setTwipsGeometry(box, left, top, width, height);
    return box;
}

QProgressBar* ToolForm::addProgressBar(int left, int top, int width, int height) {
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    ui::setTwipsGeometry(m_progress, left, top, width, height);
    m_progress->setTextVisible(false);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    return m_progress;
}

void ToolForm::PickShapeLayer(Slot slot, QLabel* label, int requiredType, bool setsWorkFolder) {
    if (m_running) return;
    m_running = true;
    const ScopeGuard ended([this] { m_running = false; });
    const WorkingWindow working(this, m_progress);
    CommonDialog1.Filter = QStringLiteral("ESRI Shapefiles (*.shp)|*.shp");
    // A cancelled dialog leaves its file name as it was: the last file picked
    // must not be picked again in its place.
    if (!CommonDialog1.ShowOpen() || CommonDialog1.FileName.isEmpty()) {
        ui::MsgBox(QStringLiteral("Erro open file "));
        return;
    }
    const QFileInfo chosen(CommonDialog1.FileName);
    const std::string folder = chosen.absolutePath().toStdString();
    map::DataConnection connection;
    connection.Database = folder;
    if (!connection.Connect()) {
        ui::MsgBox(QStringLiteral("Error create connection "));
        return;
    }
    // the title less its last four characters (the extension ".shp")
    const QString title = CommonDialog1.FileTitle;
    auto dataset = connection.FindGeoDataset(title.left(std::max<qsizetype>(0, title.size() - 4)).toStdString());
    if (!dataset && working.closed()) return;  // closed while the opening waited: it closes now
    if (!dataset) {
        ui::MsgBox(QStringLiteral("Không mở được file %1\n%2")
                       .arg(CommonDialog1.FileName, ui::errorText(connection.lastFailure())));
        return;
    }
    auto layer = std::make_shared<map::MapLayer>(dataset);
    if (requiredType != 0 && layer->shapeType() != requiredType) {
        ui::MsgBox(requiredType == map::moShapeTypePolygon ? QStringLiteral("Phải chon file kiểu Polygon")
                                                           : QStringLiteral("Phải chon file kiểu Point"));
        return;
    }
    m_slots[static_cast<size_t>(slot)] = std::move(layer);
    if (setsWorkFolder) m_workFolder = folder;
    label->setText(CommonDialog1.FileName);
    if (label->property("sizedToText").toBool()) label->adjustSize();
    if (const QString note = ui::openingNoteText(dataset->openingNote(), dataset->path()); !note.isEmpty())
        ui::MsgBox(note);
}

void ToolForm::runBatch(const std::vector<Slot>& needed, const std::vector<Slot>& edited,
                        const std::function<Status(BatchProgress&)>& work) {
    if (m_running) return;  // a click that came while a batch waited
    m_running = true;
    const ScopeGuard ended([this] { m_running = false; });
    const WorkingWindow working(this, m_progress);
    for (Slot s : needed)
        if (!layer(s)) {
            ui::MsgBox(missingFileMessage(m_slotNames[static_cast<size_t>(s)]));
            return;
        }
    Status outcome = Status::success();
    Status lostEdits = Status::success();   // a commit that failed after the work had failed
    std::vector<std::string> leftOut;       // parcels left out of the overlays
    std::vector<std::string> keptAsStored;  // parcels used as their stored rings say
    QStringList written, notWritten;        // the changed sets whose commits wrote, and failed
    {
        ui::BusyPointer busy;
        std::vector<std::shared_ptr<map::GeoDataset>> transactions;
        // A set another program changed since it was picked is refused before
        // any work: a run never reports from what the window held before.
        for (Slot s : needed)
            if (outcome)
                if (auto now = layer(s)->GeoDataset()->unchangedSinceRead(); !now) outcome = now;
        for (Slot s : edited) {
            if (!outcome) break;
            auto dataset = layer(s)->GeoDataset();
            if (std::find(transactions.begin(), transactions.end(), dataset) != transactions.end()) continue;
            if (auto begun = dataset->beginBatch(); !begun) {
                outcome = begun;
                break;
            }
            transactions.push_back(dataset);
        }
        if (outcome) {
            BatchProgress progress([this](long value, long maximum) {
                if (!m_progress) return;
                if (value == 0) m_progress->setRange(0, static_cast<int>(std::min<long>(maximum, INT32_MAX)));
                m_progress->setValue(static_cast<int>(std::min<long>(value, m_progress->maximum())));
            });
            outcome = work(progress);
            leftOut = progress.leftOut();
            keptAsStored = progress.keptAsStored();
        }
        // What was done before a failure stays, as the frame promises. Once
        // one set is written the batch has begun: a close during a later
        // commit's wait no longer cancels it (common/ui/answering_wait.h).
        for (auto& dataset : transactions) {
            const bool changed = dataset->batchChanged();
            const QString name = QString::fromStdString(dataset->path().filename().string());
            if (auto committed = dataset->commitBatch(); !committed) {
                if (changed) notWritten.push_back(name);
                if (outcome)
                    outcome = committed;
                else if (lostEdits)
                    lostEdits = committed;
            } else if (changed) {
                written.push_back(name);
            }
        }
    }
    m_lastError = outcome ? std::string() : outcome.error();
    if (!lostEdits) m_lastError += " " + lostEdits.error();
    if (!outcome) qWarning("%s", m_lastError.c_str());
    // Closed while it waited before anything was written: nothing was, and
    // the window closes now without a word. Closed once a set was written,
    // the batch went on; it says what it did, and the window closes after.
    if (working.closed()) return;
    // A failed run shows no progress: a full bar would read as a run done.
    if (!outcome && m_progress) m_progress->setValue(m_progress->minimum());
    // The platform's words, and after a failure why on a second line: which
    // file and what went wrong with it, or which field or value stopped it.
    QString message = QString::fromUtf8(outcome ? kBatchDone : kBatchFailed);
    if (!outcome) message += QLatin1Char('\n') + ui::errorText(outcome);
    // the edits made before the failure could not be kept either: said too
    if (!lostEdits) message += QLatin1Char('\n') + ui::errorText(lostEdits);
    const auto list = [&message](const char* note, const QStringList& items) {
        if (items.isEmpty()) return;
        message += QLatin1Char('\n') + QString::fromUtf8(note);
        for (const QString& item : items) message += QStringLiteral("\n- ") + item;
    };
    // some sets written and others not: which are which
    if (!written.isEmpty() && !notWritten.isEmpty()) {
        list(kWrittenNote, written);
        list(kNotWrittenNote, notWritten);
    }
    const auto texts = [](const std::vector<std::string>& parcels) {
        QStringList items;
        for (const auto& parcel : parcels) items << QString::fromStdString(parcel);
        return items;
    };
    list(kLeftOutNote, texts(leftOut));
    list(kKeptAsStoredNote, texts(keptAsStored));
    ui::MsgBox(message);
}

OverlapForm::OverlapForm(const QString& caption, const QString& firstPicker, const QString& secondPicker,
                         QWidget* parent)
    : ToolForm(caption, 6825, 2970, parent) {
    Command3 = addButton("Command3", firstPicker, 90, 90, 2265, 375);
    Command5 = addButton("Command5", secondPicker, 120, 720, 2295, 375);
    addProgressBar(0, 1440, 6495, 420);
    Label3 = addLabel("Label3", QStringLiteral("Sai số diện tích cho phép:"), 240, 2040, 2055, 255);
    DtichSaiSo = addTextBox("DtichSaiSo", QStringLiteral("0.1"), 2520, 2040, 735, 285);
    Label5 = addLabel("Label5", QStringLiteral("m2"), 3360, 2040, 375, 255);
    Label1 = addPathLabel("Label1", "red", 2565, 135);
    Label2 = addPathLabel("Label2", "blue", 2550, 840);
    Label4 = addPathLabel("Label4", "blue", 0, 0);
    nameSlot(Slot::Layer1, firstPicker);
    nameSlot(Slot::Layer2, secondPicker);
    connect(Command3, &QPushButton::clicked, this,
            [this] { PickShapeLayer(Slot::Layer1, Label1, map::moShapeTypePolygon, true); });
    connect(Command5, &QPushButton::clicked, this, [this] { PickShapeLayer(Slot::Layer2, Label2, 0, false); });
}

void OverlapForm::addRunAndExit(const QString& caption, int runLeft, int runTop, int runWidth, int runHeight,
                                int exitLeft, int exitTop) {
    Command9 = addButton("Command9", caption, runLeft, runTop, runWidth, runHeight);
    Command2 = addButton("Command2", QStringLiteral("Thoát"), exitLeft, exitTop, 1230, 465);
    connect(Command2, &QPushButton::clicked, this, &QDialog::close);
}

double OverlapForm::tolerance() const { return readTolerance(DtichSaiSo->text().toStdString()); }

}  // namespace land::tools
