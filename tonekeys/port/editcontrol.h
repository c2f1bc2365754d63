#pragma once

#include <cstddef>
#include <string>

#include "tonekeys/tonekeys"

namespace land::tonekeys {

// A one-line text box as a user sees it: the bytes typed (TCVN3) and a caret. It applies the
// keyboard messages a standard edit control acts on: left, right and delete key-downs, the
// backspace character and printable characters.
class EditControl {
public:
    void apply(const TonekeysMsg& m);
    void clear();

    const std::string& text() const { return m_text; }
    std::size_t caret() const { return m_caret; }

private:
    std::string m_text;
    std::size_t m_caret = 0;
};

} // namespace land::tonekeys
