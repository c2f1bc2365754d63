// The value rules of the batches and the bytes of the overlap report.

#include <gtest/gtest.h>

#include "common/testing/file_bytes.h"
#include "common/testing/temp_dir.h"
#include "tools/shell/batch.h"

namespace land::tools {
namespace {

TEST(ReadTolerance, ReadsTheNumberTheTextBeginsWith) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"0.1", 0.1}, {"0,5", 0}, {" 2 . 5 m2", 2.5}, {"abc", 0},  {"", 0},        {"1.5e1", 15},
        {"-3", -3},   {"7x", 7},  {"1 5", 15},        {"- 3", -3}, {"1 e 2", 100},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(readTolerance(c.text), c.value) << c.text;
}

// The area column rounds on the exact value of the double: 1.474999999999998
// lies below the half, 0.125 exactly on it (a half goes away from zero).
TEST(OverlapReport, AreasRoundOnTheExactValue) {
    land::testing::TempDir dir;
    const struct {
        double area;
        const char* text;
    } cases[] = {{1.474999999999998, "1.47"}, {1.115, "1.11"}, {2.675, "2.67"}, {0.125, "0.13"}, {0.375, "0.38"},
                 {1234567.005, "1234567.00"}, {0, "0.00"}};
    auto report = OverlapReport::create(dir.path().string(), false);
    ASSERT_TRUE(report.ok()) << report.error();
    std::string expected;
    for (const auto& c : cases) {
        ASSERT_TRUE(report->writeLine(1, "1", "1", 2, "1", "2", c.area).ok());
        expected += std::string("\r\n 1\t1\t1\t 2\t1\t2\t") + c.text;
    }
    ASSERT_TRUE(report->finish(Status::success()).ok());
    const std::string bytes = land::testing::fileBytes(dir.path() / kOverlapReportName);
    EXPECT_EQ(bytes.substr(bytes.find("\r\n")), expected + "\r\n");
}

TEST(IdText, LeadsWithABlankForZeroOrMore) {
    EXPECT_EQ(idText(7), " 7");
    EXPECT_EQ(idText(0), " 0");
    EXPECT_EQ(idText(-3), "-3");
}

TEST(OverlapReport, WritesTcvnHeaderTabsAndCrLfAfterEveryLine) {
    land::testing::TempDir dir;
    for (bool parcelclash : {true, false}) {
        auto report = OverlapReport::create(dir.path().string(), parcelclash);
        ASSERT_TRUE(report.ok()) << report.error();
        ASSERT_TRUE(report->writeLine(7, "12", "7A", -3, "", "5", 2.345).ok());
        ASSERT_TRUE(report->writeLine(0, "1", "2", 8, "3", "\xb8", 1.0).ok());
        ASSERT_TRUE(report->finish(Status::success()).ok());
        // "S/h BĐ 1": Đ is 0xA7 in TCVN3; "ệ" 0xD6, "ử" 0xAD, "í" 0xDD, "ù" 0xEF, "ó" 0xE3
        std::string expected =
            "ID 1\tS/h B\xa7 1\tS/hi\xd6u th\xf6"
            "a 1\tID 2\tS/h B\xa7 2\tS/hi\xd6u th\xf6"
            "a 2\tD/t\xdd"
            "ch tr\xef"
            "ng";
        if (parcelclash)
            expected +=
                "\tX\xe3"
                "a";
        expected += "\r\n 7\t12\t7A\t-3\t\t5\t2.35\r\n 0\t1\t2\t 8\t3\t\xb8\t1.00\r\n";
        EXPECT_EQ(land::testing::fileBytes(dir.path() / kOverlapReportName), expected);
    }
}

}  // namespace
}  // namespace land::tools
