#pragma once

#include <cstdint>

// The constant tables of the Telex engine. Letters above 0x7F are TCVN3 codes.
namespace land::tonekeys::telex {

// Grave, acute, hook, tilde, dot below, no tone, horn or breve.
inline constexpr uint16_t ToneMarkKeys[7] = {'F', 'S', 'R', 'X', 'J', 'Z', 'W'};
// Vowel index 0 to 5; a vowel's diacritic index is its vowel index + 1.
inline constexpr uint16_t VowelKeys[6] = {'E', 'O', 'A', 'U', 'I', 'Y'};
// (small, capital) by diacritic index: đ, ê, ô, â, ơ, ă, ư.
inline constexpr uint16_t DiacriticLetters[7][2] = {
    {0xAE, 0xA7}, {0xAA, 0xA3}, {0xAB, 0xA4}, {0xA9, 0xA2}, {0xAC, 0xA5}, {0xA8, 0xA1}, {0xAD, 0xA6},
};
// The rows of ToneTable, a capital beside its small letter.
inline constexpr uint16_t PlainVowels[24] = {
    'A', 'a', 0xA2, 0xA9, 0xA1, 0xA8, 'E', 'e', 0xA3, 0xAA, 'I', 'i',
    'O', 'o', 0xA4, 0xAB, 0xA5, 0xAC, 'U', 'u', 0xA6, 0xAD, 'Y', 'y',
};
// Toned letters by PlainVowels entry / 2 and tone (grave, acute, hook, tilde, dot below).
// TCVN3 has toned small letters only, so a toned capital comes out small.
inline constexpr uint16_t ToneTable[12][5] = {
    {0xB5, 0xB8, 0xB6, 0xB7, 0xB9}, // a
    {0xC7, 0xCA, 0xC8, 0xC9, 0xCB}, // â
    {0xBB, 0xBE, 0xBC, 0xBD, 0xC6}, // ă
    {0xCC, 0xD0, 0xCE, 0xCF, 0xD1}, // e
    {0xD2, 0xD5, 0xD3, 0xD4, 0xD6}, // ê
    {0xD7, 0xDD, 0xD8, 0xDC, 0xDE}, // i
    {0xDF, 0xE3, 0xE1, 0xE2, 0xE4}, // o
    {0xE5, 0xE8, 0xE6, 0xE7, 0xE9}, // ô
    {0xEA, 0xED, 0xEB, 0xEC, 0xEE}, // ơ
    {0xEF, 0xF3, 0xF1, 0xF2, 0xF4}, // u
    {0xF5, 0xF8, 0xF6, 0xF7, 0xF9}, // ư
    {0xFA, 0xFD, 0xFB, 0xFC, 0xFE}, // y
};
// Letters a doubling or a W may make on the third vowel.
inline constexpr uint16_t ThirdVowels[16] = {
    'A', 'a', 0xA3, 0xAA, 'I', 'i', 'O', 'o', 0xA4, 0xAB, 'U', 'u', 0xA5, 0xAC, 'Y', 'y',
};
inline constexpr uint16_t InitialFirstLetters[6] = {'C', 'G', 'K', 'N', 'P', 'T'};
inline constexpr uint16_t InitialSecondLetters[3] = {'H', 'G', 'R'};
inline constexpr uint16_t FinalConsonants[5] = {'C', 'M', 'N', 'P', 'T'};
inline constexpr uint16_t DiacriticVowels[12] = {
    0xA2, 0xA9, 0xA4, 0xAB, 0xA3, 0xAA, 0xA5, 0xAC, 0xA1, 0xA8, 0xA6, 0xAD,
};
// Allowed (first vowel key, second vowel key) pairs; ÂU and âU stand twice.
inline constexpr uint16_t VowelPairs[35][2] = {
    {'A', 'I'},   {'A', 'O'},   {'A', 'U'},  {'A', 'Y'},  {0xA2, 'U'}, {0xA9, 'U'}, {0xA2, 'Y'},
    {0xA9, 'Y'},  {'E', 'O'},   {0xA2, 'U'}, {0xA9, 'U'}, {'O', 'A'},  {'O', 0xA1}, {'O', 0xA8},
    {'O', 'E'},   {'O', 'I'},   {0xA4, 'I'}, {0xAB, 'I'}, {0xA5, 'I'}, {0xAC, 'I'}, {0xA6, 'A'},
    {0xAD, 'A'},  {0xA6, 'I'},  {0xAD, 'I'}, {0xA6, 'O'}, {0xAD, 'O'}, {0xA6, 'U'}, {0xAD, 'U'},
    {0xA6, 0xA5}, {0xAD, 0xAC}, {'Y', 'E'},  {'Y', 0xA3}, {'Y', 0xAA}, {0xAA, 'U'}, {0xA3, 'U'},
};

// 1-based position of the letter among the first n entries of the table, 0 when absent;
// letters are compared by their low byte.
constexpr int FindCharIndex(uint16_t letter, int n, const uint16_t* table)
{
    for (int i = 0; i < n; ++i) {
        if ((table[i] & 0xFF) == (letter & 0xFF))
            return i + 1;
    }
    return 0;
}

} // namespace land::tonekeys::telex
