// The library's two exports: thin wrappers over one process-wide TelexHook that let no
// exception out.
#include "tonekeys/port/inertport.h"
#include "tonekeys/telexhook.h"
#include "tonekeys/tonekeys"

// Weak: a process that defines no window system still loads the library.
extern "C" __attribute__((weak)) land::tonekeys::Win32Port* TonekeysWin32Port();

namespace {

using land::tonekeys::InertPort;
using land::tonekeys::TelexHook;
using land::tonekeys::Win32Port;

// One state per process, in static storage, typing enabled from the start.
constinit TelexHook g_hook;
constinit InertPort g_inertPort;

Win32Port& windowSystem()
{
    if (TonekeysWin32Port) {
        if (Win32Port* port = TonekeysWin32Port())
            return *port;
    }
    return g_inertPort;
}

} // namespace

extern "C" TONEKEYS_API int TONEKEYS_CALL NoiTruProc(int code, uint32_t, intptr_t lParam)
{
    if (code != 0 || lParam == 0)
        return 0;
    try {
        g_hook.TelexProc(windowSystem(), *reinterpret_cast<TonekeysMsg*>(lParam));
    } catch (...) {
    }
    return 0;
}

extern "C" TONEKEYS_API int TONEKEYS_CALL GetMskbdHWnd(uint32_t, uint32_t)
{
    try {
        return g_hook.GetMskbdHWnd(windowSystem());
    } catch (...) {
        return 1;
    }
}
