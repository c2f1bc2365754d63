#include "samples/tcvn3text.h"

#include <gtest/gtest.h>

namespace land::samples {
namespace {

TEST(Tcvn3FromUtf8, TurnsVietnameseIntoTcvn3Bytes)
{
    struct Case {
        const char* utf8;
        std::optional<std::string> tcvn3;
    };
    const Case cases[] = {
        {"", std::string()},
        {"LUC 12.5", std::string("LUC 12.5")},
        {"Nguyễn Văn An", std::string("Nguy\xD4n V\xA8n An")},
        {"Đường Ươm Ơn Ăn Âu Êm Ôm", std::string("\xA7\xAD\xEAng \xA6\xACm \xA5n \xA1n \xA2u \xA3m \xA4m")},
        {"đỗ ý ỵ ầ ừ", std::string("\xAE\xE7 \xFD \xFE \xC7 \xF5")},
        {"UBND xã", std::string("UBND x\xB7")},
        // TCVN3 has no capital for a toned letter, nor any other script.
        {"Ánh", std::nullopt},
        {"Ä", std::nullopt},
        {"€", std::nullopt},
        // Broken UTF-8: a lone continuation byte, a cut sequence.
        {"a\x80", std::nullopt},
        {"\xE1\xBB", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(tcvn3FromUtf8(c.utf8), c.tcvn3);
    }
}

} // namespace
} // namespace land::samples
