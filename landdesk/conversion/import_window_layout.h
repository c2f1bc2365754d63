#pragma once
// The controls both import windows lay out alike, placed in twips by
// ui::setTwipsGeometry: the frame of a file with its path and its
// "Lựa chọn ..." button, a picker of province, district or commune with its
// caption, the row of the address list and its separator, and the row of the
// error caption with "Chuyển đổi" and "Thoát". The controls are children of
// the widget given; Qt's parents own them.

#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QWidget;

namespace land::ui {
class AnsweringWait;
}

namespace land::conversion {

// A path label's text while no file is chosen.
inline const QString kPathDesign = QStringLiteral("Đường Dẫn");

// The error box's words for a chosen file that another program holds: a good
// file, to be chosen again once that program lets it go.
inline const QString kSourceHeld =
    QStringLiteral("File MoREN đang bị chương trình khác khoá: hãy đóng chương trình đó rồi chọn lại file.");
// Said when the window closes and a target's password could not be put back
// (another program still holds or reads it, or it was moved): %1 the files.
inline const QString kPasswordNotBack = QStringLiteral(
    "Chưa đặt lại được mật khẩu cho file KoRAD sau (chương trình khác đang dùng file, hoặc file đã bị chuyển đi), "
    "nên file đang không có mật khẩu:\n%1\nHãy đóng chương trình kia, chọn lại file này làm file KoRAD rồi đóng "
    "cửa sổ này: mật khẩu sẽ được đặt lại.");
// The progress bar's note while the window waits for a file another program holds (%1: its name).
inline const QString kHeldWaitNote = QStringLiteral("Chương trình khác đang dùng file %1, xin chờ...");
inline const QString kTargetHeld =
    QStringLiteral("File KoRAD đang bị chương trình khác khoá: hãy đóng chương trình đó rồi chọn lại file.");
// The same for the KORAD database on a MySQL server (%1: the database's name).
inline const QString kHeldDatabaseNote = QStringLiteral("Chương trình khác đang dùng CSDL %1, xin chờ...");
inline const QString kDatabaseHeld =
    QStringLiteral("CSDL KoRAD đang bị chương trình khác khoá: hãy chờ chương trình đó dùng xong rồi chọn lại.");

// The window's answering wait (common/ui/answering_wait.h), the hook only
// while an action of the window runs (AnsweringWait::Acting): while it waits
// for another program, its progress bar shows noteOf(the held name), and is
// put back as it was after.
std::unique_ptr<ui::AnsweringWait> addWaitNote(QWidget* window, QProgressBar* bar,
                                               std::function<QString(const QString& held)> noteOf);

// Frames of files span the window: from 60 twips, 6165 twips wide.
struct FilePicker {
    QLabel* path;
    QPushButton* choose;
};
// The path label (4740 x 375 twips) and the button (1215 x 375 twips) at
// places within the frame.
FilePicker addFilePicker(QWidget* window, const QString& title, int top, int height, QPoint pathAt, QPoint buttonAt);

// A list of administrative units (4410 x 360 twips at (listLeft, top)) with
// its caption (300 twips high, 60 twips lower than the list).
QComboBox* addUnitPicker(QWidget* frame, const QString& caption, int captionLeft, int captionWidth, int listLeft,
                         int top);

// The editable address list (2655 x 360 twips at listAt, showing listText),
// the caption of the separator at `caption`, and the separator's box
// (375 x 345 twips at 5760 twips, level with the list).
struct AddressRow {
    QComboBox* list;
    QLineEdit* separator;
};
AddressRow addAddressRow(QWidget* window, QPoint listAt, const QString& listText, QRect caption,
                         const QString& captionText, const QString& separator);

// "Thông báo lỗi" (1245 x 240 twips at captionAt), "Chuyển đổi" and "Thoát"
// (1575 x 375 twips at 2880 and 4560 twips, at buttonsTop).
struct RunButtons {
    QPushButton* convert;
    QPushButton* exit;
};
RunButtons addRunButtons(QWidget* window, QPoint captionAt, int buttonsTop);

}  // namespace land::conversion
