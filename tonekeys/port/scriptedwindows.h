#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tonekeys/port/editcontrol.h"
#include "tonekeys/port/win32port.h"

namespace land::tonekeys {

// A window system for tests and benchmarks: windows with titles, classes and owning threads,
// one message loop that passes every message through the hook before it translates key-downs
// into characters and hands the message to its window, key states, and an edit control in each
// window that shows the text a user would see. Messages posted (by the hook or by translation)
// are taken before keyboard input, as the platform does.
class ScriptedWindows final : public Win32Port {
public:
    // Called with every message the loop takes, as a message hook is.
    using Hook = std::function<void(TonekeysMsg&)>;

    struct Post {
        Hwnd window;
        uint32_t message;
        uint32_t wParam;
        uint32_t lParam;
        bool operator==(const Post&) const = default;
    };
    struct Box {
        Hwnd owner;
        std::string text;
        bool hasCaption;
        uint32_t type;
    };

    explicit ScriptedWindows(Hook hook);

    Hwnd createWindow(std::string title, uint32_t thread, std::string className = "Edit");
    void setTitle(Hwnd window, std::string title);
    // Makes the window active and runs its focus message through the loop.
    void activate(Hwnd window);
    // Makes the window active without a message of its own.
    void setActive(Hwnd window) { m_active = window; }

    // A key going down or up in the active window, then the loop runs until the queues are
    // empty. While Alt is held, keys come as system keys; CapsLock toggles as it goes down.
    void keyDown(uint8_t virtualKey);
    void keyUp(uint8_t virtualKey);
    void press(uint8_t virtualKey);
    // Keys by letter: A to Z (either case), ' ' space, '^' Shift goes down (or up again when
    // held), '|' Shift pressed alone, '#' CapsLock, '<' '>' arrows, '\b' backspace, '\n' Enter. Settles at the end.
    void type(std::string_view keys);

    void postInput(const TonekeysMsg& m);
    // Takes messages until both queues are empty.
    void pump();
    // Runs idle messages (timers) through the loop while they make the hook post, as a
    // running program's timers and mouse moves do.
    void settle();

    std::string text(Hwnd window) const { return find(window).edit.text(); }
    EditControl& edit(Hwnd window) { return find(window).edit; }
    const std::vector<TonekeysMsg>& received(Hwnd window) const { return find(window).received; }
    // Every PostMessageA call, in order.
    const std::vector<Post>& posts() const { return m_posts; }
    void clearPosts() { m_posts.clear(); }
    const std::vector<Box>& messageBoxes() const { return m_boxes; }
    // Keeping the post and received logs; off for benchmarks.
    void setRecording(bool on) { m_recording = on; }
    // The loop stopped because messages kept coming (a replay that never ends).
    bool runaway() const { return m_runaway; }

    Hwnd GetActiveWindow() override;
    int GetWindowTextA(Hwnd window, char* text, int maxCount) override;
    uint32_t GetWindowThreadProcessId(Hwnd window) override;
    int16_t GetKeyState(int virtualKey) override;
    bool PeekMessageA(TonekeysMsg* message, Hwnd window, uint32_t first, uint32_t last, uint32_t remove) override;
    bool PostMessageA(Hwnd window, uint32_t message, uint32_t wParam, uint32_t lParam) override;
    Hwnd FindWindowA(const char* className, const char* windowName) override;
    int MessageBoxA(Hwnd owner, const char* text, const char* caption, uint32_t type) override;

private:
    struct Window {
        std::string title;
        uint32_t thread;
        std::string className;
        EditControl edit;
        std::vector<TonekeysMsg> received;
    };

    Window& find(Hwnd window);
    const Window& find(Hwnd window) const;
    bool exists(Hwnd window) const { return window >= 1 && window <= m_windows.size(); }
    bool deliverNext();
    void deliver(TonekeysMsg m);
    void translate(const TonekeysMsg& m);
    void sendKey(uint8_t virtualKey, bool down);

    Hook m_hook;
    std::vector<Window> m_windows; // a window's handle is its index + 1
    Hwnd m_active = 0;
    std::deque<TonekeysMsg> m_posted;
    std::deque<TonekeysMsg> m_input;
    bool m_held[256] = {};
    bool m_capsLock = false;
    std::vector<Post> m_posts;
    std::vector<Box> m_boxes;
    bool m_recording = true;
    bool m_runaway = false;
};

} // namespace land::tonekeys
