#include "landdesk/checks/connection_module.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "common/db/recordset.h"
#include "landdesk/workspace/tests/shapefile_fixture.h"
#include "landdesk/workspace/tests/test_app.h"

namespace land::desk {
namespace {

TEST(ConnectionModule, OpensTheProgramsDatabaseAndReopensIt) {
    const std::string path = std::string(LANDDESK_PROGRAM_FOLDER) + "/data/Data.mdb";
    ASSERT_TRUE(OpenMdbConnection(path).ok());
    ASSERT_TRUE(OpenMdbConnection(path).ok());  // closed first, then opened again
    EXPECT_EQ(Connection().cnData.CursorLocation(), db::adUseClient);
    auto rows = Connection().cnData.Execute("SELECT r, g, b FROM Mdsd2003 WHERE KhMDSD = ?", {std::string("ONT")});
    ASSERT_TRUE(rows.ok()) << rows.error();
    EXPECT_FALSE(rows->Eof());
}

TEST(ConnectionModule, FailuresReachTheCaller) {
    QTemporaryDir dir;
    EXPECT_FALSE(OpenMdbConnection(test::str(dir) + "/none.mdb").ok());
    EXPECT_EQ(Connection().cnData.State(), db::adStateClosed);
    EXPECT_FALSE(OpenDbfConnection(test::str(dir) + "/none.dbf").ok());
}

TEST(ConnectionModule, ReopensTheDbfConnectionOnTheTableToQuery) {
    QTemporaryDir dir;
    test::writeParcels(test::str(dir) + "/thua.shp", test::blockOfFour());
    ASSERT_TRUE(OpenDbfConnection(test::str(dir) + "/thua.dbf").ok());
    ASSERT_TRUE(OpenDbfConnection(test::str(dir) + "/thua.dbf").ok());  // closed first
    db::Connection& cn = Connection().cnDbf;
    auto rows = cn.Execute("SELECT count(SHTHUA) AS n FROM " + cn.QuoteName("thua") + " WHERE SHTHUA = 0");
    ASSERT_TRUE(rows.ok()) << rows.error();
    EXPECT_FALSE(rows->Eof());
}

}  // namespace
}  // namespace land::desk
