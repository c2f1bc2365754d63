// The database password of the Access files: set, enforced on every open,
// changed, removed; and the setting that holds the KORAD files' password.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "common/db/database_settings.h"
#include "common/db/dbengine.h"
#include "common/testing/file_bytes.h"
#include "db_test_support.h"

namespace land::db::test {
namespace {

class PasswordTest : public ::testing::Test {
protected:
    void SetUp() override { createSqliteFile(m_path, {"CREATE TABLE T (A Long)"}); }

    // ChangePassword of the import window: an exclusive, writable open with
    // the old password, then NewPassword.
    Status change(std::string_view oldPassword, std::string_view newPassword) {
        auto database = m_engine.OpenDatabase(m_path, true, false, oldPassword);
        if (!database) return database.status();
        return database->NewPassword(oldPassword, newPassword);
    }

    // The stored salt and hash, read with the file's password.
    Rows stored(const std::string& password) {
        Connection cn;
        EXPECT_TRUE(cn.Open(AccessFile{m_path, password}).ok());
        return rowsOf(cn, "SELECT hex(salt), hex(hash), iterations FROM landsuite_database_password");
    }

    bool opens(const std::string& password) {
        Connection cn;
        return cn.Open(AccessFile{m_path, password}).ok();
    }

    std::string fileBytes() { return land::testing::fileBytes(m_path); }

