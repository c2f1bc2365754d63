#pragma once

#include "tonekeys/port/win32port.h"
#include "tonekeys/telexengine.h"

namespace land::tonekeys {

// The per-message procedure of the hook: notices a change of the active window's thread and
// picks the typing mode from its title, plays back the engine's pending edit as posted keyboard
// messages, one per hooked message, and otherwise hands the message to the engine. All its state
// is plain data, so one instance can live in static storage; the window system comes with each
// call.
class TelexHook {
public:
    void TelexProc(Win32Port& port, TonekeysMsg& m);
    // Switches typing over, tells the user, runs a system key-down of its own through
    // TelexProc; returns 1.
    int GetMskbdHWnd(Win32Port& port);

    bool enabled() const { return m_enabled; }
    bool backspaceMode() const { return m_backspace; }
    bool excelMode() const { return m_excel; }
    const TelexEngine& engine() const { return m_engine; }

private:
    struct Message {
        uint32_t message;
        uint32_t wParam;
        uint32_t lParam;
    };

    bool replay(Win32Port& port, const TonekeysMsg& m);
    void post(Win32Port& port, Hwnd window, uint32_t message, uint32_t wParam, uint32_t lParam);
    void postPair(Win32Port& port, Hwnd window, bool& first, uint8_t& count, const Message& firstMessage,
                  const Message& secondMessage);

    TelexEngine m_engine;
    bool m_enabled = true;
    uint32_t m_lastThread = 1;
    char m_title[30] = {};
    bool m_backspace = false;
    bool m_excel = false;
    // Whether the next message of each replay step is the first of its pair.
    bool m_leftFirst = true;
    bool m_deleteFirst = true;
    bool m_characterFirst = true;
    bool m_rightFirst = true;
    Hwnd m_keyboardWindow = 0;
};

} // namespace land::tonekeys
