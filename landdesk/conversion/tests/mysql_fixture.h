#pragma once
// The conversion fixture with its KORAD database on the private MariaDB server
// of scripts/test: a scratch database per test, made from the fixture's KORAD
// file, dropped at the end. Without a server the tests skip, or fail when the
// server is required.

#include <optional>

#include "landdesk/conversion/mysql_target.h"
#include "landdesk/conversion/tests/conversion_fixture.h"

namespace land::conversion::testing {

class MySqlConversionFixture : public ConversionFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Moves m_target onto a new scratch database holding the KORAD file's tables and rows.
    void moveTargetToServer();
    ConversionReport convertMySql(int xaId = kXa, const ConversionProgress& progress = {});

    std::optional<db::MariaDbServer> m_server;  // the scratch database
    db::Connection m_admin;                     // a second connection, to inspect or kill
    std::string m_database;
};

}  // namespace land::conversion::testing
