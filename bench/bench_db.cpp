// Speed of the data-access layer: single-row AddNew/Update into an "Access"
// file and into the MariaDB server that scripts/bench starts, and the
// duplicate-parcel query of the database check over a commune's parcels.dbf.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <string>

#include "common/db/connection.h"
#include "common/db/recordset.h"
#include "common/testing/temp_dir.h"
#include "samples/samplecommune.h"

namespace {

using namespace land::db;
using land::Status;
using land::testing::TempDir;

// The table is created through sqlite3 before the Access-style connection opens the file. SQLite
// accepts the Access type names (Text(10), Long) as declared types, and INTEGER PRIMARY KEY makes
// ThuaID the rowid.
const char* const kParcelTable =
    "CREATE TABLE Thua (ThuaID INTEGER PRIMARY KEY, SHBanDo Text(10), SHThua Long, DienTich Text(20), XaID Long, "
    "SHTHUA_TAM Text(20), KhuDanCu SMALLINT)";

// n rows appended one at a time, each saved at once, as the conversions do.
void appendParcels(benchmark::State& state, Connection& cn, int n) {
    Recordset rs;
    // The condition 0=1 matches no rows, so the recordset starts empty but still carries the
    // table's columns, ready for AddNew.
    if (Status opened = rs.Open("Select * from Thua where 0=1", cn, adOpenStatic, adLockOptimistic); !opened) {
        state.SkipWithError(opened.error().c_str());
        return;
    }
    Fields fields = rs.Fields();
    // Each column is looked up by name once, not once per row.
    const Field id = fields.Item("ThuaID").value(), sheet = fields.Item("SHBanDo").value(),
                number = fields.Item("SHThua").value(), area = fields.Item("DienTich").value(),
                commune = fields.Item("XaID").value(), kept = fields.Item("SHTHUA_TAM").value(),
                residential = fields.Item("KhuDanCu").value();
    for (int i = 1; i <= n; ++i) {
        // ThuaID runs from 1 to n, so its keys are unique within the fresh table of each run.
        Field f = id;
        bool ok = rs.AddNew().ok() && f.setValue(i).ok();
        // For i = 1234 this writes SHBanDo "3" (1234 / 500 = 2, plus 1), SHThua 234 and KhuDanCu
        // 0.
        for (auto [field, value] :
             {std::pair{sheet, Variant(std::to_string(i / 500 + 1))}, std::pair{number, Variant(i % 500)},
              std::pair{area, Variant("150.50")}, std::pair{commune, Variant(12345)}, std::pair{kept, Variant("")},
              std::pair{residential, Variant(i % 2)}})
            ok = ok && field.setValue(value).ok();
        // `ok` short-circuits, so no more fields are set after the first failure. Update saves
        // each row right after its AddNew.
        if (!ok || !rs.Update().ok()) {
            state.SkipWithError("AddNew/Update failed");
            return;
        }
    }
}

void BM_SqliteAddNew(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // Making the file, creating the table and opening the connection are kept out of the
        // timing, so only the appends are measured.
        state.PauseTiming();
        // A new TempDir in every iteration gives each run a new file with an empty table.
        TempDir dir;
        const std::string path = dir.file("korad.mdb");
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_exec(db, kParcelTable, nullptr, nullptr, nullptr);
        // The raw handle is closed before Connection opens the same path.
        sqlite3_close(db);
        Connection cn;
        if (Status opened = cn.Open(AccessFile{path, ""}); !opened) {
            state.SkipWithError(opened.error().c_str());
            return;
        }
        state.ResumeTiming();
        appendParcels(state, cn, n);
    }
    // The item count is iterations times n, so the rate is rows per second.
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SqliteAddNew)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MariaAddNew(benchmark::State& state) {
    const char* user = std::getenv("LANDSUITE_MARIADB_USER");
    const char* socket = std::getenv("LANDSUITE_MARIADB_SOCKET");
    const char* database = std::getenv("LANDSUITE_MARIADB_DATABASE");
    // All three variables are required. The password is optional and becomes empty when it is
    // unset.
    if (!user || !socket || !database) {
        state.SkipWithError("no MariaDB server (run through scripts/bench)");
        return;
    }
    const char* password = std::getenv("LANDSUITE_MARIADB_PASSWORD");
    const MariaDbServer server{"localhost", database, user, password ? password : "", 0, socket};
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Connection cn;
        if (Status opened = cn.Open(server); !opened) {
            state.SkipWithError(opened.error().c_str());
            return;
        }
        // The table is dropped and recreated before each run, so every run appends into an empty
        // table. `&&` stops at the first statement that fails.
        const bool created = cn.Execute("DROP TABLE IF EXISTS Thua").ok() &&
                             cn.Execute(
                                   "CREATE TABLE Thua (ThuaID INT PRIMARY KEY, SHBanDo VARCHAR(10), SHThua INT, "
                                   "DienTich VARCHAR(20), XaID INT, SHTHUA_TAM VARCHAR(20), KhuDanCu SMALLINT)")
                                 .ok();
        if (!created) {
            state.SkipWithError("cannot create the table");
            return;
        }
        state.ResumeTiming();
        appendParcels(state, cn, n);
        // Dropping the table after the run is also kept out of the timing.
        state.PauseTiming();
        (void)cn.Execute("DROP TABLE Thua");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_MariaAddNew)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DbfDuplicateQuery(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    // The parcels.dbf of the sample commune of n parcels: a few numbers repeated
    // within their sheet, a few parcels without number or land-use symbol.
    TempDir dir;
    land::samples::CommuneOptions options;
    options.parcels = n;
    options.seed = 1;
    // The commune is written once, into this benchmark's own TempDir rather than the shared
    // commune folder.
    if (Status written = land::samples::writeCommune(options, dir.path().string()); !written) {
        state.SkipWithError(written.error().c_str());
        return;
    }
    const std::string path = dir.file("parcels.dbf");
    long groups = 0;
    for (auto _ : state) {
        // The check opens the connection afresh before each run.
        Connection cn;
        if (Status opened = cn.Open(DbfTable{path}); !opened) {
            state.SkipWithError(opened.error().c_str());
            return;
        }
        Recordset rs;
        // Rows are grouped by sheet and number, and only groups of more than one row are kept.
        // Trung counts the non-null SHTHUA values, so three rows with sheet 4 and number 17 give
        // one result row with Trung 3.
        const std::string query = "SELECT count(SHTHUA) AS Trung, SHBANDO, SHTHUA, DIENTICH, KH2003 FROM " +
                                  cn.QuoteName("parcels") + " GROUP BY SHBANDO, SHTHUA HAVING Trung > 1";
        if (Status opened = rs.Open(query, cn, adOpenDynamic, adLockOptimistic); !opened) {
            state.SkipWithError(opened.error().c_str());
            return;
        }
        // `groups` is reset each run, so the counter reports the groups found by one run.
        groups = 0;
        for (; !rs.Eof(); (void)rs.MoveNext()) {
            // The value is read from every row so that the fetch of each row is part of the work.
            benchmark::DoNotOptimize(rs.Fields().Item("Trung")->Value());
            ++groups;
        }
    }
    state.counters["groups"] = static_cast<double>(groups);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DbfDuplicateQuery)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
