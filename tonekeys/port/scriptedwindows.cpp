/*
 * Simulates a desktop for tests: windows with a title, thread and edit box, a held-key table with
 * Caps Lock, and two message queues. Keys become messages in the input queue; pump delivers them
 * one at a time, posted ones first, each through the hook, then translation into WM_CHAR, then the
 * window's edit box. Posts and message boxes made through the port calls are logged, and settle
 * feeds timers until the hook goes quiet.
 */
#include "tonekeys/port/scriptedwindows.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace land::tonekeys {

namespace {

// Scan codes (set 1) of the keys a test types; arrows and Delete are extended keys.
constexpr uint8_t LetterScanCodes[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

// Builds lParam: 1 in the low bits, the scan code from bit 16 and bit 24 for extended keys.
// Letters index the table by their offset from 'A'; unlisted keys get scan code 0.
uint32_t keyParameter(uint8_t virtualKey)
{
    uint32_t scan = 0;
    bool extended = false;
    if (virtualKey >= 'A' && virtualKey <= 'Z') {
        scan = LetterScanCodes[virtualKey - 'A'];
    } else {
        switch (virtualKey) {
        case VK_BACK: scan = 0x0E; break;
        case VK_RETURN: scan = 0x1C; break;
        case VK_SHIFT: scan = 0x2A; break;
        case VK_MENU: scan = 0x38; break;
        case VK_CAPITAL: scan = 0x3A; break;
        case VK_SPACE: scan = 0x39; break;
        case VK_LEFT:
            scan = 0x4B;
            extended = true;
            break;
        case VK_UP:
            scan = 0x48;
            extended = true;
            break;
        case VK_RIGHT:
            scan = 0x4D;
            extended = true;
            break;
        case VK_DOWN:
            scan = 0x50;
            extended = true;
            break;
        case VK_DELETE:
            scan = 0x53;
            extended = true;
            break;
        default: break;
        }
    }
    return 1u | scan << 16 | (extended ? 1u << 24 : 0u);
}

constexpr std::size_t MaxMessagesPerPump = 100000;
constexpr int MaxIdleMessages = 64;

} // namespace

ScriptedWindows::ScriptedWindows(Hook hook) : m_hook(std::move(hook)) {}

// Handles are 1-based indexes into m_windows, so 0 names no window; an unknown handle throws.
ScriptedWindows::Window& ScriptedWindows::find(Hwnd window)
{
    if (!exists(window))
        throw std::out_of_range("no such window");
    return m_windows[window - 1];
}

const ScriptedWindows::Window& ScriptedWindows::find(Hwnd window) const
{
    if (!exists(window))
        throw std::out_of_range("no such window");
    return m_windows[window - 1];
}

Hwnd ScriptedWindows::createWindow(std::string title, uint32_t thread, std::string className)
{
    // The handle is the new size; nothing here removes windows, so it stays valid.
    m_windows.push_back(Window{std::move(title), thread, std::move(className), {}, {}});
    return static_cast<Hwnd>(m_windows.size());
}

void ScriptedWindows::setTitle(Hwnd window, std::string title)
{
    find(window).title = std::move(title);
}

void ScriptedWindows::activate(Hwnd window)
{
    m_active = window;
    TonekeysMsg focus{};
    focus.hwnd = window;
    focus.message = WM_SETFOCUS;
    m_posted.push_back(focus);
    pump();
}

void ScriptedWindows::sendKey(uint8_t virtualKey, bool down)
{
    // Alt is read before this key updates the table, so Alt's own press is a WM_SYSKEYDOWN only by
    // the VK_MENU test, and its release is a plain WM_KEYUP.
    const bool alt = m_held[VK_MENU] && virtualKey != VK_MENU;
    // Caps Lock toggles only on a fresh press, not on a repeated down while held.
    if (down && virtualKey == VK_CAPITAL && !m_held[VK_CAPITAL])
        m_capsLock = !m_capsLock;
    m_held[virtualKey] = down;
    TonekeysMsg m{};
    m.hwnd = m_active;
    m.wParam = virtualKey;
    m.lParam = keyParameter(virtualKey);
    if (down) {
        m.message = alt || virtualKey == VK_MENU ? WM_SYSKEYDOWN : WM_KEYDOWN;
    } else {
        m.message = alt ? WM_SYSKEYUP : WM_KEYUP;
        m.lParam |= 0xC0000000;
    }
    postInput(m);
    pump();
}

void ScriptedWindows::keyDown(uint8_t virtualKey)
{
    sendKey(virtualKey, true);
}

void ScriptedWindows::keyUp(uint8_t virtualKey)
{
    sendKey(virtualKey, false);
}

void ScriptedWindows::press(uint8_t virtualKey)
{
    keyDown(virtualKey);
    keyUp(virtualKey);
}

void ScriptedWindows::type(std::string_view keys)
{
    for (char c : keys) {
        uint8_t key = 0;
        switch (c) {
        // '^' flips Shift without a release, so "^abc^" types capitals; '|' presses and releases
        // Shift, '#' does so for Caps Lock.
        case '^': sendKey(VK_SHIFT, !m_held[VK_SHIFT]); continue;
        case '|': key = VK_SHIFT; break;
        case '#': key = VK_CAPITAL; break;
        case ' ': key = VK_SPACE; break;
        case '<': key = VK_LEFT; break;
        case '>': key = VK_RIGHT; break;
        case '\b': key = VK_BACK; break;
        case '\n': key = VK_RETURN; break;
        // Any other character throws, after the keys before it were sent and without settling.
        default:
            if (c >= 'a' && c <= 'z')
                key = static_cast<uint8_t>(c - 'a' + 'A');
            else if (c >= 'A' && c <= 'Z')
                key = static_cast<uint8_t>(c);
            else
                throw std::invalid_argument("no key for this letter");
        }
        press(key);
    }
    settle();
}

void ScriptedWindows::postInput(const TonekeysMsg& m)
{
    m_input.push_back(m);
}

void ScriptedWindows::pump()
{
    std::size_t taken = 0;
    while (deliverNext()) {
        // After 100000 deliveries in one pump it assumes a loop, sets m_runaway and drops both
        // queues.
        if (++taken == MaxMessagesPerPump) {
            m_runaway = true;
            m_posted.clear();
            m_input.clear();
            return;
        }
    }
}

void ScriptedWindows::settle()
{
    // Timers go straight to deliver, not through a queue. The loop ends after a timer that logged
    // no post and queued nothing; m_posts grows only while recording, so otherwise only queued
    // messages keep it going.
    for (int i = 0; i < MaxIdleMessages && m_active != 0; ++i) {
        const std::size_t before = m_posts.size();
        const std::size_t posted = m_posted.size();
        TonekeysMsg timer{};
        timer.hwnd = m_active;
        timer.message = WM_TIMER;
        deliver(timer);
        const bool more = m_posts.size() != before || m_posted.size() != posted;
        pump();
        if (!more)
            return;
    }
}

bool ScriptedWindows::deliverNext()
{
    // Posted messages come first, so a WM_CHAR from translation or a message the hook posts is
    // delivered before the next key.
    std::deque<TonekeysMsg>& queue = m_posted.empty() ? m_input : m_posted;
    if (queue.empty())
        return false;
    const TonekeysMsg m = queue.front();
    queue.pop_front();
    deliver(m);
    return true;
}

// One turn of the program's message loop: the hook, then translation, then the window.
void ScriptedWindows::deliver(TonekeysMsg m)
{
    // The hook sees a key-down before its WM_CHAR is queued; messages to handle 0 or an unknown
    // window go no further than translation.
    m_hook(m);
    translate(m);
    if (!exists(m.hwnd))
        return;
    Window& w = find(m.hwnd);
    w.edit.apply(m);
    if (m_recording)
        w.received.push_back(m);
}

void ScriptedWindows::translate(const TonekeysMsg& m)
{
    if (m.message != WM_KEYDOWN)
        return;
    uint32_t c = 0;
    // Letters are capital when exactly one of Caps Lock and Shift is on: Caps Lock with Shift held
    // types 'a'.
    if (m.wParam >= 'A' && m.wParam <= 'Z')
        c = m_capsLock != m_held[VK_SHIFT] ? m.wParam : m.wParam + ('a' - 'A');
    else if (m.wParam == VK_SPACE || m.wParam == VK_BACK || m.wParam == VK_RETURN)
        c = m.wParam;
    if (c == 0)
        return;
    TonekeysMsg character = m;
    character.message = WM_CHAR;
    character.wParam = c;
    m_posted.push_back(character);
}

Hwnd ScriptedWindows::GetActiveWindow()
{
    return m_active;
}

int ScriptedWindows::GetWindowTextA(Hwnd window, char* text, int maxCount)
{
    if (!text || maxCount <= 0)
        return 0;
    if (!exists(window)) {
        text[0] = '\0';
        return 0;
    }
    const std::string& title = find(window).title;
    // Leaves room for the terminator: title "Hello" with maxCount 4 copies "Hel" and returns 3.
    const std::size_t n = std::min(title.size(), static_cast<std::size_t>(maxCount - 1));
    std::memcpy(text, title.data(), n);
    text[n] = '\0';
    return static_cast<int>(n);
}

uint32_t ScriptedWindows::GetWindowThreadProcessId(Hwnd window)
{
    return exists(window) ? find(window).thread : 0;
}

int16_t ScriptedWindows::GetKeyState(int virtualKey)
{
    if (virtualKey < 0 || virtualKey > 255)
        return 0;
    // A held key reads as negative, as 0xFF80 is in int16_t; Caps Lock adds bit 0 while toggled
    // on.
    uint16_t state = m_held[virtualKey] ? 0xFF80 : 0;
    if (virtualKey == VK_CAPITAL && m_capsLock)
        state |= 1;
    return static_cast<int16_t>(state);
}

bool ScriptedWindows::PeekMessageA(TonekeysMsg* message, Hwnd window, uint32_t first, uint32_t last, uint32_t remove)
{
    // Posted queue before input; window 0 matches any window and the range is inclusive. Only
    // PM_REMOVE takes the match out, and message may be null.
    for (std::deque<TonekeysMsg>* queue : {&m_posted, &m_input}) {
        const auto it = std::find_if(queue->begin(), queue->end(), [&](const TonekeysMsg& m) {
            return (window == 0 || m.hwnd == window) && m.message >= first && m.message <= last;
        });
        if (it == queue->end())
            continue;
        if (message)
            *message = *it;
        if (remove & PM_REMOVE)
            queue->erase(it);
        return true;
    }
    return false;
}

bool ScriptedWindows::PostMessageA(Hwnd window, uint32_t message, uint32_t wParam, uint32_t lParam)
{
    // Logged before the existence check, so a post to a missing window is recorded though it
    // returns false.
    if (m_recording)
        m_posts.push_back(Post{window, message, wParam, lParam});
    if (!exists(window))
        return false;
    TonekeysMsg m{};
    m.hwnd = window;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m_posted.push_back(m);
    return true;
}

Hwnd ScriptedWindows::FindWindowA(const char* className, const char* windowName)
{
    for (std::size_t i = 0; i < m_windows.size(); ++i) {
        const Window& w = m_windows[i];
        if ((!className || w.className == className) && (!windowName || w.title == windowName))
            return static_cast<Hwnd>(i + 1);
    }
    return 0;
}

int ScriptedWindows::MessageBoxA(Hwnd owner, const char* text, const char* caption, uint32_t type)
{
    // A null text is logged as empty and the caption only as present or absent.
    m_boxes.push_back(Box{owner, text ? text : "", caption != nullptr, type});
    return IDOK;
}

} // namespace land::tonekeys
