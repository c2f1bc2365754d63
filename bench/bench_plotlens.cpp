// BM_PlotlensFirstFrame/N: the add-layer command of Plotlens's main window on
// the parcels and then the houses of an N-parcel sample commune (the file
// dialog answered by a script), up to the first full frame of the map with
// the scale field written; it reports the process's peak memory. BM_MapTip/N: the map tip under the pointer on that
// layer, as a mouse move over the map finds and shows it. Offscreen; the commune is written once per size into a
// temporary folder.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "bench/window_bench.h"
#include "common/map/widgets/map.h"
#include "common/ui/scripted_dialogs.h"
#include "plotlens/frm_main.h"

namespace {

using land::bench::communeFolder;

QApplication& app() { return land::bench::windowApp(); }

std::unique_ptr<land::lens::FrmMain> newWindow() {
    auto form = std::make_unique<land::lens::FrmMain>(false);
    form->resize(1024, 768);
    form->show();
    QApplication::processEvents();
    return form;
}

void BM_PlotlensFirstFrame(benchmark::State& state) {
    app();
    const QString folder = communeFolder(static_cast<int>(state.range(0)));
    land::ui::ScriptedDialogs script;
    land::ui::DialogsScope scope(script);
    for (auto _ : state) {
        state.PauseTiming();
        auto form = newWindow();
        form->strMapUnits = "Meters";  // so that the scale field computes a ratio
        script.answerOpenFile(folder + QStringLiteral("/parcels.shp"));
        script.answerOpenFile(folder + QStringLiteral("/houses.shp"));
        state.ResumeTiming();

        form->mnuAddLayer_Click();
        form->mnuAddLayer_Click();
        const QImage frame = form->mapDisp->grab().toImage();
        benchmark::DoNotOptimize(frame.constBits());

        state.PauseTiming();
        if (form->mapDisp->Layers().Count() != 2) state.SkipWithError("the parcels and houses did not open");
        if (!form->panelText(1).startsWith(QStringLiteral("RATIO Scale 1 : "))) state.SkipWithError("no scale written");
        form.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    land::bench::reportPeakRss(state);
}
BENCHMARK(BM_PlotlensFirstFrame)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_MapTip(benchmark::State& state) {
    app();
    const QString parcels = communeFolder(static_cast<int>(state.range(0))) + QStringLiteral("/parcels.shp");
    land::ui::ScriptedDialogs script;
    land::ui::DialogsScope scope(script);
    auto form = newWindow();
    script.answerOpenFile(parcels);
    form->mnuAddLayer_Click();
    form->mapDisp->grab();
    form->chkTipLayer->click();
    form->cboTipField->setCurrentText(QStringLiteral("SHTHUA"));
    // The pointer over 64 parcels spread through the file, visited in turn.
    std::vector<std::pair<double, double>> points;
    auto records = form->mapDisp->Layers().Item(0)->Records();
    const long step = std::max(1L, records->Count() / 64);
    long k = 0;
    for (records->MoveFirst(); !records->Eof(); records->MoveNext(), ++k) {
        if (k % step) continue;
        const land::map::Point c = records->shape().Centroid();
        points.emplace_back(form->mapDisp->FromMapX(c.X), form->mapDisp->FromMapY(c.Y));
    }
    size_t next = 0, shown = 0;
    for (auto _ : state) {
        const auto& [x, y] = points[next++ % points.size()];
        form->mapDisp_MouseMove(0, 0, x, y);
        shown += !form->mapTipText().isEmpty();
    }
    if (shown == 0) state.SkipWithError("no map tip was shown");
    state.counters["shown"] = static_cast<double>(shown) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MapTip)->Arg(20000)->Unit(benchmark::kMicrosecond);

}  // namespace
