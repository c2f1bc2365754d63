#pragma once

#include <cstdint>

namespace land::tonekeys {

// What the Telex engine keeps of the syllable being typed. Keys are virtual-key codes (capital
// ASCII for letters); letters are ASCII or TCVN3 codes.
struct SyllableState {
    // Doubling-candidate marks: W made ă or ư; a doubling was made or W made ơ.
    static constexpr uint16_t MarkBreve = 254;
    static constexpr uint16_t MarkDone = 255;

    uint16_t initials[3] = {};
    uint8_t initialCount = 0;
    // The first initial was typed as a capital (a DD after it makes Đ).
    bool firstInitialCapital = false;
    // A vowel's key is the key typed or the TCVN3 code of the letter it became; its letter is
    // the character the application received for it, or the letter it became.
    uint16_t vowelKeys[3] = {};
    uint16_t vowelLetters[3] = {};
    uint8_t vowelCount = 0;
    bool letterRecorded = false;
    uint16_t finals[2] = {};
    uint8_t finalCount = 0;
    // 0 when the syllable holds no vowel; tone keys act only while it is not 0.
    uint16_t currentVowelKey = 0;
    uint16_t doublingCandidate = 0;
    uint8_t diacriticIndex = 0;
    // Only their difference, the letters typed after the last vowel, counts (8-bit wrap).
    uint8_t lettersTyped = 0;
    uint8_t lettersToLastVowel = 0;
    uint16_t outputLetter = 0;
};

} // namespace land::tonekeys
