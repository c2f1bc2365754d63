/*
 * A test double for the window services. Tests queue typed answers in a deque, and each dialog
 * call records a description in m_shown, then takes the front answer through take(). A dialog with
 * no answer, or with an answer of another kind, a prompt that lacks the expected text, unused
 * answers and an unbalanced busy count are all reported through fail(), and the dialog returns a
 * cancel-like answer instead of blocking.
 */
#include "common/ui/scripted_dialogs.h"

#include <cstdio>
#include <cstdlib>

namespace land::ui {

ScriptedDialogs::ScriptedDialogs(FailureHandler onFailure) : m_onFailure(std::move(onFailure)) {}

ScriptedDialogs::~ScriptedDialogs() {
    // The destructor checks the end state: answers still queued and a busy pointer still on are
    // both failures.
    if (!m_answers.empty()) fail(QStringLiteral("%1 queued dialog answer(s) never used").arg(m_answers.size()));
    if (m_busyDepth != 0) fail(QStringLiteral("busy pointer left on (depth %1)").arg(m_busyDepth));
}

// With a handler, the failure is reported and control returns to the caller, which then answers
// with cancel; without one, the message goes to stderr and the program aborts.
void ScriptedDialogs::fail(const QString& message) {
    if (m_onFailure) {
        m_onFailure(message);
        return;
    }
    std::fprintf(stderr, "ScriptedDialogs: %s\n", message.toUtf8().constData());
    std::abort();
}

void ScriptedDialogs::answerMessageBox(int result, const QString& promptContains) {
    m_answers.push_back(MessageAnswer{result, promptContains});
}
void ScriptedDialogs::answerInputBox(std::optional<QString> text) { m_answers.push_back(InputAnswer{std::move(text)}); }
void ScriptedDialogs::answerOpenFile(std::optional<QString> path) { m_answers.push_back(FileAnswer{std::move(path)}); }
void ScriptedDialogs::answerColor(std::optional<int32_t> color) { m_answers.push_back(ColorAnswer{color}); }
void ScriptedDialogs::answerFont(std::optional<FontChoice> font) { m_answers.push_back(FontAnswer{std::move(font)}); }

template <class T>
bool ScriptedDialogs::take(const QString& what, T& out) {
    // Recorded before the checks, so a dialog that fails still appears in shown().
    m_shown << what;
    if (m_answers.empty()) {
        fail(QStringLiteral("unexpected dialog: ") + what);
        return false;
    }
    // On a kind mismatch the answer is not removed; it stays queued for the next dialog, as
    // pending() shows.
    if (!std::holds_alternative<T>(m_answers.front())) {
        fail(QStringLiteral("dialog of another kind than the answer queued: ") + what);
        return false;
    }
    out = std::get<T>(m_answers.front());
    m_answers.pop_front();
    return true;
}

int ScriptedDialogs::messageBox(const QString& prompt, int buttons, const QString& title) {
    m_lastButtons = buttons;
    MessageAnswer answer{0, {}};
    if (!take(QStringLiteral("MsgBox(%1): %2").arg(title, prompt), answer))
        return (buttons & 7) == vbOKOnly ? vbOK : vbCancel;
    // A prompt that lacks the expected text is a failure, but the queued result is still returned.
    if (!answer.promptContains.isEmpty() && !prompt.contains(answer.promptContains))
        fail(QStringLiteral("message box \"%1\" does not contain \"%2\"").arg(prompt, answer.promptContains));
    return answer.result;
}

std::optional<QString> ScriptedDialogs::inputBox(const QString& prompt, const QString& title, const QString&) {
    InputAnswer answer;
    return take(QStringLiteral("InputBox(%1): %2").arg(title, prompt), answer) ? answer.text : std::nullopt;
}

std::optional<QString> ScriptedDialogs::openFile(const FileRequest& request) {
    m_lastFile = request;
    FileAnswer answer;
    return take(QStringLiteral("ShowOpen(%1): %2").arg(request.title, request.filter), answer) ? answer.path
                                                                                               : std::nullopt;
}

std::optional<int32_t> ScriptedDialogs::chooseColor(int32_t initial) {
    m_lastColor = initial;
    ColorAnswer answer;
    return take(QStringLiteral("ShowColor(%1)").arg(initial), answer) ? answer.color : std::nullopt;
}

std::optional<FontChoice> ScriptedDialogs::chooseFont(const FontChoice& initial) {
    m_lastFont = initial;
    FontAnswer answer;
    return take(QStringLiteral("ShowFont(%1)").arg(initial.name), answer) ? answer.font : std::nullopt;
}

void ScriptedDialogs::setBusy(bool busy) {
    if (busy) {
        ++m_busyDepth;
        ++m_busyShown;
    } else if (--m_busyDepth < 0) {
        m_busyDepth = 0;
        fail(QStringLiteral("busy pointer restored more often than shown"));
    }
}

}  // namespace land::ui
