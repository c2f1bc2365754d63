#pragma once
// The window services that block for an answer: message boxes, the input box,
// the file, colour and font dialogs, the busy pointer and the list of screen
// fonts. Every window of the programs reaches them through the current
// Dialogs object, so that a test can put a scripted one in place and drive a
// handler headless (see ScriptedDialogs).

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>

class QWidget;

namespace land::ui {

// Message box buttons, icons and default buttons, added together.
enum MsgBoxStyle : int {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbAbortRetryIgnore = 2,
    vbYesNoCancel = 3,
    vbYesNo = 4,
    vbRetryCancel = 5,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
    vbDefaultButton1 = 0,
    vbDefaultButton2 = 256,
    vbDefaultButton3 = 512,
};

// The button a message box was closed with.
enum MsgBoxResult : int { vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6, vbNo = 7 };

// What the file-open dialog is asked to show.
struct FileRequest {
    QString title;        // empty: the window system's own title
    QString filter;       // "Description|*.shp;*.dgn|All files|*.*"
    int filterIndex = 1;  // 1-based position of the filter shown first
    QString fileName;     // the name proposed, often the one chosen last
    QString initDir;      // folder shown first; empty: the one of fileName
};

// A font as the font dialog shows it, with the colour of its effects.
struct FontChoice {
    QString name = QStringLiteral("MS Sans Serif");
    double size = 8.25;  // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikethrough = false;
    int32_t color = 0;  // red + 256 * green + 65536 * blue
    bool operator==(const FontChoice&) const = default;
};

// The seam. Each call blocks until the user answers; nothing here may be
// called while a widget paints (defer it to after the paint).
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // `buttons` is a sum of MsgBoxStyle values; gives a MsgBoxResult.
    virtual int messageBox(const QString& prompt, int buttons, const QString& title) = 0;
    // The typed text, or nothing when the user cancelled.
    virtual std::optional<QString> inputBox(const QString& prompt, const QString& title,
                                            const QString& defaultText) = 0;
    // The full path of the chosen file, or nothing when cancelled.
    virtual std::optional<QString> openFile(const FileRequest& request) = 0;
    // The chosen colour, or nothing when cancelled.
    virtual std::optional<int32_t> chooseColor(int32_t initial) = 0;
    // The chosen font and colour, or nothing when cancelled.
    virtual std::optional<FontChoice> chooseFont(const FontChoice& initial) = 0;
    // Shows (true) or takes back (false) the busy pointer over the whole program.
    virtual void setBusy(bool busy) = 0;
    // The names of the installed screen fonts, in the window system's order.
    virtual QStringList screenFonts() = 0;
};

// The current seam: the one installed last by a DialogsScope, else the Qt one.
Dialogs& dialogs();

// Installs `d` as the current seam for the scope's life (not owned).
class DialogsScope {
public:
    explicit DialogsScope(Dialogs& d);
    ~DialogsScope();
    DialogsScope(const DialogsScope&) = delete;
    DialogsScope& operator=(const DialogsScope&) = delete;

private:
    Dialogs* m_previous;
};

// The platform's two calls, through the current seam. InputBox gives the empty
// text when the user cancels, as the platform does.
int MsgBox(const QString& prompt, int buttons = vbOKOnly, const QString& title = QString());
QString InputBox(const QString& prompt, const QString& title = QString(), const QString& defaultText = QString());

// The program's name, the title of message boxes that name none.
QString programTitle();

}  // namespace land::ui
