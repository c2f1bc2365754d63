// The Telex engine driven as a user drives it: keys typed into a scripted edit control through
// the hook's per-message procedure, in normal mode.
#include <gtest/gtest.h>

#include <string>

#include "tonekeys/port/scriptedwindows.h"
#include "tonekeys/telexhook.h"

using namespace land::tonekeys;

namespace {

// One hook and one window system with a focused edit control.
struct Desk {
    TelexHook hook;
    ScriptedWindows windows{[this](TonekeysMsg& m) { hook.TelexProc(windows, m); }};
    Hwnd edit = 0;

    Desk()
    {
        edit = windows.createWindow("Untitled - Notepad", 7);
        windows.activate(edit);
    }
    std::string type(const std::string& keys)
    {
        windows.type(keys);
        return windows.text(edit);
    }
};

std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

struct TextCase {
    const char* keys;
    const char* text; // TCVN3 bytes in the edit control
};

void expectTexts(const TextCase* cases, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(cases[i].keys);
        Desk desk;
        EXPECT_EQ(hex(desk.type(cases[i].keys)), hex(cases[i].text));
        EXPECT_FALSE(desk.windows.runaway());
        EXPECT_FALSE(desk.hook.engine().edit().hasMoves()) << "edit left pending";
    }
}

} // namespace

