#pragma once

#include "tonekeys/keystates.h"
#include "tonekeys/pendingedit.h"
#include "tonekeys/syllablestate.h"
#include "tonekeys/tonekeys"

namespace land::tonekeys {

// The Telex syllable engine: watches the key messages of the word being typed, swallows a key
// that changes a letter (a doubling, W, DD, a tone key) and fills the PendingEdit that the hook
// plays back. Letters are TCVN3 codes; it asks the platform only the three KeyStates answers.
class TelexEngine {
public:
    // A key-down message: may null it (message 0) or clear bits 24 and 25 of its lParam.
    void keyDown(TonekeysMsg& m, const KeyStates& keys);
    // A character message: records the current vowel's letter once.
    void character(const TonekeysMsg& m);
    void keyUp();
    // The active window belongs to another thread: a new word, no key in progress.
    void focusReset();

    // Backspace mode deletes backwards and types again instead of moving the caret; Excel mode
    // is its variant without the extra deletion and letter.
    void setModes(bool backspace, bool excel);
    // Set while the caret moves of a replay go out, so their key-downs keep the word.
    bool ownKeys() const { return m_ownKeys; }
    void setOwnKeys(bool on) { m_ownKeys = on; }

    const SyllableState& state() const { return m_state; }
    // The hook's retyping picks the letter that the next typing puts down.
    void setOutputLetter(uint16_t letter) { m_state.outputLetter = letter; }
    PendingEdit& edit() { return m_edit; }
    const PendingEdit& edit() const { return m_edit; }

private:
    void vowelStep(int v, uint16_t k, TonekeysMsg& m, const KeyStates& keys);
    void toneStep(int t, uint16_t k, TonekeysMsg& m, const KeyStates& keys);
    void hornStep(uint16_t k, TonekeysMsg& m, const KeyStates& keys);
    void placeTone(int t, const KeyStates& keys);
    bool placeOnPair(const uint16_t* key, const uint16_t* letter);
    void toneOnVowelBefore(uint16_t vowel, uint16_t last);
    void consonantStep(uint16_t k, TonekeysMsg& m, const KeyStates& keys);
    void wordEnd(uint16_t k, TonekeysMsg& m, const KeyStates& keys);
    void wordReset();
    void abandon();
    void ComposeLetter(int sel, const KeyStates& keys);
    bool IsVowelPairAllowed(uint16_t k) const;
    bool firstVowelInInitial() const;
    bool thirdVowelAllowed() const;
    void composeDiacritic(const KeyStates& keys, bool replacesCapital);
    bool lastVowelIsCapital() const;
    void replaceLastVowel();
    void setEdit(uint8_t left, uint8_t deletions, uint8_t characters, uint8_t right);

    SyllableState m_state;
    PendingEdit m_edit;
    bool m_backspace = false;
    bool m_excel = false;
    bool m_ownKeys = false;
};

} // namespace land::tonekeys
