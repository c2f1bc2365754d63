/*
 * Replays keyboard messages onto a one-line text and caret as a standard edit box would, so tests
 * can read what the user would see.
 */
#include "tonekeys/port/editcontrol.h"

#include "tonekeys/port/win32port.h"

namespace land::tonekeys {

void EditControl::apply(const TonekeysMsg& m)
{
    if (m.message == WM_KEYDOWN) {
        switch (m.wParam) {
        case VK_LEFT:
            if (m_caret > 0)
                --m_caret;
            break;
        case VK_RIGHT:
            if (m_caret < m_text.size())
                ++m_caret;
            break;
        case VK_DELETE:
            if (m_caret < m_text.size())
                m_text.erase(m_caret, 1);
            break;
        default: break;
        }
    } else if (m.message == WM_CHAR) {
        // Only the low byte is kept; backspace deletes left of the caret, and other characters
        // below 0x20 are ignored.
        const auto c = static_cast<unsigned char>(m.wParam & 0xFF);
        if (c == VK_BACK) {
            if (m_caret > 0)
                m_text.erase(--m_caret, 1);
        } else if (c >= 0x20) {
            m_text.insert(m_caret++, 1, static_cast<char>(c));
        }
    }
}

void EditControl::clear()
{
    m_text.clear();
    m_caret = 0;
}

} // namespace land::tonekeys
