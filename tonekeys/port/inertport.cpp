/*
 * Answers every window-system call with nothing: zero handles, thread ids and key states, no
 * messages, failed posts.
 */
#include "tonekeys/port/inertport.h"

namespace land::tonekeys {

Hwnd InertPort::GetActiveWindow()
{
    return 0;
}

int InertPort::GetWindowTextA(Hwnd, char* text, int maxCount)
{
    // It still writes an empty string, so a caller reading the buffer after the 0 return sees no
    // title.
    if (text && maxCount > 0)
        text[0] = '\0';
    return 0;
}

uint32_t InertPort::GetWindowThreadProcessId(Hwnd)
{
    return 0;
}

int16_t InertPort::GetKeyState(int)
{
    return 0;
}

bool InertPort::PeekMessageA(TonekeysMsg*, Hwnd, uint32_t, uint32_t, uint32_t)
{
    return false;
}

bool InertPort::PostMessageA(Hwnd, uint32_t, uint32_t, uint32_t)
{
    return false;
}

Hwnd InertPort::FindWindowA(const char*, const char*)
{
    return 0;
}

int InertPort::MessageBoxA(Hwnd, const char*, const char*, uint32_t)
{
    return IDOK;
}

} // namespace land::tonekeys
