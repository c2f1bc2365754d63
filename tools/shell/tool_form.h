#pragma once
// The one window of a batch tool: a fixed dialog frame on which the user picks
// up to three shapefiles into layer slots and presses a button that runs one
// batch over their features. Each program builds its own Form1 on this shell,
// giving only its captions, controls and batches.

#include <QDialog>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/map/data/map_layer.h"
#include "common/result.h"
#include "common/ui/common_dialog.h"
#include "tools/shell/batch.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace land::tools {

// The layer slots.
enum class Slot { Layer1 = 0, Layer2 = 1, Layer3 = 2 };

// The end messages of every batch.
inline constexpr const char* kBatchFailed = "Loi so lieu";
inline constexpr const char* kBatchDone = "Đã xử lý xong";
// Shown in the progress bar while a batch or a picker waits for another
// program's change of a set (%1: the set's file name).
inline constexpr const char* kWaitingNote = "Chương trình khác đang thay đổi tệp %1, xin chờ...";
// Said after the end message of a batch that edits several sets when some
// were written and others not, each above the sets' file names.
inline constexpr const char* kWrittenNote = "Các tệp sau đã được ghi với kết quả của lần chạy này:";
inline constexpr const char* kNotWrittenNote = "Các tệp sau không được ghi, vẫn như trước khi chạy:";
// Said after the end message, above the parcels a batch left out of its overlays.
inline constexpr const char* kLeftOutNote =
    "Các thửa sau có ranh giới tự cắt quá nhiều chỗ, không sửa được nên không chồng xếp (không có trong báo cáo):";
// Said after the end message, above the parcels whose stored rings a batch
// that does not overlay used as they stand.
inline constexpr const char* kKeptAsStoredNote =
    "Các thửa sau có ranh giới tự cắt quá nhiều chỗ, không sửa được nên được xử lý theo ranh giới như lưu trong tệp:";

class ToolForm : public QDialog {
public:
    // A window of `widthTwips` × `heightTwips` (its outer size) with `caption`.
    ToolForm(const QString& caption, int widthTwips, int heightTwips, QWidget* parent = nullptr);

    // The layer in a slot; null until its picker filled it.
    const std::shared_ptr<map::MapLayer>& layer(Slot slot) const { return m_slots[static_cast<size_t>(slot)]; }
    // The folder of the file last chosen with a picker that sets it.
    const std::string& WorkFolder() const { return m_workFolder; }

    // Picks a shapefile into `slot` and shows its path on `label`; requiredType
    // 0 takes any shape type. Stops with a message, leaving the slot, its label
    // and WorkFolder as they were, when the user cancels or the file is refused.
    void PickShapeLayer(Slot slot, QLabel* label, int requiredType, bool setsWorkFolder);

    // Runs one batch in the common frame: every slot in `needed` must be
    // filled (a missing one is named, nothing runs), the layers of `edited` are
    // edited as one transaction each, committed whether the work ends normally
    // or not, so that what was done stays and the files stay whole. Ends with
    // "Đã xử lý xong", or "Loi so lieu" with the reason on a second line when
    // the work or a commit failed; the progress bar is then set back to 0.
    // The parcels the work left out of its overlays are named after it.
    // While it runs the window's buttons are off, so that a second click
    // starts nothing; a wait for another program's change of a set keeps the
    // window answering and says in the progress bar what it waits for.
    // Closed during a wait before any set is written, the batch is cancelled,
    // every set as it was, and the window closes without a word; closed once
    // a set is written, the batch goes on, says what it did (which sets were
    // written and which not, when some were not), and the window closes after.
    void runBatch(const std::vector<Slot>& needed, const std::vector<Slot>& edited,
                  const std::function<Status(BatchProgress&)>& work);

    // Why the last batch ended with "Loi so lieu"; empty after a normal end.
    const std::string& lastBatchError() const { return m_lastError; }

    QProgressBar* ProgressBar1() const { return m_progress; }
    ui::CommonDialog CommonDialog1;

protected:
    // Controls placed in twips: left, top, width, height.
    QPushButton* addButton(const char* name, const QString& caption, int left, int top, int width, int height,
                           bool enabled = true);
    // A label sized to its text (width 0) or of the given size.
    QLabel* addLabel(const char* name, const QString& text, int left, int top, int width = 0, int height = 0);
    // A path label: the form font in bold, in `color`, sized to its text.
    QLabel* addPathLabel(const char* name, const char* color, int left, int top, int width = 0, int height = 0);
    QLineEdit* addTextBox(const char* name, const QString& text, int left, int top, int width, int height);
    QProgressBar* addProgressBar(int left, int top, int width, int height);
    // The picker button's caption that fills `slot`, to name a missing file.
    void nameSlot(Slot slot, const QString& pickerCaption) { m_slotNames[static_cast<size_t>(slot)] = pickerCaption; }

private:
    std::array<std::shared_ptr<map::MapLayer>, 3> m_slots;
    std::array<QString, 3> m_slotNames;
    std::string m_workFolder;
    std::string m_lastError;
    QProgressBar* m_progress = nullptr;
    bool m_running = false;  // a batch or a picker is under way
};

// The window Parcelclash and Plotclash share: the pickers of Layer1 (polygons
// only, sets WorkFolder) and Layer2 (any type) with their path labels, the
// progress bar, the permitted overlap area (text box "0.1", m²), the report
// button Command9 and "Thoát", each program placing its own buttons.
class OverlapForm : public ToolForm {
public:
    OverlapForm(const QString& caption, const QString& firstPicker, const QString& secondPicker, QWidget* parent);

    QPushButton* Command2 = nullptr;  // "Thoát"
    QPushButton* Command3;
    QPushButton* Command5;
    QPushButton* Command9 = nullptr;
    QLineEdit* DtichSaiSo;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;

protected:
    // Places Command9 with `caption` and "Thoát" (twips).
    void addRunAndExit(const QString& caption, int runLeft, int runTop, int runWidth, int runHeight, int exitLeft,
                       int exitTop);
    // The tolerance typed in DtichSaiSo, read as the number it begins with.
    double tolerance() const;
};

}  // namespace land::tools
