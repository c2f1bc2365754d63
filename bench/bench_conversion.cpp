// Speed of the commune conversion: BM_ConvertCommune/N converts a sample
// commune of N owners (about 2N parcels and registrations) from its MOREN
// database into its KORAD Access file through the import window's handler (and
// BM_ConvertCommuneMySQL into the KORAD database on the MariaDB server), with
// the dialogs scripted and the offscreen platform. Every iteration is a full
// run: the removal of the commune's rows written by the one before (an
// untimed run comes first), the sheet maxima, every owner, certificate,
// parcel and registration.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/db/recordset.h"
#include "common/testing/temp_dir.h"
#include "common/ui/scripted_dialogs.h"
#include "landdesk/conversion/frm_mysql.h"
#include "landdesk/conversion/frm_xls_mdb.h"
#include "samples/korad_server.h"
#include "samples/land_databases.h"

namespace {

using namespace land;

QApplication& app() {
    static int argc = 1;
    static char name[] = "bench_conversion";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return new QApplication(argc, argv);
    }();
    return *instance;
}

// Writes the sample commune of state.range(0) owners, opens its MOREN file in
// a new window, opens the window's target with openTarget (given the KORAD
// sample file) and clicks "Chuyển đổi" once per iteration.
template <class Window>
void convertSample(benchmark::State& state, const std::function<std::unique_ptr<Window>()>& makeWindow,
                   const std::function<bool(Window&, const std::string& korad)>& openTarget) {
    app();
    const int owners = static_cast<int>(state.range(0));
    testing::TempDir dir;
    samples::CommuneOptions options;
    options.parcels = 2 * owners;
    samples::Commune commune;
    const std::string moren = dir.file(samples::kMorenFile), korad = dir.file(samples::koradFileName(options.xaId));
    if (!samples::buildCommune(options, commune) || !samples::writeMorenDatabase(commune, moren) ||
        !samples::writeKoradDatabase(commune, korad, "")) {
        state.SkipWithError("cannot write the sample databases");
        return;
    }
    ui::ScriptedDialogs dialogs(
        [&state](const QString& message) { state.SkipWithError(message.toStdString().c_str()); });
    ui::DialogsScope scope(dialogs);
    std::unique_ptr<Window> window = makeWindow();
    window->Form_Load();
    if (!window->cnSource.Open(db::AccessFile{moren, ""}) || !openTarget(*window, korad)) {
        state.SkipWithError("cannot open the sample databases");
        return;
    }
    window->lngXaID = options.xaId;
    // One run before the timing, so that every timed run is alike: it removes
    // the rows of the run before and writes into tables that have held them
    // (a server's first rows into new tables cost it the growth of its files).
    dialogs.answerMessageBox(ui::vbOK, QStringLiteral("Đã thực hiện xong"));
    window->cmdChange_Click();
    for (auto _ : state) {
        dialogs.answerMessageBox(ui::vbOK, QStringLiteral("Đã thực hiện xong"));
        window->cmdChange_Click();
    }
    state.SetItemsProcessed(state.iterations() * owners);
    state.counters["parcels"] = static_cast<double>(commune.parcels.size());
}

void BM_ConvertCommune(benchmark::State& state) {
    using conversion::FrmXlsMdb;
    convertSample<FrmXlsMdb>(
        state, [] { return std::make_unique<FrmXlsMdb>(""); },
        [](FrmXlsMdb& window, const std::string& korad) {
            return window.cnTarget.Open(db::AccessFile{korad, ""}).ok();
        });
}
BENCHMARK(BM_ConvertCommune)->Arg(5000)->Unit(benchmark::kMillisecond);

// A commune ten times as large into a KORAD file without secondary indexes,
// as many users' files are: the run's cost must not depend on them.
void BM_ConvertCommuneNoIndex(benchmark::State& state) {
    using conversion::FrmXlsMdb;
    convertSample<FrmXlsMdb>(
        state, [] { return std::make_unique<FrmXlsMdb>(""); },
        [](FrmXlsMdb& window, const std::string& korad) {
            if (!window.cnTarget.Open(db::AccessFile{korad, ""})) return false;
            auto indexes =
                window.cnTarget.Execute("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL");
            if (!indexes) return false;
            std::vector<std::string> names;
            for (; indexes->State() == db::adStateOpen && !indexes->Eof(); (void)indexes->MoveNext())
                names.push_back(indexes->Fields().Item(size_t{0})->Value()->toString());
            for (const std::string& name : names)
                if (!window.cnTarget.Execute("DROP INDEX " + window.cnTarget.QuoteName(name))) return false;
            return true;
        });
}
BENCHMARK(BM_ConvertCommuneNoIndex)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same commune into the KORAD database on the private MariaDB server
// (scripts/bench starts it), through the MySQL import window's handler.
void BM_ConvertCommuneMySQL(benchmark::State& state) {
    const char* user = std::getenv("LANDSUITE_MARIADB_USER");
    const char* socket = std::getenv("LANDSUITE_MARIADB_SOCKET");
    const char* database = std::getenv("LANDSUITE_MARIADB_DATABASE");
    if (!user || !socket || !database) {
        state.SkipWithError("no MariaDB server (run through scripts/bench)");
        return;
    }
    const char* password = std::getenv("LANDSUITE_MARIADB_PASSWORD");
    const db::MariaDbServer server{"localhost", database, user, password ? password : "", 0, socket};
    using conversion::FrmMySql;
    convertSample<FrmMySql>(
        state, [] { return std::make_unique<FrmMySql>(); },
        [&server](FrmMySql& window, const std::string& korad) {
            return window.cnTarget.Open(server).ok() && samples::copyKoradToServer(korad, window.cnTarget).ok();
        });
}
BENCHMARK(BM_ConvertCommuneMySQL)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
