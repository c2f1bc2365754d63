#include "tonekeys/telexhook.h"

#include <cstring>

namespace land::tonekeys {

namespace {

constexpr uint32_t TransitionBits = 0xC0000000; // bits 30 and 31: a key going up
constexpr uint32_t KeyboardCommand = 201;

// The three key answers of the engine, read from the window system when asked.
class PortKeyStates final : public KeyStates {
public:
    explicit PortKeyStates(Win32Port& port) : m_port(port) {}
    bool capsLockOn() const override { return (m_port.GetKeyState(VK_CAPITAL) & 1) != 0; }
    bool shiftDown() const override { return held(VK_SHIFT); }
    bool arrowDown() const override { return held(VK_LEFT) || held(VK_RIGHT) || held(VK_UP) || held(VK_DOWN); }

private:
    // Any of bits 7 to 15 of the state counts as held.
    bool held(int key) const { return (static_cast<uint16_t>(m_port.GetKeyState(key)) & 0xFF80) != 0; }

    Win32Port& m_port;
};

} // namespace

void TelexHook::post(Win32Port& port, Hwnd window, uint32_t message, uint32_t wParam, uint32_t lParam)
{
    // Whether the post succeeded is not looked at: a message that cannot go counts as sent.
    port.PostMessageA(window, message, wParam, lParam);
}

void TelexHook::TelexProc(Win32Port& port, TonekeysMsg& m)
{
    const Hwnd active = port.GetActiveWindow();
    port.GetWindowTextA(active, m_title, sizeof m_title);
    m_title[sizeof m_title - 1] = '\0';
    const uint32_t thread = port.GetWindowThreadProcessId(active);
    if (thread != 0 && thread != m_lastThread) {
        // A new thread's window: a new word, no edit left to play, and the mode its title asks
        // for. The message that shows the change passes unchanged.
        m_lastThread = thread;
        m_engine.focusReset();
        m_leftFirst = m_deleteFirst = m_characterFirst = m_rightFirst = true;
        m_excel = std::strstr(m_title, "Excel") != nullptr;
        m_backspace = m_excel || std::strstr(m_title, "Paintbrush") || std::strstr(m_title, "Page");
        m_engine.setModes(m_backspace, m_excel);
        return;
    }

    PendingEdit& edit = m_engine.edit();
    if (m_backspace)
        edit.leftMoves = edit.rightMoves = 0;

    // While the key that started an edit is still down, its messages are nulled and keys typed
    // meanwhile are dropped.
    if (edit.keyInProgress && (edit.swallow || edit.hasMoves())) {
        edit.swallow = false;
        if ((m.wParam & 0xFFFF) == edit.triggerKey)
            m.message = WM_NULL;
        TonekeysMsg removed{};
        if (port.PeekMessageA(&removed, m.hwnd, WM_KEYDOWN, WM_SYSDEADCHAR, PM_REMOVE))
            return;
        edit.keyInProgress = false;
    }

    if (replay(port, m))
        return;

    switch (m.message) {
    case WM_KEYDOWN:
        if (m_enabled && !edit.keyInProgress)
            m_engine.keyDown(m, PortKeyStates(port));
        break;
    case WM_KEYUP:
        m_engine.keyUp();
        m.lParam |= TransitionBits;
        break;
    case WM_CHAR: m_engine.character(m); break;
    case WM_SYSKEYDOWN:
        if (static_cast<uint16_t>(port.GetKeyState('Z')) & 0xFF80)
            m_enabled = !m_enabled;
        if (m.wParam == 'Z') {
            m_keyboardWindow = port.FindWindowA("MicroStationKeyboard", nullptr);
            if (m_keyboardWindow != 0)
                post(port, m_keyboardWindow, WM_COMMAND, KeyboardCommand, 0);
            return;
        }
        m_engine.keyUp();
        m.lParam |= TransitionBits;
        break;
    default: break;
    }
}

// Posts the next message of the pending edit to m's window; false when nothing is pending.
// A record that names no window (GetMskbdHWnd's own) leaves the edit for the next message.
bool TelexHook::replay(Win32Port& port, const TonekeysMsg& m)
{
    if (m.hwnd == 0)
        return false;
    PendingEdit& edit = m_engine.edit();
    const SyllableState& state = m_engine.state();
    const Hwnd w = m.hwnd;

    if (edit.leftMoves) {
        m_engine.setOwnKeys(true);
        postPair(port, w, m_leftFirst, edit.leftMoves, {WM_KEYDOWN, VK_LEFT, 0x004B0001},
                 {WM_KEYUP, VK_LEFT, 0x004B0001});
        return true;
    }
    if (edit.deletions) {
        // The character message of a backspace comes between its key-down and key-up.
        if (!m_deleteFirst && m.message == WM_CHAR)
            return true;
        const Message down =
            m_backspace ? Message{WM_KEYDOWN, VK_BACK, 0x030E0001} : Message{WM_KEYDOWN, VK_DELETE, 0x03530001};
        postPair(port, w, m_deleteFirst, edit.deletions, down, {WM_KEYUP, VK_DELETE, 0x00530001});
        return true;
    }
    if (edit.characters) {
        postPair(port, w, m_characterFirst, edit.characters, {WM_KEYUP, VK_MENU, 0xC0380001},
                 {WM_CHAR, state.outputLetter, 0xC0380001});
        return true;
    }
    if (edit.rightMoves) {
        postPair(port, w, m_rightFirst, edit.rightMoves, {WM_KEYDOWN, VK_RIGHT, 0x034D0001},
                 {WM_KEYUP, VK_RIGHT, 0x004D0001});
        return true;
    }
    if (edit.retypeIndex < edit.retypeCount || edit.extraLetter) {
        if (edit.retypeIndex == 0 && edit.once && !m_excel) {
            edit.once = false;
            post(port, w, WM_CHAR, state.outputLetter, 0xC0380001);
        }
        if (edit.extraLetter) {
            m_engine.setOutputLetter(edit.extraLetter);
            edit.extraLetter = 0;
        } else {
            const uint16_t final = state.finals[edit.retypeIndex];
            const bool capsLock = (port.GetKeyState(VK_CAPITAL) & 1) != 0;
            m_engine.setOutputLetter(capsLock ? final : static_cast<uint16_t>(final | 0x20));
            ++edit.retypeIndex;
        }
        edit.characters = 1;
        edit.rightMoves = 1;
        return true;
    }
    if (edit.retypeCount) {
        edit.retypeIndex = edit.retypeCount = 0;
        return true;
    }
    return false;
}

// Posts the first message of a pair, or the second and counts one down.
void TelexHook::postPair(Win32Port& port, Hwnd window, bool& first, uint8_t& count, const Message& firstMessage,
                         const Message& secondMessage)
{
    const Message& m = first ? firstMessage : secondMessage;
    post(port, window, m.message, m.wParam, m.lParam);
    if (!first)
        --count;
    first = !first;
}

int TelexHook::GetMskbdHWnd(Win32Port& port)
{
    m_enabled = !m_enabled;
    port.MessageBoxA(port.GetActiveWindow(), m_enabled ? " switch to tele" : " switch to normal", nullptr, MB_OK);
    TonekeysMsg own{};
    own.message = WM_SYSKEYDOWN;
    TelexProc(port, own);
    return 1;
}

} // namespace land::tonekeys
