/*
 * Tests the report writer: header and lines are written byte for byte in either line-ending style,
 * an existing file is replaced, failures to create or write reach the caller with a kind, a file
 * name and the system's reason, and a report's path is built beside the examined file.
 */
#include "common/report_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "common/testing/file_bytes.h"
#include "common/testing/required.h"
#include "common/testing/temp_dir.h"

namespace land {
namespace {

using land::testing::fileBytes;

// Each test gets its own temporary folder, removed with its contents afterwards, so every test can
// reuse the name "r.txt".
class ReportFileTest : public ::testing::Test {
protected:
    std::string path(const char* name) const { return m_dir.file(name); }
    land::testing::TempDir m_dir;
};

// With a header and two data lines, BeforeEachDataLine writes two CRLFs and no final one, while
// AfterEveryLine writes three, ending the last line too.
TEST_F(ReportFileTest, BothLineEndingStylesByteForByte) {
    struct Case {
        LineEnding ending;
        const char* expected;
    };
    // TCVN3 bytes (0xD4 0xA8) pass unchanged.
    const Case cases[] = {
        {LineEnding::BeforeEachDataLine, "SoTo\tSoThua\r\n1\tNguy\xD4n\r\n2\tV\xA8n"},
        {LineEnding::AfterEveryLine, "SoTo\tSoThua\r\n1\tNguy\xD4n\r\n2\tV\xA8n\r\n"},
    };
    for (const auto& c : cases) {
        auto report = ReportFile::create(path("r.txt"), c.ending, "SoTo\tSoThua");
        ASSERT_TRUE(report.ok()) << report.error();
        // writeLine joins its cells with a tab; writeRaw takes a line already joined.
        ASSERT_TRUE(report->writeLine({"1", "Nguy\xD4n"}).ok());
        ASSERT_TRUE(report->writeRaw("2\tV\xA8n").ok());
        ASSERT_TRUE(report->close().ok());
        EXPECT_EQ(fileBytes(path("r.txt")), c.expected);
    }
}

TEST_F(ReportFileTest, CreatedAfresh) {
    {
        // The old contents are longer than "H", so a file reopened without truncation would keep a
        // tail and fail the comparison.
        std::ofstream old(path("r.txt"), std::ios::binary);
        old << "old contents that are longer than the new report";
    }
    auto report = ReportFile::create(path("r.txt"), LineEnding::BeforeEachDataLine, "H");
    ASSERT_TRUE(report.ok());
    ASSERT_TRUE(report->close().ok());
    EXPECT_EQ(fileBytes(path("r.txt")), "H");
}

TEST_F(ReportFileTest, FailuresReachTheCaller) {
    auto missing = ReportFile::create(path("no/such/folder/r.txt"), LineEnding::AfterEveryLine, "H");
    EXPECT_FALSE(missing.ok());
    EXPECT_NE(missing.error().find("cannot create"), std::string::npos);
    // a window names the report and gives the system's reason
    EXPECT_EQ(missing.status().kind(), ErrorKind::Unwritable);
    // The status names the file by its last part, not the whole path.
    EXPECT_EQ(missing.status().file(), "r.txt");
    EXPECT_EQ(missing.status().reason(), std::strerror(ENOENT));

    // A full device: the write or the close must fail, never report success.
    if (!std::filesystem::exists("/dev/full")) LAND_CANNOT_SET_UP("no /dev/full");
    auto full = ReportFile::create("/dev/full", LineEnding::AfterEveryLine, "H");
    ASSERT_TRUE(full.ok());
    bool failed = false;
    // A write may succeed until buffered bytes are flushed, so up to 10,000 lines are tried, and
    // the close, which flushes, is checked only when none failed.
    for (int i = 0; i < 10000 && !failed; ++i) failed = !full->writeLine({"x", "y"}).ok();
    if (!failed) failed = !full->close().ok();
    EXPECT_TRUE(failed);
}

TEST(ReportPath, BesideTheExaminedFile) {
    // The report name replaces the last part of the path, whichever separator the path uses; a
    // bare file name gives the report name alone.
    EXPECT_EQ(reportPathBeside("/data/xa/thua.shp", "SoHieuThuaTrung.txt"), "/data/xa/SoHieuThuaTrung.txt");
    EXPECT_EQ(reportPathBeside("C:\\data\\thua.shp", "THuaTrung.txt"), "C:\\data\\THuaTrung.txt");
    EXPECT_EQ(reportPathBeside("thua.shp", "r.txt"), "r.txt");
}

}  // namespace
}  // namespace land