// The edit each example's last key asks for, caught before the hook plays it back, and the
// text once it has been played.
TEST(TonekeysEngine, EditOfTheLastKey)
{
    struct Case {
        const char* keys;
        uint8_t left, deletions;
        uint16_t letter;
        uint8_t characters, right;
        const char* text;
    };
    // clang-format off
    const Case cases[] = {
        {"MANS", 2, 1, 0xB8, 1, 1, "m\xB8n"},
        {"MUAS", 2, 1, 0xF3, 1, 1, "m\xF3" "a"},
        {"HOAS", 1, 1, 0xB8, 1, 0, "ho\xB8"},
        {"QUAS", 1, 1, 0xB8, 1, 0, "qu\xB8"},
        {"GIAS", 1, 1, 0xB8, 1, 0, "gi\xB8"},
        {"NGUW", 1, 1, 0xAD, 1, 0, "ng\xAD"},
        {"NGUWOW", 1, 1, 0xAC, 1, 0, "ng\xAD\xAC"},
        {"NGUWOWIF", 2, 1, 0xEA, 1, 1, "ng\xAD\xEAi"},
        {"NGUOWIF", 2, 1, 0xEA, 1, 1, "ngu\xEAi"},
        {"AA", 1, 1, 0xA9, 1, 0, "\xA9"},
        {"OOO", 1, 1, 'o', 2, 0, "oo"},
        {"DD", 1, 1, 0xAE, 1, 0, "\xAE"},
        {"TOANS", 2, 1, 0xB8, 1, 1, "to\xB8n"},
        {"MAIS", 2, 1, 0xB8, 1, 1, "m\xB8i"},
        {"MASZ", 1, 1, 'a', 1, 0, "ma"},
        // keys that pass unchanged: nothing to edit
        {"AAA", 0, 0, 0, 0, 0, "\xA9" "a"},
        {"DDD", 0, 0, 0, 0, 0, "\xAE" "d"},
        {"UIW", 0, 0, 0, 0, 0, "uiw"},
        {"AYW", 0, 0, 0, 0, 0, "ayw"},
        {"EW", 0, 0, 0, 0, 0, "ew"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Desk desk;
        const std::string keys = c.keys;
        desk.windows.type(keys.substr(0, keys.size() - 1));
        desk.windows.keyDown(static_cast<uint8_t>(keys.back()));
        const PendingEdit& edit = desk.hook.engine().edit();
        EXPECT_EQ(edit.leftMoves, c.left);
        EXPECT_EQ(edit.deletions, c.deletions);
        EXPECT_EQ(edit.characters, c.characters);
        EXPECT_EQ(edit.rightMoves, c.right);
        if (c.characters) {
            EXPECT_EQ(desk.hook.engine().state().outputLetter, c.letter);
        }
        desk.windows.keyUp(static_cast<uint8_t>(keys.back()));
        desk.windows.settle();
        EXPECT_EQ(hex(desk.windows.text(desk.edit)), hex(c.text));
    }
}

// Every tone on every vowel, the vowel typed plainly or made by a doubling or W.
TEST(TonekeysEngine, TonesOnSingleVowels)
{
    struct Case {
        const char* vowel;
        const char* toned; // grave, acute, hook, tilde, dot below
    };
    // clang-format off
    const Case cases[] = {
        {"A", "\xB5\xB8\xB6\xB7\xB9"},  {"AA", "\xC7\xCA\xC8\xC9\xCB"}, {"AW", "\xBB\xBE\xBC\xBD\xC6"},
        {"E", "\xCC\xD0\xCE\xCF\xD1"},  {"EE", "\xD2\xD5\xD3\xD4\xD6"}, {"I", "\xD7\xDD\xD8\xDC\xDE"},
        {"O", "\xDF\xE3\xE1\xE2\xE4"},  {"OO", "\xE5\xE8\xE6\xE7\xE9"}, {"OW", "\xEA\xED\xEB\xEC\xEE"},
        {"U", "\xEF\xF3\xF1\xF2\xF4"},  {"UW", "\xF5\xF8\xF6\xF7\xF9"}, {"Y", "\xFA\xFD\xFB\xFC\xFE"},
    };
    // clang-format on
    const char toneKeys[] = "FSRXJ";
    for (const Case& c : cases) {
        for (int t = 0; t < 5; ++t) {
            const std::string keys = std::string("B") + c.vowel + toneKeys[t];
            SCOPED_TRACE(keys);
            Desk desk;
            EXPECT_EQ(hex(desk.type(keys)), hex(std::string("b") + c.toned[t]));
        }
    }
}

TEST(TonekeysEngine, TonesOnVowelPairsAndTriples)
{
    // clang-format off
    const TextCase cases[] = {
        {"MAIS", "m\xB8i"},        {"SAOS", "s\xB8o"},           {"SAUS", "s\xB8u"},
        {"MAYS", "m\xB8y"},        {"DAAUS", "d\xCAu"},          {"MAAYS", "m\xCAy"},
        {"KEOS", "k\xD0o"},        {"HOAS", "ho\xB8"},           {"HOAWS", "ho\xBE"},
        {"KHOER", "kho\xCE"},      {"HOIR", "h\xE1i"},           {"TOOIS", "t\xE8i"},
        {"TOWIS", "t\xEDi"},       {"CUWAR", "c\xF6" "a"},       {"GUWIR", "g\xF6i"},
        {"CUWUS", "c\xF8u"},       {"THUOWR", "thu\xEB"},        {"YEES", "y\xD5"},
        {"NEEUS", "n\xD5u"},       {"MIAS", "m\xDD" "a"},        {"MUAS", "m\xF3" "a"},
        {"QUAS", "qu\xB8"},        {"GIAS", "gi\xB8"},           {"THUYS", "thu\xFD"},
        {"TUIS", "t\xF3i"},        {"THUEES", "thu\xD5"},        {"KHOAIS", "kho\xB8i"},
        {"CHUOOIS", "chu\xE8i"},   {"KHUYUR", "khu\xFBu"},       {"KHUYEES", "khuy\xD5"},
        {"GIUWOWF", "gi\xAD\xEA"}, {"NGUWOWIF", "ng\xAD\xEAi"},
        // with a final consonant the tone goes on the last vowel
        {"MUOONS", "mu\xE8n"},     {"DDUWOWCJ", "\xAE\xAD\xEE" "c"}, {"TOANS", "to\xB8n"},
    };
    // clang-format on
    expectTexts(cases, std::size(cases));
}

TEST(TonekeysEngine, DiacriticsZCapitalsAndAbandonedSequences)
{
    // clang-format off
    const TextCase cases[] = {
        {"AA", "\xA9"}, {"EE", "\xAA"}, {"OO", "\xAB"}, {"AW", "\xA8"}, {"OW", "\xAC"}, {"UW", "\xAD"},
        {"DD", "\xAE"}, {"^AA^", "\xA2"}, {"^EE^", "\xA3"}, {"^OO^", "\xA4"}, {"^AW^", "\xA1"},
        {"^OW^", "\xA5"}, {"^UW^", "\xA6"}, {"^DD^", "\xA7"},
        // the letter made follows Shift and CapsLock at the second key
        {"#AA#", "\xA2"}, {"#^AA^#", "\xA9"}, {"D^D^", "\xA7"}, {"#^D^D#", "\xA7"},
        // a toned capital comes out as the small toned letter
        {"^A^S", "\xB8"}, {"^AS^", "\xB8"}, {"#VIEEJT#", "VI\xD6T"},
        // Z types the plain vowel again
        {"MASZ", "ma"}, {"MAFZ", "ma"}, {"MUAFZ", "mua"}, {"MAZ", "ma"},
        // Shift pressed between the two A clears the candidate
        {"A|A", "aa"}, {"A^A^", "aA"}, {"^A^^A^", "AA"},
        // abandoned: a third A, a W that cannot apply, a fourth vowel, a vowel after a final
        {"AAA", "\xA9" "a"}, {"OOO", "oo"}, {"DDD", "\xAE" "d"}, {"UIW", "uiw"}, {"AYW", "ayw"},
        {"EW", "ew"}, {"OAIES", "oaies"}, {"MANAS", "manas"}, {"QAS", "qas"}, {"BAB", "bab"},
        // after an abandon the tone keys wait for a new vowel
        {"BABAS", "bab\xB8"},
    };
    // clang-format on
    expectTexts(cases, std::size(cases));
}

TEST(TonekeysEngine, WholeWordsAndWordEnds)
{
    // clang-format off
    const TextCase cases[] = {
        {"^V^IEEJT ^N^AM", "Vi\xD6t Nam"},
        {"TIEENGS ^V^IEEJT", "ti\xD5ng Vi\xD6t"},
        {"DDUWOWNGF", "\xAE\xAD\xEAng"},
        {"NGHIEEMJ THUS", "nghi\xD6m th\xF3"},
        {"GIAAYS CHUWNGS NHAANJ", "gi\xCAy ch\xF8ng nh\xCBn"},
        {"^C^OONGJ HOAF", "C\xE9ng ho\xB5"},
        // a space, an arrow or a backspace ends the word: S is then a letter of its own
        {"MA S", "ma s"}, {"MA>S", "mas"}, {"MAA\bS", "ms"},
        // Shift and CapsLock keep the word
        {"MA|S", "m\xB8"}, {"MA##S", "m\xB8"},
    };
    // clang-format on
    expectTexts(cases, std::size(cases));
}

// A capital typed with Shift on the first key stays a capital in the letter made from it.
TEST(TonekeysEngine, CapitalOnTheFirstKeyStaysCapital)
{
    // clang-format off
    const TextCase cases[] = {
        {"^A^AN", "\xA2n"},          {"^D^D", "\xA7"},               {"^O^ONG", "\xA4ng"},
        {"^E^EM", "\xA3m"},          {"^A^W", "\xA1"},               {"^O^W", "\xA5"},
        {"^U^WOWCS", "\xA6\xED" "c"}, {"^D^DUWOWCJ", "\xA7\xAD\xEE" "c"},
        {"^T^OOI", "T\xABi"},         {"^N^GUWOWIF", "Ng\xAD\xEAi"},
        // CapsLock on: a capital first letter keeps its case whatever Shift does on the second
        {"#D^D^#", "\xA7"}, {"#AA#", "\xA2"},
        // OOO undoes the ô into two O of its case
        {"^O^OO", "OO"},
    };
    // clang-format on
    expectTexts(cases, std::size(cases));
}

// After qu and gi the u or i belongs to the initial: the tone and W act on the two vowels after
// it as on a syllable of two vowels.
TEST(TonekeysEngine, QuAndGiTakeTheirVowelIntoTheInitial)
{
    // clang-format off
    const TextCase cases[] = {
        // tone typed before the final consonant
        {"GIUOOJC", "giu\xE9" "c"}, {"QUOAFNG", "quo\xB5ng"}, {"QUOAJNG", "quo\xB9ng"},
        {"QUOAWNGR", "quo\xBCng"}, {"GIUOONGS", "giu\xE8ng"},
        // W on the third vowel
        {"GIOAWNG", "gio\xA8ng"}, {"QUOAW", "quo\xA8"}, {"QUOAWS", "quo\xBE"},
        // where the two rules agree
        {"QUAIS", "qu\xB8i"}, {"QUAAYJ", "qu\xCBy"}, {"QUYEERN", "quy\xD3n"}, {"GIUWAX", "gi\xF7" "a"},
        {"GIEOF", "gi\xCCo"}, {"GIUWOWF", "gi\xAD\xEA"}, {"QUYEETS", "quy\xD5t"},
    };
    // clang-format on
    expectTexts(cases, std::size(cases));
}

// Where the steps as written put a letter on the wrong vowel, the engine keeps the sound one.
TEST(TonekeysEngine, DoublingNeverReachesAnotherVowel)
{
    // clang-format off
    const TextCase cases[] = {
        // the doubled vowel is no longer the last one: no maư, oă, eư
        {"MAYA", "maya"}, {"OIO", "oio"}, {"EYE", "eye"},
        // nor one of an abandoned syllable: no eê, aâ
        {"EAE", "eae"}, {"AEA", "aea"},
        // OOO gives two plain o, and a tone then puts no ô back
        {"OOOS", "\xE3o"},
    };
    // clang-format on
    expectTexts(cases, std::size(cases));
}

// The replay's own right-move and delete key-downs carry bits 24 and 25: while its caret moves
// are out they keep the word (the bits are cleared); a user's arrow key ends it.
TEST(TonekeysEngine, OwnKeyDownsKeepTheWord)
{
    Desk desk;
    desk.windows.type("MAS");
    TonekeysMsg own{desk.edit, WM_KEYDOWN, VK_RIGHT, 0x034D0001, 0, 0, 0};
    desk.windows.postInput(own);
    desk.windows.pump();
    EXPECT_EQ(desk.windows.received(desk.edit).back().lParam, 0x004D0001u);
    EXPECT_EQ(desk.type("F"), "m\xB5");

    desk.windows.type(">");
    EXPECT_EQ(desk.type("F"),
              "m\xB5"
              "f");
}
