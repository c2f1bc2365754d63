// Speed of the data-access layer: single-row AddNew/Update into an "Access"
// file and into the MariaDB server that scripts/bench starts, and the
// duplicate-parcel query of the database check over a commune's parcels.dbf.

#include <benchmark/benchmark.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "common/db/connection.h"
#include "common/db/recordset.h"

namespace {

using namespace land::db;
using land::Status;

// A folder under the system's temporary folder, removed with everything in it.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "bench_db.XXXXXX").string();
        if (mkdtemp(pattern.data())) m_path = pattern;
    }
    ~ScratchDir() {
        std::error_code ignored;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
    }
    std::string file(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

const char* const kParcelTable =
    "CREATE TABLE Thua (ThuaID INTEGER PRIMARY KEY, SHBanDo Text(10), SHThua Long, DienTich Text(20), XaID Long, "
    "SHTHUA_TAM Text(20), KhuDanCu SMALLINT)";

// n rows appended one at a time, each saved at once, as the conversions do.
void appendParcels(benchmark::State& state, Connection& cn, int n) {
    Recordset rs;
    if (Status opened = rs.Open("Select * from Thua where 0=1", cn, adOpenStatic, adLockOptimistic); !opened) {
        state.SkipWithError(opened.error().c_str());
        return;
    }
    Fields fields = rs.Fields();
    const Field id = fields.Item("ThuaID").value(), sheet = fields.Item("SHBanDo").value(),
                number = fields.Item("SHThua").value(), area = fields.Item("DienTich").value(),
                commune = fields.Item("XaID").value(), kept = fields.Item("SHTHUA_TAM").value(),
                residential = fields.Item("KhuDanCu").value();
    for (int i = 1; i <= n; ++i) {
        Field f = id;
        bool ok = rs.AddNew().ok() && f.setValue(i).ok();
        for (auto [field, value] : {std::pair{sheet, Variant(std::to_string(i / 500 + 1))},
                                    std::pair{number, Variant(i % 500)}, std::pair{area, Variant("150.50")},
                                    std::pair{commune, Variant(12345)}, std::pair{kept, Variant("")},
                                    std::pair{residential, Variant(i % 2)}})
            ok = ok && field.setValue(value).ok();
        if (!ok || !rs.Update().ok()) {
            state.SkipWithError("AddNew/Update failed");
            return;
        }
    }
}

void BM_SqliteAddNew(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        ScratchDir dir;
        const std::string path = dir.file("korad.mdb");
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_exec(db, kParcelTable, nullptr, nullptr, nullptr);
        sqlite3_close(db);
        Connection cn;
        if (Status opened = cn.Open(AccessFile{path, ""}); !opened) {
            state.SkipWithError(opened.error().c_str());
            return;
        }
        state.ResumeTiming();
        appendParcels(state, cn, n);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SqliteAddNew)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MariaAddNew(benchmark::State& state) {
    const char* user = std::getenv("LANDSUITE_MARIADB_USER");
    const char* socket = std::getenv("LANDSUITE_MARIADB_SOCKET");
    const char* database = std::getenv("LANDSUITE_MARIADB_DATABASE");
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
        const bool created = cn.Execute("DROP TABLE IF EXISTS Thua").ok() &&
                             cn.Execute("CREATE TABLE Thua (ThuaID INT PRIMARY KEY, SHBanDo VARCHAR(10), SHThua INT, "
                                        "DienTich VARCHAR(20), XaID INT, SHTHUA_TAM VARCHAR(20), KhuDanCu SMALLINT)")
                                 .ok();
        if (!created) {
            state.SkipWithError("cannot create the table");
            return;
        }
        state.ResumeTiming();
        appendParcels(state, cn, n);
        state.PauseTiming();
        (void)cn.Execute("DROP TABLE Thua");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_MariaAddNew)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The parcels.dbf of a sample commune with n parcels: sheets of 500 parcels,
// about one parcel number in a hundred repeated within its sheet, a few
// parcels without number or land-use symbol, TCVN3 names. Written here with
// the parcel fields until the sample-commune generator is at hand.
void writeSampleParcels(const std::string& path, int n) {
    GDALAllRegister();
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
    GDALDatasetUniquePtr dataset(driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    const char* const options[] = {"ENCODING=", nullptr};
    OGRLayer* layer = dataset->CreateLayer("parcels", nullptr, wkbNone, const_cast<char**>(options));
    struct Spec {
        const char* name;
        OGRFieldType type;
        int width, precision;
    };
    for (const Spec& s : {Spec{"SHBANDO", OFTInteger, 6, 0}, Spec{"SHTHUA", OFTInteger, 6, 0},
                          Spec{"DIENTICH", OFTReal, 12, 2}, Spec{"KH2003", OFTString, 10, 0},
                          Spec{"DIENTICHPL", OFTReal, 12, 2}, Spec{"XAID", OFTInteger, 10, 0},
                          Spec{"THUAID", OFTInteger, 10, 0}, Spec{"TENCHU", OFTString, 50, 0},
                          Spec{"DIACHI", OFTString, 80, 0}, Spec{"DIADANH", OFTString, 50, 0}}) {
        OGRFieldDefn field(s.name, s.type);
        field.SetWidth(s.width);
        field.SetPrecision(s.precision);
        if (layer->CreateField(&field) != OGRERR_NONE) return;
    }
    std::mt19937 random(7);
    const char* uses[] = {"LUC", "ONT", "CLN", "BHK", "NTS", "ODT"};
    for (int i = 0; i < n; ++i) {
        OGRFeatureUniquePtr f(OGRFeature::CreateFeature(layer->GetLayerDefn()));
        const int sheet = i / 500 + 1;
        const int number = random() % 100 == 0 ? i % 500 : i % 500 + 1;  // some repeat the previous number
        f->SetField("SHBANDO", sheet);
        if (random() % 500 != 0) f->SetField("SHTHUA", number);
        f->SetField("DIENTICH", 50.0 + static_cast<double>(random() % 100000) / 100.0);
        if (random() % 500 != 0) f->SetField("KH2003", uses[random() % 6]);
        f->SetField("DIENTICHPL", 50.0);
        f->SetField("XAID", 12345);
        f->SetField("THUAID", 450000000 + sheet * 10000 + number);
        f->SetField("TENCHU", "Nguy\xd6n V\xb5n A");
        f->SetField("DIACHI", "X\xf3m 1");
        f->SetField("DIADANH", "\xae\xe5ng");
        if (layer->CreateFeature(f.get()) != OGRERR_NONE) return;
    }
}

void BM_DbfDuplicateQuery(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    ScratchDir dir;
    const std::string path = dir.file("parcels.dbf");
    writeSampleParcels(path, n);
    long groups = 0;
    for (auto _ : state) {
        // The check opens the connection afresh before each run.
        Connection cn;
        if (Status opened = cn.Open(DbfTable{path}); !opened) {
            state.SkipWithError(opened.error().c_str());
            return;
        }
        Recordset rs;
        const std::string query = "SELECT count(SHTHUA) AS Trung, SHBANDO, SHTHUA, DIENTICH, KH2003 FROM " +
                                  cn.QuoteName("parcels") + " GROUP BY SHBANDO, SHTHUA HAVING Trung > 1";
        if (Status opened = rs.Open(query, cn, adOpenDynamic, adLockOptimistic); !opened) {
            state.SkipWithError(opened.error().c_str());
            return;
        }
        groups = 0;
        for (; !rs.Eof(); (void)rs.MoveNext()) {
            benchmark::DoNotOptimize(rs.Fields().Item("Trung")->Value());
            ++groups;
        }
    }
    state.counters["groups"] = static_cast<double>(groups);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DbfDuplicateQuery)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
