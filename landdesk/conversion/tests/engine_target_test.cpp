// A target file that another program holds locked for a while, or that is
// deleted in the middle of a run: the run waits for the lock and never gives
// up an owner because of it, and a target that can no longer be written ends
// the run Failed, with a log of only what the target holds. A source that
// cannot take the sheet maxima has each one it lost said in the log.

#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <iostream>
#include <optional>
#include <thread>

#include "common/db/tests/db_test_support.h"
#include "common/db/tests/full_disk.h"
#include "common/tcvn.h"
#include "common/testing/required.h"
#include "common/testing/fault_files.h"
#include "common/testing/file_bytes.h"
#include "landdesk/conversion/tests/conversion_fixture.h"

namespace land::conversion::testing {
namespace {

using Outcome = ConversionReport::Outcome;

std::string tcvn(const char* utf8) { return utf8ToTcvn(utf8); }

class TargetTrouble : public ConversionFixture {
protected:
    // Owners are committed 250 at a time.
    void SetUp() override {
        ConversionFixture::SetUp();
        manyOwners();
    }

    ConversionReport convertWith(const std::function<void(int step)>& onStep) {
        ConversionProgress progress;
        int steps = 0;
        progress.step = [&] { onStep(++steps); };
        ConversionInput input{&m_source, &m_target, kXa, ","};
        return ConvertCommune(input, m_access, progress);
    }
};

TEST_F(TargetTrouble, ARunWaitsForAnotherProgramsWriteLock) {
    db::Connection other;
    ASSERT_TRUE(other.Open(db::AccessFile{m_koradPath, ""}));
    std::thread release;
    std::atomic<bool> lettingGo{false};
    // Another program takes the write lock early in the run and keeps it for
    // 6 s, longer than a file database's usual few seconds (the run's time-out
    // is 30 s).
    const ConversionReport report = convertWith([&](int step) {
        if (step != 10) return;
        ASSERT_TRUE(other.BeginTrans());
        ASSERT_TRUE(other.Execute("INSERT INTO Tinh (TinhID, TenTinh) VALUES (999, 'x')"));
        release = std::thread([&other, &lettingGo] {
            std::this_thread::sleep_for(std::chrono::seconds(6));
            lettingGo = true;
            (void)other.CommitTrans();
        });
    });
    // the run met the lock: it could not end before the other program let go
    EXPECT_TRUE(lettingGo);
    release.join();
    ASSERT_EQ(report.outcome, Outcome::Completed) << report.error << report.log;
    EXPECT_EQ(report.skipped, 0) << report.log;
    EXPECT_EQ(count(m_target, "ChuDat", "XaID = ?", {kXa}), kOwners);
    EXPECT_EQ(count(m_target, "DKSDDat"), kOwners);
}

TEST_F(TargetTrouble, ALockHeldPastTheTimeOutEndsTheRunWithWhatWasCommitted) {
    m_target.setCommandTimeout(1);
    db::Connection other;
    ASSERT_TRUE(other.Open(db::AccessFile{m_koradPath, ""}));
    // The lock comes after the first batch is committed and stays.
    const ConversionReport report = convertWith([&](int step) {
        if (step == 260) {
            ASSERT_TRUE(other.BeginTrans());
        }
    });
    other.RollbackTrans();
    EXPECT_EQ(report.outcome, Outcome::Failed);
    EXPECT_NE(report.error.find("CSDL KoRAD đang bị chương trình khác khoá"), std::string::npos) << report.error;
    EXPECT_NE(report.done.find("250/300"), std::string::npos) << report.done;
    EXPECT_EQ(count(m_target, "ChuDat", "XaID = ?", {kXa}), 250);
    EXPECT_EQ(count(m_target, "DKSDDat"), 250);
    // The log says only what the target holds.
    EXPECT_EQ(report.log, tcvn("Thửa 5a(1) đã chuyển thành thửa 301(1)."));
}

// A target another program holds from before the run to past the time-out:
// the removal fails, said in Vietnamese as every other step says it, and the
// commune is left as it was.
TEST_F(TargetTrouble, ATargetHeldBeforeTheRunIsSaidInVietnamese) {
    m_target.setCommandTimeout(1);
    db::Connection other;
    ASSERT_TRUE(other.Open(db::AccessFile{m_koradPath, ""}));
    ASSERT_TRUE(other.BeginTrans());
    const ConversionReport report = convertWith([](int) {});
    other.RollbackTrans();
    EXPECT_EQ(report.outcome, Outcome::Failed);
    EXPECT_EQ(report.error, "Không xoá được dữ liệu cũ của xã: CSDL KoRAD đang bị chương trình khác khoá");
    EXPECT_EQ(report.done, "Dữ liệu của xã không bị thay đổi.");
}

// A target another program holds exclusively from before the run: the
// refusal names the database once, in one Vietnamese sentence.
TEST_F(TargetTrouble, ATargetHeldExclusivelyIsNamedOnceInVietnamese) {
    m_target.setCommandTimeout(1);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(m_koradPath.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const ConversionReport report = convertWith([](int) {});
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(report.outcome, Outcome::Refused);
    EXPECT_EQ(report.error, "Không đọc được bảng Xa: CSDL KoRAD đang bị chương trình khác khoá.");
}

TEST_F(TargetTrouble, ATargetFileDeletedDuringTheRunEndsItFailed) {
    const ConversionReport report = convertWith([&](int step) {
        if (step == 260) {
            ASSERT_TRUE(std::filesystem::remove(m_koradPath));
        }
    });
    EXPECT_EQ(report.outcome, Outcome::Failed);
    EXPECT_EQ(report.error, "Không ghi được vào CSDL KoRAD");
    EXPECT_NE(report.done.find("250/300"), std::string::npos) << report.done;
    EXPECT_EQ(report.log, tcvn("Thửa 5a(1) đã chuyển thành thửa 301(1)."));
    EXPECT_EQ(report.owners, 250);
}

// A disk that fills during the run ends it Failed with what was committed;
// the program cannot give the file its own journal mode back while the disk
// is full, and does so when it next opens the file.
TEST_F(TargetTrouble, AFullDiskEndsTheRunAndTheFileGetsItsOwnJournalModeBack) {
    m_target.Close();
    ASSERT_EQ(db::test::journalModeOnDisk(m_koradPath), "delete");
    db::test::FullDisk disk;
    ASSERT_TRUE(m_target.Open(db::AccessFile{m_koradPath, ""}));
    const ConversionReport report = convertWith([&](int step) {
        if (step == 260) disk.fill(m_koradPath);
    });
    EXPECT_EQ(report.outcome, Outcome::Failed);
    EXPECT_EQ(report.error, "Không ghi được vào CSDL KoRAD");
    EXPECT_TRUE(logged(report, "full")) << report.technical.size();
    EXPECT_NE(report.done.find("250/300"), std::string::npos) << report.done;
    m_target.Close();
    ASSERT_EQ(db::test::journalModeOnDisk(m_koradPath), "wal") << "the disk is full: the mode cannot be given back yet";

    disk.fill({});
    ASSERT_TRUE(m_target.Open(db::AccessFile{m_koradPath, ""}));
    EXPECT_EQ(count(m_target, "ChuDat", "XaID = ?", {kXa}), 250);
    ASSERT_EQ(convertWith([](int) {}).outcome, Outcome::Completed);
    m_target.Close();
    EXPECT_EQ(db::test::journalModeOnDisk(m_koradPath), "delete");
    EXPECT_FALSE(std::filesystem::exists(m_koradPath + "-wal"));
    ASSERT_TRUE(m_target.Open(db::AccessFile{m_koradPath, ""}));
    EXPECT_EQ(count(m_target, "ChuDat", "XaID = ?", {kXa}), kOwners);
}

// A source another program holds (a database browser with unsaved edits)
// for the whole run, converted before (it has its ThuaMax column) or never: the
// run waits for it once, goes on without storing the sheet maxima, and says so
// in one line. Each write it tried would wait out the command time-out again
// and add a line of its own, so the one line is also the one wait.
TEST_F(TargetTrouble, ASourceHeldForTheWholeRunIsWaitedForOnceAndSaidInOneLine) {
    for (const bool convertedBefore : {false, true}) {
        SCOPED_TRACE(convertedBefore ? "converted before" : "never converted");
        if (convertedBefore) {
            ASSERT_EQ(convertWith([](int) {}).outcome, Outcome::Completed);
        }
        const std::string before = dump(m_source, "SELECT * FROM DM_TOBD ORDER BY ToBD_ID");
        m_source.setCommandTimeout(1);
        db::Connection other;
        ASSERT_TRUE(other.Open(db::AccessFile{m_morenPath, ""}));
        ASSERT_TRUE(other.BeginTrans());
        const ConversionReport report = convertWith([](int) {});
        other.RollbackTrans();
        ASSERT_EQ(report.outcome, Outcome::Completed) << report.error;
        // the officer reads one Vietnamese line; the database's words go to the log
        const std::string line = tcvn(
            "Bỏ qua bước ghi số thửa lớn nhất của các tờ bản đồ: CSDL MoREN đang bị chương trình khác khoá, cột "
            "ThuaMax của nó không được ghi\r\n");
        EXPECT_NE(report.log.find(line), std::string::npos) << report.log;
        EXPECT_EQ(report.log.find("database is locked"), std::string::npos) << report.log;
        EXPECT_TRUE(logged(report, "CSDL MoREN: database is locked"));
        EXPECT_EQ(report.log.find("MoREN"), report.log.rfind("MoREN")) << report.log;
        EXPECT_EQ(report.skipped, 1) << report.log;
        EXPECT_NE(report.log.find(tcvn("Thửa 280a(1) đã chuyển thành thửa 302(1).")), std::string::npos) << report.log;
        EXPECT_EQ(count(m_target, "ChuDat", "XaID = ?", {kXa}), kOwners);
        EXPECT_EQ(dump(m_source, "SELECT * FROM DM_TOBD ORDER BY ToBD_ID"), before);
        m_source.setCommandTimeout(30);
        // Free again: the next run stores them.
        ASSERT_EQ(convertWith([](int) {}).outcome, Outcome::Completed);
        EXPECT_EQ(value(m_source, "SELECT ThuaMax FROM DM_TOBD WHERE ToBD_ID = 1").toDouble(), 302);
    }
}

// A source the program left in write-ahead logging (stopped while it had it
// open), copied alone where it cannot be written, converts as any other; that
// its sheet maxima could not be stored is said once, not once for each sheet.
TEST_F(TargetTrouble, ASourceLeftInWriteAheadLoggingConvertsFromReadOnlyStorage) {
    for (int id = 2; id <= 6; ++id) sheet(id, id);
    m_source.Close();
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open_v2(m_morenPath.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(raw,
                               "CREATE TABLE landsuite_journal_mode (mode TEXT NOT NULL); "
                               "INSERT INTO landsuite_journal_mode VALUES ('delete'); PRAGMA journal_mode=WAL",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);
    }
    ASSERT_EQ(db::test::journalModeOnDisk(m_morenPath), "wal");
    using ::land::testing::ReadOnlyCopy;
    for (ReadOnlyCopy::Storage storage : ReadOnlyCopy::kStorages) {
        SCOPED_TRACE(ReadOnlyCopy::name(storage));
        const ReadOnlyCopy copy(storage, m_morenPath, m_dir.path());
        if (!copy.whyUnavailable().empty()) {
            LAND_CANNOT_SET_UP_CASE(std::string(ReadOnlyCopy::name(storage)) +
                                    " not available here: " + copy.whyUnavailable());
            continue;
        }
        const std::filesystem::path& source = copy.path();
        const auto before = ::land::testing::fileState(source);
        ConversionReport report;
        {
            const ::land::testing::WithoutRootOverride asAUser;
            ASSERT_TRUE(m_source.Open(db::AccessFile{source.string(), ""}));
            report = convertWith([](int) {});
            m_source.Close();
        }
        ASSERT_EQ(report.outcome, Outcome::Completed) << report.error;
        EXPECT_EQ(count(m_target, "ChuDat", "XaID = ?", {kXa}), kOwners);
        const std::string line = tcvn("Bỏ qua bước ghi số thửa lớn nhất của các tờ bản đồ: CSDL MoREN chỉ đọc");
        EXPECT_NE(report.log.find(line), std::string::npos) << report.log;
        EXPECT_EQ(report.log.find(tcvn("Bỏ qua bước ghi số thửa lớn nhất của tờ ")), std::string::npos) << report.log;
        EXPECT_EQ(report.skipped, 1) << report.log;
        EXPECT_TRUE(::land::testing::fileState(source) == before);
    }
}

// The sheet maxima a batch stores into a source deleted during the run are
// said to be lost, never taken for written.
TEST_F(TargetTrouble, SheetMaximaLostWithADeletedSourceAreSaid) {
    const ConversionReport report = convertWith([&](int step) {
        if (step == 260) {
            ASSERT_TRUE(std::filesystem::remove(m_morenPath));
        }
    });
    ASSERT_EQ(report.outcome, Outcome::Completed) << report.error;
    EXPECT_NE(report.log.find(tcvn("Bỏ qua bước ghi số thửa lớn nhất của tờ 1: Không ghi được vào CSDL MoREN\r\n")),
              std::string::npos)
        << report.log;
    EXPECT_EQ(count(m_target, "ChuDat", "XaID = ?", {kXa}), kOwners);
}

}  // namespace
}  // namespace land::conversion::testing
