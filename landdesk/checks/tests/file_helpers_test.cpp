/*
 * Checks the file helpers on real files in a temporary folder. GetFolder returns the part before
 * the last separator that comes before the final character, accepts either slash, and fails when
 * there is no such separator. WriteTextFile writes the bytes unchanged over any old file and names
 * the file in its errors. CopyFileTo replaces a target and fails without creating one. findNoCase
 * matches a folder entry whatever its letter case.
 */
#include "landdesk/checks/file_helpers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/testing/file_bytes.h"
#include "common/testing/temp_dir.h"

namespace land::desk {
namespace {

using land::testing::fileBytes;

TEST(GetFolder, FolderPartOfAPath) {
    const struct {
        const char* path;
        const char* folder;
    } cases[] = {
        {"C:\\data\\parcels.shp", "C:\\data"},
        {"C:\\parcels.shp", "C:"},
        {"C:\\data\\", "C:"},  // the last character does not count
        {"\\a.shp", ""},
        {"/home/user/data/thua.shp", "/home/user/data"},
        {"/thua.shp", ""},  // the root
        {"/srv/x/", "/srv"},
        {"/srv\\mixed/a.shp", "/srv\\mixed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto folder = GetFolder(c.path);
        ASSERT_TRUE(folder.ok());
        EXPECT_EQ(folder.value(), c.folder);
    }
}

TEST(GetFolder, NoSeparatorBeforeTheLastCharacterFails) {
    // "a/" fails because its only separator is the final character, which is never searched.
    for (const char* path : {"parcels.shp", "a/", "", "x"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(GetFolder(path).ok());
    }
}

TEST(WriteTextFile, WritesTheBytesExactlyAndReplacesAnOldFile) {
    const land::testing::TempDir dir;
    const std::string folder = dir.path().string();
    {
        std::ofstream old(folder + "/r.txt", std::ios::binary);
        // The old content is longer than the new one, so leftover bytes would show if the file
        // were not truncated.
        old << "a much longer old content that must vanish";
    }
    const std::string report = "SHBANDO\tSHTHUA\r\n1\t\xb8\xa9";  // TCVN3 bytes, no line end added
    ASSERT_TRUE(WriteTextFile(report, folder, "r.txt").ok());
    EXPECT_EQ(fileBytes(folder + "/r.txt"), report);
    // Writing an empty string leaves an empty file rather than no file.
    ASSERT_TRUE(WriteTextFile("", folder, "r.txt").ok());
    EXPECT_EQ(fileBytes(folder + "/r.txt"), "");
}

TEST(WriteTextFile, AnUnwritableFolderIsReportedAndLeavesNoFile) {
    const land::testing::TempDir dir;
    const std::string missing = dir.path().string() + "/no/such/folder";
    auto status = WriteTextFile("x", missing, "r.txt");
    EXPECT_FALSE(status.ok());
    // The error message names the file that could not be written.
    EXPECT_NE(status.error().find("r.txt"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(missing + "/r.txt"));
}

TEST(CopyFileTo, CopiesAndReplacesOrReportsAMissingSource) {
    const land::testing::TempDir dir;
    const std::string folder = dir.path().string();
    ASSERT_TRUE(WriteTextFile("new", folder, "src.shp").ok());
    ASSERT_TRUE(WriteTextFile("old content", folder, "TD1.shp").ok());
    ASSERT_TRUE(CopyFileTo(folder + "/src.shp", "TD1.shp", folder).ok());
    EXPECT_EQ(fileBytes(folder + "/TD1.shp"), "new");

    EXPECT_FALSE(CopyFileTo(folder + "/none.shp", "TD2.shp", folder).ok());
    EXPECT_FALSE(std::filesystem::exists(folder + "/TD2.shp"));
    // A missing destination folder fails too.
    EXPECT_FALSE(CopyFileTo(folder + "/src.shp", "TD3.shp", folder + "/missing").ok());
}

TEST(FindNoCase, FindsAnEntryWhateverItsLetterCase) {
    const land::testing::TempDir dir;
    const std::string folder = dir.path().string();
    std::filesystem::create_directory(folder + "/Data");
    // The result joins the folder with the entry's own spelling, not the spelling that was asked
    // for.
    EXPECT_EQ(findNoCase(folder, "data"), folder + "/Data");
    EXPECT_EQ(findNoCase(folder, "Data"), folder + "/Data");
    EXPECT_EQ(findNoCase(folder, "bitmaps"), folder + "/bitmaps");  // absent: the name as asked
}

}  // namespace
}  // namespace land::desk
