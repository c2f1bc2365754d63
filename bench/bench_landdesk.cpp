// BM_OpenFirstFrame/N: opening the parcels of an N-parcel sample commune in
// Landdesk's main window and drawing the first full frame of its map, on the
// offscreen platform. The commune is written once per size into a temporary
// folder; the window is made and closed outside the timing.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <map>
#include <memory>

#include "common/map/map.h"
#include "landdesk/workspace/frm_main.h"
#include "samples/samplecommune.h"

namespace {

QApplication& app() {
    static int argc = 1;
    static char name[] = "bench_landdesk";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *instance;
}

// The folder of the sample commune of `parcels` parcels, written on first use.
const QString& communeFolder(int parcels) {
    static QTemporaryDir root;
    static std::map<int, QString> folders;
    auto it = folders.find(parcels);
    if (it == folders.end()) {
        const QString folder = root.path() + QStringLiteral("/commune%1").arg(parcels);
        land::samples::CommuneOptions options;
        options.parcels = parcels;
        options.seed = 1;
        if (auto st = land::samples::writeCommune(options, folder.toStdString()); !st) qFatal("%s", st.error().c_str());
        it = folders.emplace(parcels, folder).first;
    }
    return it->second;
}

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