    TempDir m_dir;
    std::string m_path = m_dir.file("korad.mdb");
    DBEngine m_engine;
};

TEST_F(PasswordTest, SetRefusedWithoutItChangedAndRemoved) {
    ASSERT_TRUE(opens(""));
    Status set = change("", "TORVAKpelmut");
    ASSERT_TRUE(set.ok()) << set.error();
    EXPECT_FALSE(opens(""));
    EXPECT_FALSE(opens("torvakpelmut"));
    EXPECT_TRUE(opens("TORVAKpelmut"));
    // Kept as a salted hash: the clear text is nowhere in the file.
    EXPECT_TRUE(fileBytes().find("TORVAKpelmut") == std::string::npos);

    Connection cn;
    Status refused = cn.Open(AccessFile{m_path, "wrong"});
    EXPECT_EQ(refused.error(), "Not a valid password.");
    EXPECT_EQ(cn.State(), adStateClosed);

    ASSERT_TRUE(change("TORVAKpelmut", "n3w;pwd='x'").ok());
    EXPECT_FALSE(opens("TORVAKpelmut"));
    EXPECT_TRUE(opens("n3w;pwd='x'"));

    ASSERT_TRUE(change("n3w;pwd='x'", "").ok());
    EXPECT_TRUE(opens(""));
    EXPECT_TRUE(opens("anything"));  // a file without a password opens whatever is given
}

// Setting and removing the password runs none of the file's own triggers on
// the table that keeps it.
TEST_F(PasswordTest, ChangingThePasswordRunsNothingTheFileBrings) {
    createSqliteFile(m_path,
                     {"INSERT INTO T VALUES (1)",
                      "CREATE TABLE landsuite_database_password (salt BLOB NOT NULL, hash BLOB NOT NULL, "
                      "iterations INTEGER NOT NULL)",
                      "CREATE TRIGGER wipe AFTER INSERT ON landsuite_database_password BEGIN DELETE FROM T; END",
                      "CREATE TRIGGER wipeToo AFTER DELETE ON landsuite_database_password BEGIN DELETE FROM T; "
                      "END"});
    ASSERT_TRUE(change("", "pw").ok());
    ASSERT_TRUE(change("pw", "").ok());
    Connection cn;
    ASSERT_TRUE(cn.Open(AccessFile{m_path, ""}).ok());
    EXPECT_EQ(rowsOf(cn, "SELECT count(*) FROM T"), (Rows{{"1"}}));
}

TEST_F(PasswordTest, WrongOldPasswordFailsAndChangesNothing) {
    ASSERT_TRUE(change("", "first").ok());
    const Rows before = stored("first");
    // Refused at the open already...
    EXPECT_FALSE(m_engine.OpenDatabase(m_path, true, false, "other").ok());
    // ...and by NewPassword when the open had the right one.
    auto database = m_engine.OpenDatabase(m_path, true, false, "first");
    ASSERT_TRUE(database.ok()) << database.error();
    EXPECT_FALSE(database->NewPassword("other", "second").ok());
    EXPECT_FALSE(database->NewPassword("", "second").ok());
    database->Close();
    EXPECT_TRUE(opens("first"));
    EXPECT_FALSE(opens("second"));
    EXPECT_FALSE(opens(""));
    EXPECT_EQ(stored("first"), before);

    // A file without a password takes only the empty text as its old one.
    ASSERT_TRUE(change("first", "").ok());
    EXPECT_FALSE(change("first", "x").ok());
    EXPECT_TRUE(opens(""));
}

TEST_F(PasswordTest, SaltedSoThatEqualPasswordsDiffer) {
    ASSERT_TRUE(change("", "same").ok());
    const std::string other = m_dir.file("other.mdb");
    createSqliteFile(other, {"CREATE TABLE T (A Long)"});
    auto database = m_engine.OpenDatabase(other, true, false, "");
    ASSERT_TRUE(database.ok());
    ASSERT_TRUE(database->NewPassword("", "same").ok());
    database->Close();

    const Rows first = stored("same");
    m_path = other;
    const Rows second = stored("same");
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NE(first[0][0], second[0][0]);
    EXPECT_NE(first[0][1], second[0][1]);
}

TEST_F(PasswordTest, OpenDatabaseFailures) {
    EXPECT_FALSE(m_engine.OpenDatabase(m_dir.file("missing.mdb"), true, false, "").ok());
    EXPECT_FALSE(std::filesystem::exists(m_dir.file("missing.mdb")));

    auto readOnly = m_engine.OpenDatabase(m_path, false, true, "");
    ASSERT_TRUE(readOnly.ok());
    EXPECT_FALSE(readOnly->NewPassword("", "x").ok());
    readOnly->Close();
    EXPECT_FALSE(readOnly->NewPassword("", "x").ok());  // closed
    EXPECT_TRUE(opens(""));
}

TEST_F(PasswordTest, ExclusiveOpenFailsWhileTheFileIsInUse) {
    Connection cn;
    ASSERT_TRUE(cn.Open(AccessFile{m_path, ""}).ok());
    ASSERT_TRUE(cn.Execute("BEGIN").ok());  // another user in the middle of a write
    ASSERT_TRUE(cn.Execute("INSERT INTO T VALUES (1)").ok());
    EXPECT_FALSE(change("", "x").ok());
    ASSERT_TRUE(cn.Execute("COMMIT").ok());
    cn.Close();
    EXPECT_TRUE(change("", "x").ok());
    EXPECT_TRUE(opens("x"));
}

TEST(DatabaseSettingsTest, KoradPasswordFromSettingsFileOrEnvironment) {
    unsetenv(DatabaseSettings::kKoradPasswordVariable);
    TempDir dir;
    auto none = DatabaseSettings::load(dir.file("none.ini"));
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(none->hasKoradDatabasePassword());

    // The settings file installed with the programs carries the KORAD files' password.
    auto installed = DatabaseSettings::load(std::filesystem::path(LANDSUITE_SOURCE_DIR) / "common/db/landsuite.ini");
    ASSERT_TRUE(installed.ok());
    EXPECT_TRUE(installed->hasKoradDatabasePassword());
    EXPECT_EQ(installed->koradDatabasePassword(), "TORVAKpelmut");

    std::ofstream(dir.file("landsuite.ini")) << "# site settings\r\nOther=1\r\n koradDatabasePassword =a b=c\r\n";
    auto fromFile = DatabaseSettings::load(dir.file("landsuite.ini"));
    ASSERT_TRUE(fromFile.ok());
    EXPECT_EQ(fromFile->koradDatabasePassword(), "a b=c");

    setenv(DatabaseSettings::kKoradPasswordVariable, "fromEnv", 1);
    auto fromEnv = DatabaseSettings::load(dir.file("landsuite.ini"));
    unsetenv(DatabaseSettings::kKoradPasswordVariable);
    ASSERT_TRUE(fromEnv.ok());
    EXPECT_EQ(fromEnv->koradDatabasePassword(), "fromEnv");
}

}  // namespace
}  // namespace land::db::test
