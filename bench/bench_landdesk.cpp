// BM_OpenFirstFrame/N: opening the parcels of an N-parcel sample commune in
// Landdesk's main window and drawing the first full frame of its map, on the
// offscreen platform. The commune is written once per size into a temporary
// folder; the window is made and closed outside the timing.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>

#include <memory>

#include "bench/window_bench.h"
#include "common/map/map.h"
#include "landdesk/workspace/frm_main.h"

namespace {

using land::bench::communeFolder;

QApplication& app() { return land::bench::windowApp(); }

void BM_OpenFirstFrame(benchmark::State& state) {
    app();
    const QString parcels = communeFolder(static_cast<int>(state.range(0))) + QStringLiteral("/parcels.shp");
    for (auto _ : state) {
        state.PauseTiming();
        auto form = std::make_unique<land::desk::FrmMain>();
        form->resize(1024, 768);
        form->show();
        QApplication::processEvents();
        state.ResumeTiming();

        form->openFiles({parcels});
        const QImage frame = form->MapMain->grab().toImage();
        benchmark::DoNotOptimize(frame.constBits());

        state.PauseTiming();
        if (form->MapMain->Layers().Count() != 1) state.SkipWithError("the parcels did not open");
        form.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenFirstFrame)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
