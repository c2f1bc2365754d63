// A MySQL server that stops answering in the middle of a run, its process
// stopped while its connections stay open: the run ends Failed, saying the
// connection was lost and how far it got, instead of holding the window. And
// a server set to undo a whole transaction at a lock wait's end.

#include <chrono>
#include <string_view>

#include "common/db/recordset.h"
#include "common/other_program_wait.h"
#include "common/db/tests/db_test_support.h"
#include "landdesk/conversion/mysql_target.h"
#include "landdesk/conversion/tests/conversion_fixture.h"
#include "landdesk/conversion/tests/private_server.h"
#include "samples/korad_server.h"

namespace land::conversion::testing {
namespace {

using Outcome = ConversionReport::Outcome;

class StalledServer : public ConversionFixture {
protected:
    void SetUp() override {
        if (!m_server.start()) LAND_FAIL_OR_SKIP(db::test::mariaDbRequired(), m_server.why());
        ConversionFixture::SetUp();
        if (HasFatalFailure()) return;
        m_target.Close();
        m_target.setCommandTimeout(kTimeout);
        ASSERT_TRUE(m_target.Open(m_server.server()));
        ASSERT_TRUE(samples::copyKoradToServer(m_koradPath, m_target));
    }

    static constexpr int kTimeout = 3;  // seconds; 30 by default
    PrivateServer m_server;
};

TEST_F(StalledServer, AServerThatStopsAnsweringEndsTheRunFailed) {
    manyOwners();
    std::chrono::steady_clock::time_point stopped;
    ConversionProgress progress;
    int steps = 0;
    progress.step = [&] {
        if (++steps != 260) return;
        m_server.pause();
        stopped = std::chrono::steady_clock::now();
    };
    MySqlTarget target;
    ConversionInput input{&m_source, &m_target, kXa, ","};
    const ConversionReport report = ConvertCommune(input, target, progress);
    const auto waited = std::chrono::steady_clock::now() - stopped;
    m_server.resume();
    EXPECT_EQ(report.outcome, Outcome::Failed);
    EXPECT_EQ(report.error, "Mất kết nối với CSDL KoRAD");
    EXPECT_FALSE(report.technical.empty());
    EXPECT_NE(report.done.find("250/300"), std::string::npos) << report.done;
    // A few time-outs at most, not the minutes of a server that is never given up on.
    EXPECT_LT(waited, std::chrono::seconds(10 * kTimeout));
    RecordProperty("waited_ms",
                   static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count()));
}

// A server that undoes the whole transaction when a lock wait ends
// (innodb_rollback_on_timeout): a statement that met another client's lock is
// not tried again, which would write it outside its transaction; the server
// waits itself, and the statement fails as a database held, the transaction's
// rows with it, never a commit of the statement alone.
TEST(RollbackOnTimeoutServer, ALockNotHadEndsTheTransactionWholeNeverHalf) {
    PrivateServer server;
    if (!server.start("innodb_rollback_on_timeout=ON\n")) LAND_FAIL_OR_SKIP(db::test::mariaDbRequired(), server.why());
    db::Connection admin, other, cn;
    ASSERT_TRUE(admin.Open(server.server()));
    for (const char* statement :
         {"CREATE TABLE held (id INT PRIMARY KEY, v INT) ENGINE=InnoDB",
          "CREATE TABLE written (id INT PRIMARY KEY) ENGINE=InnoDB", "INSERT INTO held VALUES (1, 1)"})
        ASSERT_TRUE(admin.Execute(statement)) << statement;
    ASSERT_TRUE(other.Open(server.server()));
    cn.setCommandTimeout(2);  // the server's own wait: a second
    ASSERT_TRUE(cn.Open(server.server()));
    ASSERT_TRUE(other.BeginTrans());
    ASSERT_TRUE(other.Execute("UPDATE held SET v = 0 WHERE id = 1"));
    int rounds = 0;
    setOtherProgramWaitHook([&](std::string_view file) {
        if (!file.empty() && ++rounds == 10) other.RollbackTrans();
        return true;
    });
    ASSERT_TRUE(cn.BeginTrans());
    ASSERT_TRUE(cn.Execute("INSERT INTO written VALUES (1)"));
    const Status updated = cn.Execute("UPDATE held SET v = 2 WHERE id = 1").status();
    const db::FailureKind failure = cn.LastFailure();
    (void)cn.CommitTrans();
    setOtherProgramWaitHook({});
    other.RollbackTrans();
    EXPECT_FALSE(updated.ok());
    EXPECT_EQ(failure, db::FailureKind::Busy);
    EXPECT_EQ(rounds, 0) << "tried again where the server ended the transaction";
    auto written = admin.Execute("SELECT COUNT(*) FROM written");
    auto held = admin.Execute("SELECT v FROM held WHERE id = 1");
    ASSERT_TRUE(written && held);
    EXPECT_EQ(written->Fields().Item(size_t{0})->Value()->toDouble(), 0.0);
    EXPECT_EQ(held->Fields().Item(size_t{0})->Value()->toDouble(), 1.0)
        << "the statement was committed without the rest of its transaction";
}

}  // namespace
}  // namespace land::conversion::testing
