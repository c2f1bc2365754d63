#pragma once

#include "tonekeys/port/win32port.h"

namespace land::tonekeys {

// The window system of a process that provides none: no active window, no keys held, an empty
// queue; posts go nowhere and a message box is answered with OK at once.
class InertPort final : public Win32Port {
public:
    constexpr InertPort() = default;

    Hwnd GetActiveWindow() override;
    int GetWindowTextA(Hwnd window, char* text, int maxCount) override;
    uint32_t GetWindowThreadProcessId(Hwnd window) override;
    int16_t GetKeyState(int virtualKey) override;
    bool PeekMessageA(TonekeysMsg* message, Hwnd window, uint32_t first, uint32_t last, uint32_t remove) override;
    bool PostMessageA(Hwnd window, uint32_t message, uint32_t wParam, uint32_t lParam) override;
    Hwnd FindWindowA(const char* className, const char* windowName) override;
    int MessageBoxA(Hwnd owner, const char* text, const char* caption, uint32_t type) override;
};

} // namespace land::tonekeys
