// A MySQL server that stops answering in the middle of a run, its process
// stopped while its connections stay open: the run ends Failed, saying the
// connection was lost and how far it got, instead of holding the window.

#include <chrono>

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

}  // namespace
}  // namespace land::conversion::testing
