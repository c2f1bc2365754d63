// Speed of the commune conversion: BM_ConvertCommune/N converts a sample
// commune of N owners (about 2N parcels and registrations) from its MOREN
// database into its KORAD database through the import window's handler, with
// the dialogs scripted and the offscreen platform. Every iteration is a full
// run: the removal of the commune's rows written by the one before, the
// sheet maxima, every owner, certificate, parcel and registration.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <memory>

#include "common/testing/temp_dir.h"
#include "common/ui/scripted_dialogs.h"
#include "landdesk/conversion/frm_xls_mdb.h"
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

void BM_ConvertCommune(benchmark::State& state) {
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
    ui::ScriptedDialogs dialogs([&state](const QString& message) { state.SkipWithError(message.toStdString().c_str()); });
    ui::DialogsScope scope(dialogs);
    auto window = std::make_unique<conversion::FrmXlsMdb>("");
    window->Form_Load();
    if (!window->cnSource.Open(db::AccessFile{moren, ""}) || !window->cnTarget.Open(db::AccessFile{korad, ""})) {
        state.SkipWithError("cannot open the sample databases");
        return;
    }
    window->lngXaID = options.xaId;
    for (auto _ : state) {
        dialogs.answerMessageBox(ui::vbOK, QStringLiteral("Đã thực hiện xong"));
        window->cmdChange_Click();
    }
    state.SetItemsProcessed(state.iterations() * owners);
    state.counters["parcels"] = static_cast<double>(commune.parcels.size());
}
BENCHMARK(BM_ConvertCommune)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
