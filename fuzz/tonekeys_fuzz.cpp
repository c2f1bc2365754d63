// Fuzz target: Tonekeys' message hook typing into scripted windows. A fresh
// hook and window system per input; each byte is one action of the user:
//   0x00-0xBF  a key: bits 0-5 pick it from kKeys, bits 6-7 down, up or a
//              whole press;
//   0xC0-0xFF  bits 0-1 activate one of four windows (two threads of plain
//              windows, a "Page Setup" one typed in backspace mode and an
//              "Excel" one), bit 2 settles the loop's timers, bit 3 switches
//              typing over as the host's hot key does.
// Besides the sanitizers' checks, a replay of the hook must end: the loop
// running away is a fault.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "tonekeys/port/scriptedwindows.h"
#include "tonekeys/telexhook.h"

namespace {

using namespace land::tonekeys;

// clang-format off
constexpr uint8_t kKeys[64] = {
    'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P',
    'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z', '0', '1', '2', '5', '6', '9',
    VK_SPACE, VK_SHIFT, VK_MENU, VK_CAPITAL, VK_BACK, VK_RETURN, VK_LEFT, VK_UP,
    VK_RIGHT, VK_DOWN, VK_DELETE, 0x09 /* Tab */, 0x1B /* Esc */, 0x11 /* Ctrl */, 0xBA /* ; */, 0xDB /* [ */,
    0xDD /* ] */, 0xBC /* , */, 0xBE /* . */, 0xBF /* / */, 0xDE /* ' */, 0xC0 /* ` */, 0x70 /* F1 */, 0x24 /* Home */,
    0x23 /* End */, 0x2D /* Insert */, 0x60 /* numpad 0 */, 0x6E /* numpad . */, 'A', 'E', 'O', 'W',
};
// clang-format on

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TelexHook hook;
    ScriptedWindows windows([&](TonekeysMsg& m) { hook.TelexProc(windows, m); });
    windows.setRecording(false);
    const Hwnd all[4] = {
        windows.createWindow("Document - WordPad", 201),
        windows.createWindow("Notepad", 202),
        windows.createWindow("Page Setup", 203),
        windows.createWindow("Microsoft Excel - Book1", 204, "EXCEL7"),
    };
    windows.activate(all[0]);
    for (size_t i = 0; i < size && i < 4096; ++i) {
        const uint8_t b = data[i];
        if (b >= 0xC0) {
            windows.activate(all[b & 3]);
            if (b & 4) windows.settle();
            if (b & 8) hook.GetMskbdHWnd(windows);
        } else {
            const uint8_t key = kKeys[b & 0x3F];
            switch (b >> 6) {
            case 0: windows.keyDown(key); break;
            case 1: windows.keyUp(key); break;
            default: windows.press(key);
            }
        }
        if (windows.runaway()) {
            std::fprintf(stderr, "the hook's replay never ended (action %zu)\n", i);
            std::abort();
        }
    }
    windows.settle();
    if (windows.runaway()) {
        std::fprintf(stderr, "the hook's replay never ended while settling\n");
        std::abort();
    }
    return 0;
}
