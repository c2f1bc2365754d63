#pragma once

#include <cstdint>

namespace land::tonekeys {

// The edit that the engine asks the hook to play back as keyboard messages: caret moves left,
// deletions, typings of the output letter, caret moves right, in that order.
struct PendingEdit {
    uint8_t leftMoves = 0;
    uint8_t deletions = 0;
    uint8_t characters = 0;
    uint8_t rightMoves = 0;
    // Backspace mode: final consonants typed again after the toned vowel, the vowel typed again
    // after it, and one more typing of the toned vowel.
    uint8_t retypeCount = 0;
    uint8_t retypeIndex = 0;
    uint16_t extraLetter = 0;
    bool once = false;
    uint16_t triggerKey = 0;
    // Swallow the rest of the trigger key even when no edit is pending.
    bool swallow = false;
    // A key the engine took part in has not yet had its character or key-up message.
    bool keyInProgress = false;

    bool hasMoves() const { return leftMoves || deletions || characters || rightMoves; }
};

} // namespace land::tonekeys
