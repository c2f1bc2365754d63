// The layer properties dialog on the parcels of an N-parcel sample commune,
// offscreen, the dialog loaded outside the timing:
// BM_UniqueValuesBuild/N: entering the unique-values tab and building the
// legend of KH2003 (one pass over the records, one preview row per value).
// BM_ClassBreaksBuild/N: "Reset Legend" of five classes over DIENTICH (the
// statistics come from the records held in memory; the file is not read again).
// The commune is written once per size into a temporary folder, or into
// $LANDSUITE_BENCH_DIR when it is set (kept there for later runs).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "bench/bench_commune.h"
#include "common/map/draw/class_breaks_renderer.h"
#include "common/map/data/data_connection.h"
#include "common/map/data/map_layer.h"
#include "common/map/draw/value_map_renderer.h"
#include "samples/samplecommune.h"
#include "symbology/dialog_widgets.h"
#include "symbology/frm_layer_symbol.h"

namespace fs = std::filesystem;
using land::symbology::FrmLayerSymbol;

namespace {

QApplication& app() {
    static int argc = 1;
    static char name[] = "bench_symbology";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *instance;
}

// The parcels layer of the sample commune of n parcels, written on first use.
std::shared_ptr<land::map::MapLayer> parcels(int n, benchmark::State& state) {
    const fs::path dir = land::bench::communeFolder(n, state);
    if (state.error_occurred()) return nullptr;
    auto layer = land::bench::openLayer(dir, land::samples::kParcelsFile);
    if (!layer) {
        state.SkipWithError("cannot open the parcels");
        return nullptr;
    }
    layer->Name = "parcels";
    return layer;
}

std::unique_ptr<FrmLayerSymbol> loadedDialog(const std::shared_ptr<land::map::MapLayer>& layer) {
    land::symbology::LayerSymbolHost host;
    host.activeLayer = [layer] { return layer; };
    auto dialog = std::make_unique<FrmLayerSymbol>(host);
    dialog->Form_Load();
    return dialog;
}

void BM_UniqueValuesBuild(benchmark::State& state) {
    app();
    auto layer = parcels(static_cast<int>(state.range(0)), state);
    if (!layer) return;
    int values = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto dialog = loadedDialog(layer);
        state.ResumeTiming();
        dialog->sstLayerProp->setTab(land::symbology::kTabUniqueValues);
        dialog->cboUV->setCurrentIndex(dialog->cboUV->findText(QStringLiteral("KH2003")));
        dialog->cmdUV_Click();
        values = dialog->uvRenderer ? dialog->uvRenderer->ValueCount() : 0;
        state.PauseTiming();
        dialog.reset();
        state.ResumeTiming();
    }
    state.counters["values"] = values;
}
BENCHMARK(BM_UniqueValuesBuild)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_ClassBreaksBuild(benchmark::State& state) {
    app();
    auto layer = parcels(static_cast<int>(state.range(0)), state);
    if (!layer) return;
    auto dialog = loadedDialog(layer);
    dialog->sstLayerProp->setTab(land::symbology::kTabClasses);
    dialog->cboCB[0]->setCurrentIndex(dialog->cboCB[0]->findText(QStringLiteral("DIENTICH")));
    dialog->cboCB[1]->setCurrentIndex(dialog->cboCB[1]->findText(QStringLiteral("5")));
    for (auto _ : state) {
        dialog->cmdCB_Click();
        benchmark::DoNotOptimize(dialog->cbRenderer.get());
    }
    if (!dialog->cbRenderer || dialog->cbRenderer->BreakCount() != 4) state.SkipWithError("no five classes built");
}
BENCHMARK(BM_ClassBreaksBuild)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
