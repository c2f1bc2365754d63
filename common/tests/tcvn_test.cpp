#include "common/tcvn.h"

#include <gtest/gtest.h>

#include <set>

namespace land {
namespace {

class TcvnCase : public ::testing::Test {
protected:
    void SetUp() override { InitTcvnTable(); }
};

// The letter case of every single byte, built from the rules of TCVN3 case
// independently of the implementation: the seven pairs, the 66 small letters
// that never change, and the single-byte case change for everything else.
TEST_F(TcvnCase, EveryByteInBothDirections) {
    const std::pair<int, int> pairs[] = {{0xA8, 0xA1}, {0xAE, 0xA7}, {0xAC, 0xA5}, {0xAD, 0xA6},
                                         {0xA9, 0xA2}, {0xAA, 0xA3}, {0xAB, 0xA4}};
    const std::set<int> keep = {0xA8, 0xAE, 0xDC, 0xF2, 0xAC, 0xB9, 0xB6, 0xCA, 0xC7, 0xC8, 0xC9, 0xCB, 0xBE, 0xBB,
                                0xBC, 0xBD, 0xC6, 0xD1, 0xCE, 0xCF, 0xD5, 0xD2, 0xD3, 0xD4, 0xD6, 0xD8, 0xDE, 0xE4,
                                0xE1, 0xE8, 0xE5, 0xE6, 0xE7, 0xE9, 0xED, 0xEA, 0xEB, 0xEC, 0xEE, 0xF4, 0xF1, 0xF8,
                                0xF5, 0xF6, 0xF7, 0xF9, 0xFA, 0xFE, 0xFB, 0xFC, 0xF3, 0xEF, 0xB8, 0xB5, 0xA9, 0xB7,
                                0xD0, 0xCC, 0xAA, 0xD7, 0xDD, 0xE3, 0xDF, 0xAB, 0xE2, 0xFD};
    ASSERT_EQ(keep.size(), 66u);
    ASSERT_EQ(TcvnLowerTable.size(), 66u);
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        int upper = b, lower = b;
        bool paired = false;
        for (const auto& [small, capital] : pairs) {
            if (b == small) upper = capital, lower = small, paired = true;
            if (b == capital) lower = small, upper = capital, paired = true;
        }
        if (!paired && !keep.count(b)) {
            if (b >= 'a' && b <= 'z') upper = b - 0x20;
            if (b >= 0xE0 && b <= 0xFE && b != 0xF7) upper = b - 0x20;
            if (b >= 'A' && b <= 'Z') lower = b + 0x20;
            if (b >= 0xC0 && b <= 0xDE && b != 0xD7) lower = b + 0x20;
        }
        const std::string one(1, static_cast<char>(b));
        EXPECT_EQ(static_cast<unsigned char>(ConvertCaseTcvn(one, true)[0]), upper);
        EXPECT_EQ(static_cast<unsigned char>(ConvertCaseTcvn(one, false)[0]), lower);
    }
}

TEST_F(TcvnCase, ExamplesOfTheCaseRules) {
    struct Case {
        const char* input;
        const char* expected;
    };
    // Bytes: D4 e-circumflex-tilde, A8 a-breve, AE d-stroke, A7 D-stroke, AD u-horn, A6 U-horn,
    // C7 a-circumflex-grave, E7 o-circumflex-tilde, B8 a-acute.
    const Case proper[] = {
        {"", ""},
        {"    ", ""},
        {"  nguy\xD4n   v\xA8n an ", "Nguy\xD4n   V\xA8n An"},
        {"a", "A"},
        {"\xAE", "\xA7"},
        {"\xAD", "\xA6"},
        {"TR\xC7N", "Tr\xC7n"},
        {"\xAE\xE7", "\xA7\xE7"},
        {"\xB8nh", "\xB8nh"},
        {"nguy\xD4n\tv\xA8n", "Nguy\xD4n\tv\xA8n"},
        {"L\xCA VAN  B\xB8", "L\xCA Van  B\xB8"},
    };
    for (const auto& c : proper) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(ProperCaseTcvn(c.input), c.expected);
    }
    EXPECT_EQ(ConvertCaseTcvn("\xFD\xFE", true), "\xFD\xFE");               // toned small letters stay
    EXPECT_EQ(ConvertCaseTcvn("\xA1N", false), "\xA8n");                    // ĂN -> ăn
    EXPECT_EQ(ConvertCaseTcvn("\xA7\xA6\xEANG", false), "\xAE\xAD\xEAng");  // ĐƯờNG -> đường
    EXPECT_EQ(CapitalizeWord("\xAE"), "\xA7");
}

