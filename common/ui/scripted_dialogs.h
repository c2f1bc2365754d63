#pragma once
// A Dialogs seam for tests: each dialog takes the next answer queued by the
// test. A dialog the test did not queue, or of another kind than the one
// queued, is a failure reported to the handler (the test's ADD_FAILURE) and
// answered with Cancel, so that it never blocks; answers left unused when the
// object goes are failures too.

#include <deque>
#include <functional>
#include <variant>

#include "common/ui/dialogs.h"

namespace land::ui {

class ScriptedDialogs : public Dialogs {
public:
    using FailureHandler = std::function<void(const QString& message)>;

    // Without a handler a failure is printed and the program aborts.
    explicit ScriptedDialogs(FailureHandler onFailure = {});
    ~ScriptedDialogs() override;

    // Queue the answer of the next dialog of that kind. A message box answer
    // may name a piece of text the prompt must contain.
    void answerMessageBox(int result, const QString& promptContains = QString());
    void answerInputBox(std::optional<QString> text);
    void answerOpenFile(std::optional<QString> path);
    void answerColor(std::optional<int32_t> color);
    void answerFont(std::optional<FontChoice> font);
    void setScreenFonts(QStringList fonts) { m_fonts = std::move(fonts); }

    // What the dialogs were shown with, in order ("MsgBox(title): prompt" and so on).
    const QStringList& shown() const { return m_shown; }
    int lastButtons() const { return m_lastButtons; }
    const FileRequest& lastFileRequest() const { return m_lastFile; }
    int32_t lastColor() const { return m_lastColor; }
    const FontChoice& lastFont() const { return m_lastFont; }
    size_t pending() const { return m_answers.size(); }
    // The busy pointer: how deep it is now, and how often it was shown.
    int busyDepth() const { return m_busyDepth; }
    int busyShown() const { return m_busyShown; }

    int messageBox(const QString& prompt, int buttons, const QString& title) override;
    std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString& defaultText) override;
    std::optional<QString> openFile(const FileRequest& request) override;
    std::optional<int32_t> chooseColor(int32_t initial) override;
    std::optional<FontChoice> chooseFont(const FontChoice& initial) override;
    void setBusy(bool busy) override;
    QStringList screenFonts() override { return m_fonts; }

private:
    struct MessageAnswer {
        int result;
        QString promptContains;
    };
    struct InputAnswer {
        std::optional<QString> text;
    };
    struct FileAnswer {
        std::optional<QString> path;
    };
    struct ColorAnswer {
        std::optional<int32_t> color;
    };
    struct FontAnswer {
        std::optional<FontChoice> font;
    };
    using Answer = std::variant<MessageAnswer, InputAnswer, FileAnswer, ColorAnswer, FontAnswer>;

    // Moves the next answer into `out` when it is of kind T; otherwise reports
    // a failure and gives false.
    template <class T>
    bool take(const QString& what, T& out);
    void fail(const QString& message);

    FailureHandler m_onFailure;
    std::deque<Answer> m_answers;
    QStringList m_shown;
    QStringList m_fonts{QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Serif")};
    int m_lastButtons = 0;
    FileRequest m_lastFile;
    int32_t m_lastColor = 0;
    FontChoice m_lastFont;
    int m_busyDepth = 0;
    int m_busyShown = 0;
};

}  // namespace land::ui
