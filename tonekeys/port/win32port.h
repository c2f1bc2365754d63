#pragma once

#include <cstdint>

#include "tonekeys/tonekeys"

namespace land::tonekeys {

using Hwnd = uint32_t;

// Message numbers, key codes and flags of the platform that the hook speaks.
inline constexpr uint32_t WM_NULL = 0x0000;
inline constexpr uint32_t WM_SETFOCUS = 0x0007;
inline constexpr uint32_t WM_KEYDOWN = 0x0100;
inline constexpr uint32_t WM_KEYUP = 0x0101;
inline constexpr uint32_t WM_CHAR = 0x0102;
inline constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
inline constexpr uint32_t WM_SYSKEYUP = 0x0105;
inline constexpr uint32_t WM_SYSDEADCHAR = 0x0108;
inline constexpr uint32_t WM_COMMAND = 0x0111;
inline constexpr uint32_t WM_TIMER = 0x0113;

inline constexpr uint8_t VK_BACK = 0x08;
inline constexpr uint8_t VK_RETURN = 0x0D;
inline constexpr uint8_t VK_SHIFT = 0x10;
inline constexpr uint8_t VK_MENU = 0x12;
inline constexpr uint8_t VK_CAPITAL = 0x14;
inline constexpr uint8_t VK_SPACE = 0x20;
inline constexpr uint8_t VK_LEFT = 0x25;
inline constexpr uint8_t VK_UP = 0x26;
inline constexpr uint8_t VK_RIGHT = 0x27;
inline constexpr uint8_t VK_DOWN = 0x28;
inline constexpr uint8_t VK_DELETE = 0x2E;

inline constexpr uint32_t PM_REMOVE = 0x0001;
inline constexpr uint32_t MB_OK = 0x0000;
inline constexpr int IDOK = 1;

// The window, message and key-state calls of the platform that the hook makes, named and
// shaped as the platform's own. Window handles and message fields are 32 bits.
class Win32Port {
public:
    virtual ~Win32Port() = default;

    // The calling thread's active window, 0 when it has none.
    virtual Hwnd GetActiveWindow() = 0;
    // Copies at most maxCount - 1 characters of the title and a terminator; returns the count.
    virtual int GetWindowTextA(Hwnd window, char* text, int maxCount) = 0;
    // The thread that owns the window, 0 for no window.
    virtual uint32_t GetWindowThreadProcessId(Hwnd window) = 0;
    // Bit 0: the key is toggled on; bit 15: it is held down.
    virtual int16_t GetKeyState(int virtualKey) = 0;
    // Looks for a waiting message of the window (any window of the thread for 0) numbered
    // first to last; with PM_REMOVE it is taken out of the queue.
    virtual bool PeekMessageA(TonekeysMsg* message, Hwnd window, uint32_t first, uint32_t last, uint32_t remove) = 0;
    virtual bool PostMessageA(Hwnd window, uint32_t message, uint32_t wParam, uint32_t lParam) = 0;
    // A top-level window by class and title; a null text matches any.
    virtual Hwnd FindWindowA(const char* className, const char* windowName) = 0;
    virtual int MessageBoxA(Hwnd owner, const char* text, const char* caption, uint32_t type) = 0;
};

} // namespace land::tonekeys

// The window system of the process that loads the library, as the real library finds the
// platform's calls in the process: a program that stands in for the platform (a test, a
// benchmark) defines this function and returns its system; where no program defines it, or it
// returns null, the library works on an inert system that has no windows.
extern "C" __attribute__((visibility("default"))) land::tonekeys::Win32Port* TonekeysWin32Port();
