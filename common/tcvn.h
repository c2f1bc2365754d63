#pragma once
// TCVN3 (TCVN 5712:1993, VN3) text: one byte a character. Data values, report
// files and typed output stay TCVN3 bytes in std::string; they are converted to
// Unicode only to be shown, and what a user types is converted back to TCVN3.
// The letter case of TCVN3 text is byte-exact and never depends on the locale.

#include <string>
#include <string_view>
#include <vector>

namespace land {

// The Unicode character that shows TCVN3 byte b. ASCII maps to itself; the
// letters of VN3 to their Vietnamese letters; 0xB0-0xB4 to the combining tone
// marks; bytes to which VN3 gives no character to U+F700 + b (a private-use
// character), so that every byte survives a round trip.
char32_t tcvnToUnicode(unsigned char b);

// The TCVN3 byte for a Unicode character, or -1 when TCVN3 has none. VN3 has no
// capitals with tone marks: such a capital gives its small letter, as typing
// with a TCVN3 capital font does.
int unicodeToTcvn(char32_t c);

// Whole texts, UTF-8 on the Unicode side.
std::string tcvnToUtf8(std::string_view tcvn);
// Characters TCVN3 cannot hold become '?', and *exact (when given) is false.
// Input is expected in composed form (NFC); invalid UTF-8 bytes count as '?'.
std::string utf8ToTcvn(std::string_view utf8, bool* exact = nullptr);

// The table of TCVN3 small letters that never pass through the ordinary case
// change: every small letter but u-horn, 66 one-character texts, empty until
// InitTcvnTable fills it.
extern std::vector<std::string> TcvnLowerTable;

// Fills TcvnLowerTable with its 66 letters, replacing earlier contents.
void InitTcvnTable();

// The whole text in upper case (upper = true) or lower case, with TCVN3's seven
// case pairs and the small toned letters kept as they are. Reads TcvnLowerTable:
// call InitTcvnTable first.
std::string ConvertCaseTcvn(std::string_view text, bool upper);

// The first character in upper case and the rest in lower case; a word of fewer
// than two characters in upper case as a whole.
std::string CapitalizeWord(std::string_view word);

// Every blank-separated word capitalised, outer blanks removed, inner runs of
// blanks kept. Only the blank (0x20) separates words.
std::string ProperCaseTcvn(std::string_view text);

}  // namespace land