TEST_F(TcvnCase, RoutinesLeaveTheirArgumentAndTableFillsOnce) {
    const std::string text = "tr\xC7n";
    (void)ConvertCaseTcvn(text, true);
    EXPECT_EQ(text, "tr\xC7n");
    InitTcvnTable();
    EXPECT_EQ(TcvnLowerTable.size(), 66u);
}

TEST(TcvnUnicode, EveryByteRoundTrips) {
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        const std::string one(1, static_cast<char>(b));
        bool exact = false;
        EXPECT_EQ(utf8ToTcvn(tcvnToUtf8(one), &exact), one);
        EXPECT_TRUE(exact);
    }
}

TEST(TcvnUnicode, KnownLettersBothWays) {
    struct Case {
        const char* tcvn;
        const char* utf8;
    };
    const Case cases[] = {
        {"Vi\xD6t Nam", "Việt Nam"},
        {"\xA7\xE1i h\xE4\x63", "Đỏi học"},
        {"\xA1\xA2\xA3\xA4\xA5\xA6\xA7", "ĂÂÊÔƠƯĐ"},
        {"\xA8\xA9\xAA\xAB\xAC\xAD\xAE", "ăâêôơưđ"},
        {"\xB5\xB6\xB7\xB8\xB9", "àảãáạ"},
        {"\xFA\xFB\xFC\xFD\xFE", "ỳỷỹýỵ"},
        {"Nguy\xD4n V\xA8n An", "Nguyễn Văn An"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(tcvnToUtf8(c.tcvn), c.utf8);
        EXPECT_EQ(utf8ToTcvn(c.utf8), c.tcvn);
    }
}

TEST(TcvnUnicode, TypedTextTcvnCannotHold) {
    bool exact = true;
    // A capital with a tone folds to the small letter TCVN3 shows it with.
    EXPECT_EQ(utf8ToTcvn("Ấn", &exact), "\xCAn");
    EXPECT_TRUE(exact);
    EXPECT_EQ(utf8ToTcvn("a€b", &exact), "a?b");
    EXPECT_FALSE(exact);
    EXPECT_EQ(utf8ToTcvn(std::string("x\xFFy"), &exact), "x?y");  // invalid UTF-8
    EXPECT_FALSE(exact);
}

// Byte sequences that look like UTF-8 but are not: each gives one '?' and an
// inexact result, never the character it would smuggle in.
TEST(TcvnUnicode, MalformedUtf8IsQuestionMark) {
    const char* const cases[] = {
        "\xE0\x81\xBC",      // '|' spelled in three bytes
        "\xF0\x80\x81\xBC",  // '|' in four
        "\xE0\x9F\xBF",      // U+07FF in three
        "\xED\xA0\x80",      // a UTF-16 surrogate
        "\xF4\x90\x80\x80",  // past U+10FFFF
    };
    for (const char* bytes : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(bytes)));
        bool exact = true;
        EXPECT_EQ(utf8ToTcvn(std::string("a") + bytes + "b", &exact), "a?b");
        EXPECT_FALSE(exact);
    }
    // The shortest form of a three-byte letter still decodes.
    EXPECT_EQ(utf8ToTcvn("\xE1\xBB\x87"), "\xD6");  // ệ
}

}  // namespace
}  // namespace land
