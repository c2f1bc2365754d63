/*
 * Builds the controls the import windows share as children of the given widget and places each one
 * in twips through setTwipsGeometry. Sizes are fixed here (frame width 6165, path 4740 x 375,
 * button 1215 x 375, list 4410 x 360), so callers pass only positions, heights and texts and get
 * back the pointers they keep. addWaitNote turns the window's progress bar into an AnsweringWait
 * hook that shows a note while another program holds a file, then puts the bar back as it was.
 */
#include "landdesk/conversion/import_window_layout.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include "common/ui/answering_wait.h"

#include "common/ui/twips.h"

namespace land::conversion {

using ui::setTwipsGeometry;

// The frame always starts at 60 twips and spans 6165; pathAt and buttonAt are inside the frame,
// because the label and button are its children.
FilePicker addFilePicker(QWidget* window, const QString& title, int top, int height, QPoint pathAt, QPoint buttonAt) {
    auto* frame = new QGroupBox(title, window);
    setTwipsGeometry(frame, 60, top, 6165, height);
    FilePicker picker{new QLabel(kPathDesign, frame), new QPushButton(QStringLiteral("Lựa chọn ..."), frame)};
    setTwipsGeometry(picker.path, pathAt.x(), pathAt.y(), 4740, 375);
    setTwipsGeometry(picker.choose, buttonAt.x(), buttonAt.y(), 1215, 375);
    return picker;
}

QComboBox* addUnitPicker(QWidget* frame, const QString& caption, int captionLeft, int captionWidth, int listLeft,
                         int top) {
    // The caption sits 60 twips below the list's top, so a list at 360 has its caption at 420.
    setTwipsGeometry(new QLabel(caption, frame), captionLeft, top + 60, captionWidth, 300);
    auto* list = new QComboBox(frame);
    setTwipsGeometry(list, listLeft, top, 4410, 360);
    return list;
}

AddressRow addAddressRow(QWidget* window, QPoint listAt, const QString& listText, QRect caption,
                         const QString& captionText, const QString& separator) {
    // The separator box is created after the list, so it starts as null and is filled before
    // returning.
    AddressRow row{new QComboBox(window), nullptr};
    row.list->setEditable(true);
    row.list->setEditText(listText);
    setTwipsGeometry(row.list, listAt.x(), listAt.y(), 2655, 360);
    setTwipsGeometry(new QLabel(captionText, window), caption.x(), caption.y(), caption.width(), caption.height());
    row.separator = new QLineEdit(separator, window);
    // The separator's left edge is fixed at 5760 whatever listAt.x is; only its top follows the
    // list.
    setTwipsGeometry(row.separator, 5760, listAt.y(), 375, 345);
    return row;
}

RunButtons addRunButtons(QWidget* window, QPoint captionAt, int buttonsTop) {
    setTwipsGeometry(new QLabel(QStringLiteral("Thông báo lỗi"), window), captionAt.x(), captionAt.y(), 1245, 240);
    RunButtons buttons{new QPushButton(QStringLiteral("Chuyển đổi"), window),
                       new QPushButton(QStringLiteral("Thoát"), window)};
    setTwipsGeometry(buttons.convert, 2880, buttonsTop, 1575, 375);
    setTwipsGeometry(buttons.exit, 4560, buttonsTop, 1575, 375);
    return buttons;
}

std::unique_ptr<ui::AnsweringWait> addWaitNote(QWidget* window, QProgressBar* bar,
                                               std::function<QString(const QString& held)> noteOf) {
    return std::make_unique<ui::AnsweringWait>(
        window,
        [kept = QPointer<QProgressBar>(bar), noteOf = std::move(noteOf), shown = false,
         textShown = false](const QString& file) mutable {
            QProgressBar* const shownBar = kept.data();
            if (shownBar == nullptr) return;
            // An empty name means the wait ended: the saved format, text visibility and visibility
            // are restored.
            if (file.isEmpty()) {
                shownBar->resetFormat();
                shownBar->setTextVisible(textShown);
                shownBar->setVisible(shown);
                return;
            }
            // The bar's state is saved before it is forced visible with the note.
            shown = shownBar->isVisible();
            textShown = shownBar->isTextVisible();
            shownBar->setFormat(noteOf(file));
            shownBar->setTextVisible(true);
            shownBar->setVisible(true);
        },
        ui::AnsweringWait::Hook::WhileActing);
}

}  // namespace land::conversion
