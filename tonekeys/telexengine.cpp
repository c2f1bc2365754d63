#include "tonekeys/telexengine.h"

#include <initializer_list>

#include "tonekeys/port/win32port.h"
#include "tonekeys/telextables.h"

namespace land::tonekeys {

using namespace telex;

namespace {

constexpr uint32_t OwnKeyBits = 0x03000000; // bits 24 and 25 of the hook's own key-downs

bool isMark(uint16_t candidate)
{
    return candidate == SyllableState::MarkBreve || candidate == SyllableState::MarkDone;
}

bool isAny(uint16_t letter, std::initializer_list<uint16_t> letters)
{
    for (uint16_t l : letters) {
        if (letter == l)
            return true;
    }
    return false;
}

// An ASCII capital or one of the TCVN3 capitals Ă to Đ.
bool isCapital(uint16_t letter)
{
    return (letter >= 'A' && letter <= 'Z') || (letter >= 0xA1 && letter <= 0xA7);
}

// What an application can receive for a vowel: an ASCII letter or a letter above ASCII (TCVN3).
// Control characters (the backspace of a replay or of the user, Enter), digits and punctuation
// are none.
bool isLetter(uint16_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80;
}

} // namespace

void TelexEngine::setModes(bool backspace, bool excel)
{
    m_backspace = backspace;
    m_excel = excel;
}

void TelexEngine::setEdit(uint8_t left, uint8_t deletions, uint8_t characters, uint8_t right)
{
    m_edit.leftMoves = left;
    m_edit.deletions = deletions;
    m_edit.characters = characters;
    m_edit.rightMoves = right;
}

void TelexEngine::keyDown(TonekeysMsg& m, const KeyStates& keys)
{
    const auto k = static_cast<uint16_t>(m.wParam);
    if (m_state.currentVowelKey != 0) {
        if (int t = FindCharIndex(k, 7, ToneMarkKeys)) {
            toneStep(t - 1, k, m, keys);
            return;
        }
    }
    if (int v = FindCharIndex(k, 6, VowelKeys)) {
        vowelStep(v - 1, k, m, keys);
        return;
    }
    consonantStep(k, m, keys);
}

void TelexEngine::character(const TonekeysMsg& m)
{
    SyllableState& s = m_state;
    const auto c = static_cast<uint16_t>(m.wParam);
    // A backspace's character also comes through here (in backspace mode the replay's own
    // deletions make them); taken as the letter, it would be typed again by the next tone.
    if (s.currentVowelKey != 0 && s.vowelCount > 0 && !s.letterRecorded && isLetter(c)) {
        s.vowelLetters[s.vowelCount - 1] = c;
        s.letterRecorded = true;
    }
    m_edit.keyInProgress = false;
}

void TelexEngine::keyUp()
{
    m_edit.keyInProgress = false;
}

void TelexEngine::focusReset()
{
    SyllableState& s = m_state;
    s.initialCount = s.vowelCount = s.finalCount = 0;
    m_ownKeys = false;
    s.currentVowelKey = 0;
    s.lettersTyped = s.lettersToLastVowel = 0;
    s.doublingCandidate = 0;
    s.outputLetter = 0;
    // An edit still waiting belongs to the window left behind: played into the new one it
    // would move, delete and type in text the user did not touch.
    m_edit = PendingEdit{};
}

// The text stays as typed; the stored letters, letters typed, the doubling candidate and the
// diacritic index stay too.
void TelexEngine::abandon()
{
    m_state.initialCount = m_state.vowelCount = m_state.finalCount = 0;
    m_state.currentVowelKey = 0;
    m_edit.keyInProgress = false;
    m_ownKeys = false;
}

void TelexEngine::wordReset()
{
    SyllableState& s = m_state;
    const uint8_t diacriticIndex = s.diacriticIndex;
    const uint16_t outputLetter = s.outputLetter;
    s = SyllableState{};
    s.diacriticIndex = diacriticIndex;
    s.outputLetter = outputLetter;
    m_edit.keyInProgress = false;
    m_edit.triggerKey = 0;
}

void TelexEngine::ComposeLetter(int sel, const KeyStates& keys)
{
    SyllableState& s = m_state;
    if (sel < 5) {
        for (int i = 0; i < 24; ++i) {
            if (PlainVowels[i] == s.outputLetter) {
                s.outputLetter = ToneTable[i / 2][sel];
                break;
            }
        }
        return;
    }
    const bool capital = keys.capsLockOn() != keys.shiftDown();
    if (s.diacriticIndex < 7)
        s.outputLetter = DiacriticLetters[s.diacriticIndex][capital ? 1 : 0];
}

bool TelexEngine::IsVowelPairAllowed(uint16_t k) const
{
    if (isAny(m_state.vowelLetters[0], {'I', 'i', 'U', 'u'}))
        return true;
    for (const auto& pair : VowelPairs) {
        if (pair[0] == m_state.vowelKeys[0] && pair[1] == k)
            return true;
    }
    return false;
}

// After qu and gi the u or i is part of the initial consonant, not a vowel of the syllable.
bool TelexEngine::firstVowelInInitial() const
{
    const SyllableState& s = m_state;
    return (s.initials[0] == 'Q' && s.vowelKeys[0] == 'U') || (s.initials[0] == 'G' && s.vowelKeys[0] == 'I');
}

// A letter made on the third vowel stands only after a first vowel I, O, U or Y; after qu and
// gi the third vowel is the second of the syllable's two, where any letter made stands (quoă,
// gioăng).
bool TelexEngine::thirdVowelAllowed() const
{
    if (firstVowelInInitial())
        return true;
    return isAny(m_state.vowelKeys[0], {'I', 'O', 'U', 'Y'}) &&
           FindCharIndex(m_state.outputLetter, 16, ThirdVowels) != 0;
}

// ComposeLetter's â, ê, ô, ơ, ă, ư or đ, a capital also when the letter it replaces was one: a
// sentence capital is typed with Shift on the first key (Shift+A, A gives Â).
void TelexEngine::composeDiacritic(const KeyStates& keys, bool replacesCapital)
{
    ComposeLetter(5, keys);
    if (replacesCapital && m_state.diacriticIndex < 7)
        m_state.outputLetter = DiacriticLetters[m_state.diacriticIndex][1];
}

bool TelexEngine::lastVowelIsCapital() const
{
    return isCapital(m_state.vowelLetters[m_state.vowelCount - 1]);
}

void TelexEngine::replaceLastVowel()
{
    SyllableState& s = m_state;
    s.vowelKeys[s.vowelCount - 1] = s.outputLetter;
    s.vowelLetters[s.vowelCount - 1] = s.outputLetter;
}

void TelexEngine::vowelStep(int v, uint16_t k, TonekeysMsg& m, const KeyStates& keys)
{
    SyllableState& s = m_state;
    m_edit.keyInProgress = true;
    if (s.finalCount > 0) {
        abandon();
        return;
    }
    if (s.vowelCount > 0 && !isAny(k, {'A', 'E', 'O'}) && k == s.vowelKeys[s.vowelCount - 1]) {
        abandon(); // a repeated U, I or Y starts nothing
        return;
    }
    s.letterRecorded = false;
    s.currentVowelKey = k;

    // A doubling acts on the syllable's last vowel only. Two guards go beyond the bare Telex
    // steps on purpose: a doubling needs a vowel in the syllable (the candidate outlives an
    // abandon: EAE would make an ê with no vowel to replace), and an I or Y clears the
    // candidate (below; MAYA would turn the Y into ư).
    if (s.doublingCandidate != 0 && v <= 2 && k == s.doublingCandidate && s.vowelCount > 0) {
        m_edit.swallow = true;
        m_edit.triggerKey = k;
        m.message = WM_NULL;
        composeDiacritic(keys, lastVowelIsCapital());
        replaceLastVowel();
        if (s.vowelCount == 3 && !thirdVowelAllowed())
            return;
        setEdit(1, 1, 1, 0);
        s.doublingCandidate = SyllableState::MarkDone;
        return;
    }

    if (s.vowelCount < 3)
        s.vowelKeys[s.vowelCount] = k;
    switch (s.vowelCount) {
    case 0:
        if (s.initials[0] == 'Q' && k != 'U') {
            abandon();
            return;
        }
        break;
    case 1:
        if (!IsVowelPairAllowed(k)) {
            const uint16_t first = s.vowelKeys[0];
            if (k != 'O' || (first != 0xA4 && first != 0xAB)) {
                abandon();
                return;
            }
            // O after an ô made by OO: the ô becomes two o again.
            m.message = WM_NULL;
            m_edit.swallow = true;
            s.outputLetter = first == 0xA4 ? 'O' : 'o';
            s.vowelKeys[0] = s.vowelKeys[1] = s.outputLetter;
            s.vowelLetters[0] = s.vowelLetters[1] = s.outputLetter;
            setEdit(1, 1, 2, 0);
        }
        break;
    case 2:
        if (isMark(s.doublingCandidate) && k == s.vowelKeys[1]) {
            abandon();
            return;
        }
        break;
    default:
        abandon(); // at most three vowels
        return;
    }

    if (!isMark(s.doublingCandidate))
        s.doublingCandidate = v <= 3 ? k : 0; // I and Y clear it: see the doubling above
    ++s.vowelCount;
    ++s.lettersTyped;
    s.lettersToLastVowel = s.lettersTyped;
    s.diacriticIndex = static_cast<uint8_t>(v + 1);
}

void TelexEngine::toneStep(int t, uint16_t k, TonekeysMsg& m, const KeyStates& keys)
{
    m_edit.keyInProgress = true;
    if (t == 6) {
        hornStep(k, m, keys);
        return;
    }
    SyllableState& s = m_state;
    m.message = WM_NULL;
    m_edit.triggerKey = k;
    const auto n = static_cast<uint8_t>(s.lettersTyped - s.lettersToLastVowel);
    setEdit(static_cast<uint8_t>(n + 1), 1, 1, n);
    m_edit.once = false;
    if (m_backspace && n + 1 > 1) {
        m_edit.retypeCount = s.finalCount;
        m_edit.deletions = static_cast<uint8_t>(m_excel ? n + 1 : n + 2);
        m_edit.once = true;
    }
    s.outputLetter = s.vowelLetters[s.vowelCount - 1];
    if (t < 5)
        ComposeLetter(t, keys); // Z types the plain vowel, which removes a tone
    placeTone(t, keys);
}

// With two or three vowels and no final consonant the tone may belong on an earlier vowel.
void TelexEngine::placeTone(int t, const KeyStates& keys)
{
    SyllableState& s = m_state;
    if ((s.vowelCount != 2 && s.vowelCount != 3) || s.finalCount != 0)
        return;
    const uint16_t* key = s.vowelKeys;
    const uint16_t* letter = s.vowelLetters;
    if (s.vowelCount == 2) {
        if (firstVowelInInitial() || !placeOnPair(key, letter))
            return;
    } else if (firstVowelInInitial()) {
        // qu and gi take the first vowel: the other two are placed as a pair (giuộc, quoàng).
        if (!placeOnPair(key + 1, letter + 1))
            return;
    } else {
        if (key[0] == 'U' && key[1] == 'Y' && isAny(key[2], {0xA3, 0xAA}))
            return;
        toneOnVowelBefore(letter[1], letter[2]);
    }
    if (t < 5)
        ComposeLetter(t, keys);
}

// The tone of two vowels that end the syllable: on the second after u or ư before ê or ơ, in
// oe, oa and uy, and on a second vowel with a diacritic; on the first otherwise. False when it
// stays where the tone step put it, on the second.
bool TelexEngine::placeOnPair(const uint16_t* key, const uint16_t* letter)
{
    if (isAny(key[0], {'U', 0xAD, 0xA6}) && isAny(key[1], {0xA3, 0xAA, 0xAC, 0xA5}))
        return false;
    const bool secondTakesIt = (isAny(letter[0], {'o', 'O'}) && isAny(letter[1], {'e', 'E', 'a', 'A'})) ||
                               (isAny(letter[0], {'u', 'U'}) && isAny(letter[1], {'y', 'Y'})) ||
                               FindCharIndex(letter[1], 12, DiacriticVowels) != 0;
    if (secondTakesIt)
        m_state.outputLetter = letter[1];
    else
        toneOnVowelBefore(letter[0], letter[1]);
    return true;
}

// The tone goes on the vowel before the last: one caret move more each way, or in backspace
// mode one deletion more and the last vowel typed again after it.
void TelexEngine::toneOnVowelBefore(uint16_t vowel, uint16_t last)
{
    ++m_edit.leftMoves;
    ++m_edit.rightMoves;
    m_state.outputLetter = vowel;
    if (m_backspace) {
        m_edit.extraLetter = last;
        ++m_edit.deletions;
    }
}

// W after O, A or U makes ơ, ă or ư of the last vowel.
void TelexEngine::hornStep(uint16_t k, TonekeysMsg& m, const KeyStates& keys)
{
    SyllableState& s = m_state;
    if (s.doublingCandidate == 0 || isAny(s.diacriticIndex, {0, 1, 5, 6})) {
        consonantStep(k, m, keys); // W is no final consonant: this abandons
        return;
    }
    if (s.doublingCandidate == SyllableState::MarkDone || (s.initials[0] == 'Q' && s.doublingCandidate == 'U')) {
        abandon();
        return;
    }
    s.diacriticIndex = static_cast<uint8_t>(s.diacriticIndex + 2);
    s.doublingCandidate = s.diacriticIndex == 4 ? SyllableState::MarkDone : SyllableState::MarkBreve;
    m.message = WM_NULL;
    composeDiacritic(keys, lastVowelIsCapital());
    replaceLastVowel();
    if (s.vowelCount == 3 && !thirdVowelAllowed()) {
        m_edit.swallow = true;
        return;
    }
    m_edit.triggerKey = k;
    --s.lettersTyped;
    --s.lettersToLastVowel;
    setEdit(1, 1, 1, 0);
    s.diacriticIndex = 0;
}

void TelexEngine::consonantStep(uint16_t k, TonekeysMsg& m, const KeyStates& keys)
{
    SyllableState& s = m_state;
    s.doublingCandidate = 0;
    const uint32_t scanCode = (m.lParam >> 16) & 0xFF;
    if (scanCode > 53 || k < 'A' || k > 'Z') {
        wordEnd(k, m, keys);
        return;
    }
    m_edit.keyInProgress = true;

    if (s.currentVowelKey != 0) {
        if (s.finalCount == 0 && FindCharIndex(k, 5, FinalConsonants)) {
            s.finals[0] = k;
        } else if (s.finalCount == 1 && (k == 'H' || k == 'G')) {
            s.finals[1] = k;
        } else {
            abandon();
            return;
        }
        ++s.finalCount;
        ++s.lettersTyped;
        return;
    }

    s.outputLetter = 0;
    switch (s.initialCount) {
    case 0:
        // The application types it as the keys stand now; DD keeps a capital D.
        s.firstInitialCapital = keys.capsLockOn() != keys.shiftDown();
        break;
    case 1:
        if (k == 'D' && s.initials[0] == 'D') {
            m.message = WM_NULL;
            m_edit.swallow = true;
            m_edit.triggerKey = k;
            s.diacriticIndex = 0;
            composeDiacritic(keys, s.firstInitialCapital);
            s.initials[0] = s.outputLetter;
            setEdit(1, 1, 1, 0);
            return;
        }
        if (FindCharIndex(k, 3, InitialSecondLetters) && FindCharIndex(s.initials[0], 6, InitialFirstLetters))
            break;
        abandon();
        return;
    case 2:
        if (k == 'H' && s.initials[0] == 'N' && s.initials[1] == 'G')
            break;
        abandon();
        return;
    default: abandon(); return;
    }
    s.initials[s.initialCount] = k;
    ++s.initialCount;
    ++s.lettersTyped;
}

void TelexEngine::wordEnd(uint16_t k, TonekeysMsg& m, const KeyStates& keys)
{
    if (keys.arrowDown())
        m_ownKeys = false;
    if (m_ownKeys) {
        if ((m.lParam & OwnKeyBits) == OwnKeyBits) {
            m.lParam &= ~OwnKeyBits;
            return;
        }
        m_ownKeys = false;
    }
    if (k == VK_SHIFT || k == VK_CAPITAL)
        return;
    wordReset();
}

} // namespace land::tonekeys
