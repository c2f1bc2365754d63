/*
 * Implements the window services with Qt's modal dialogs, each parented to the active window.
 * messageBox decodes one packed style number: its low three bits choose the button set, the 0x70
 * bits choose the icon and the 0x300 bits choose which button is the default. The clicked button
 * is then mapped back to the same result codes. openFile converts a pipe-separated filter with
 * qtFilters, and chooseFont follows Qt's font dialog with a colour dialog because the font dialog
 * has no colour box.
 */
#include "common/ui/qt_dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>

#include "common/ui/color.h"

namespace land::ui {

namespace {

// When no window of the application is active this is null and the dialog opens without a parent.
QWidget* parentWindow() { return QApplication::activeWindow(); }

// The buttons in the order the default-button index counts them; NoButton fills the places a set
// does not have.
struct ButtonSet {
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton first, second, third;
};

// Any value with no case here gives a box with OK only.
ButtonSet buttonSet(int style) {
    using B = QMessageBox;
    switch (style & 7) {
    case vbOKCancel: return {B::Ok | B::Cancel, B::Ok, B::Cancel, B::NoButton};
    case vbAbortRetryIgnore: return {B::Abort | B::Retry | B::Ignore, B::Abort, B::Retry, B::Ignore};
    case vbYesNoCancel: return {B::Yes | B::No | B::Cancel, B::Yes, B::No, B::Cancel};
    case vbYesNo: return {B::Yes | B::No, B::Yes, B::No, B::NoButton};
    case vbRetryCancel: return {B::Retry | B::Cancel, B::Retry, B::Cancel, B::NoButton};
    default: return {B::Ok, B::Ok, B::NoButton, B::NoButton};
    }
}

// Any button not listed here gives vbCancel.
int resultOf(QMessageBox::StandardButton b) {
    switch (b) {
    case QMessageBox::Ok: return vbOK;
    case QMessageBox::Abort: return vbAbort;
    case QMessageBox::Retry: return vbRetry;
    case QMessageBox::Ignore: return vbIgnore;
    case QMessageBox::Yes: return vbYes;
    case QMessageBox::No: return vbNo;
    default: return vbCancel;
    }
}

}  // namespace

int QtDialogs::messageBox(const QString& prompt, int buttons, const QString& title) {
    QMessageBox box(parentWindow());
    box.setWindowTitle(title.isEmpty() ? programTitle() : title);
    // Prompts carry file names and data values: shown as they are, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(prompt);
    switch (buttons & 0x70) {
    case vbCritical: box.setIcon(QMessageBox::Critical); break;
    case vbQuestion: box.setIcon(QMessageBox::Question); break;
    case vbExclamation: box.setIcon(QMessageBox::Warning); break;
    case vbInformation: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    const ButtonSet set = buttonSet(buttons);
    box.setStandardButtons(set.buttons);
    // Example: a default index of 1 on a Yes/No box makes No the default. Index 2 on the same box
    // finds NoButton, and index 3 fails the bound check, so both leave the default to Qt.
    const int defaultIndex = (buttons & 0x300) >> 8;
    const QMessageBox::StandardButton defaults[] = {set.first, set.second, set.third};
    if (defaultIndex < 3 && defaults[defaultIndex] != QMessageBox::NoButton)
        box.setDefaultButton(defaults[defaultIndex]);
    box.exec();
    // A button Qt does not report as a standard one maps to vbCancel through resultOf.
    return resultOf(box.standardButton(box.clickedButton()));
}

std::optional<QString> QtDialogs::inputBox(const QString& prompt, const QString& title, const QString& defaultText) {
    bool ok = false;
    QString text = QInputDialog::getText(parentWindow(), title.isEmpty() ? programTitle() : title, prompt,
                                         QLineEdit::Normal, defaultText, &ok);
    // Cancel gives nullopt, which callers can tell apart from an empty text the user accepted.
    if (!ok) return std::nullopt;
    return text;
}

// Parts are read in description/pattern pairs, and a last part without a partner is dropped.
// Example: "Shapefiles|*.shp;*.SHP" gives "Shapefiles (*.shp *.SHP)".
QStringList qtFilters(const QString& filter) {
    QStringList out;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        const QString patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts).join(QLatin1Char(' '));
        // Qt filters by the last bracketed list; the description may carry one already.
        if (description.endsWith(QLatin1Char(')')) && description.contains(QLatin1Char('(')))
            out << description.left(description.lastIndexOf(QLatin1Char('('))).trimmed() + QStringLiteral(" (") +
                       patterns + QLatin1Char(')');
        else
            out << description + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    // An empty or unpaired filter gives an empty list, and openFile then sets no filters.
    return out;
}

std::optional<QString> QtDialogs::openFile(const FileRequest& request) {
    QFileDialog dialog(parentWindow(), request.title);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    const QStringList filters = qtFilters(request.filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // filterIndex counts from 1 and is clamped. Example: with two filters, 0 selects the first
        // and 5 selects the second.
        const int index = std::clamp(request.filterIndex, 1, static_cast<int>(filters.size())) - 1;
        dialog.selectNameFilter(filters[index]);
    }
    const QFileInfo proposed(request.fileName);
    // An explicit initDir wins; otherwise the proposed file's folder is used, but only if it
    // exists.
    if (!request.initDir.isEmpty())
        dialog.setDirectory(request.initDir);
    else if (!request.fileName.isEmpty() && proposed.dir().exists())
        dialog.setDirectory(proposed.dir());
    // Only the name is preselected, so it is looked for in whichever folder the dialog opened in.
    if (!request.fileName.isEmpty()) dialog.selectFile(proposed.fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first();
}

std::optional<int32_t> QtDialogs::chooseColor(int32_t initial) {
    const QColor c = QColorDialog::getColor(toQColor(initial), parentWindow());
    if (!c.isValid()) return std::nullopt;
    return fromQColor(c);
}

std::optional<FontChoice> QtDialogs::chooseFont(const FontChoice& initial) {
    // Qt's font dialog has no colour box: the colour is asked for right after.
    QFont font(initial.name);
    // A size that is zero or negative falls back to 8.25 points.
    font.setPointSizeF(initial.size > 0 ? initial.size : 8.25);
    font.setBold(initial.bold);
    font.setItalic(initial.italic);
    font.setUnderline(initial.underline);
    font.setStrikeOut(initial.strikethrough);
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font, parentWindow());
    if (!ok) return std::nullopt;
    FontChoice out;
    out.name = chosen.family();
    out.size = chosen.pointSizeF();
    out.bold = chosen.bold();
    out.italic = chosen.italic();
    out.underline = chosen.underline();
    out.strikethrough = chosen.strikeOut();
    // If the colour dialog is cancelled, the old colour is kept and the font choice is still
    // returned; if the font dialog is cancelled, no colour is asked for.
    out.color = initial.color;
    const QColor c = QColorDialog::getColor(toQColor(initial.color), parentWindow());
    if (c.isValid()) out.color = fromQColor(c);
    return out;
}

// Qt stacks override cursors, so each setBusy(true) must be matched by one setBusy(false).
void QtDialogs::setBusy(bool busy) {
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

QStringList QtDialogs::screenFonts() { return QFontDatabase::families(); }

}  // namespace land::ui
