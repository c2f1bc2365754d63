/*
 * Runs each conversion test against a scratch MariaDB database: SetUp skips or fails without a
 * server, creates a uniquely named database through m_admin and fills it from the KORAD file.
 * TearDown drops it, and convertMySql converts the source into it.
 */
#include "landdesk/conversion/tests/mysql_fixture.h"

#include <unistd.h>

#include "common/db/tests/db_test_support.h"
#include "samples/korad_server.h"

namespace land::conversion::testing {

void MySqlConversionFixture::SetUp() {
    auto server = db::test::mariaDbFromEnvironment();
    if (!server) LAND_FAIL_OR_SKIP(db::test::mariaDbRequired(), db::test::kNoMariaDb);
    ConversionFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(m_admin.Open(*server));
    static int made = 0;
    // The process id and a counter keep names apart across parallel test processes and successive
    // tests, e.g. korad_4711_2.
    m_database = "korad_" + std::to_string(getpid()) + "_" + std::to_string(++made);
    // A binary collation compares stored bytes exactly as written.
    exec(m_admin, "CREATE DATABASE " + m_database + " CHARACTER SET latin1 COLLATE latin1_bin");
    m_server = *server;
    m_server->database = m_database;
    moveTargetToServer();
}

void MySqlConversionFixture::moveTargetToServer() {
    m_target.Close();
    ASSERT_TRUE(m_target.Open(*m_server));
    const Status copied = samples::copyKoradToServer(m_koradPath, m_target);
    ASSERT_TRUE(copied) << copied.error();
}

void MySqlConversionFixture::TearDown() {
    m_target.Close();
    // The name stays empty when SetUp stopped before creating the database; a failed drop is
    // ignored.
    if (!m_database.empty()) (void)m_admin.Execute("DROP DATABASE IF EXISTS " + m_database);
}

ConversionReport MySqlConversionFixture::convertMySql(int xaId, const ConversionProgress& progress) {
    MySqlTarget target;
    ConversionInput input{&m_source, &m_target, xaId, ","};
    return ConvertCommune(input, target, progress);
}

}  // namespace land::conversion::testing
