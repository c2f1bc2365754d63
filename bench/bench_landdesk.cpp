// Landdesk's main window on an N-parcel sample commune, offscreen, at
// 1024 x 768; every figure is up to the whole frame of the map (its layers,
// labels and error marks) and reports the process's peak memory.
//
// BM_OpenFirstFrame/N: the parcels and the houses opened, to the first frame.
// BM_LabelsFullExtent/N: Draw Label ticked on the parcels at full extent.
// BM_ZoomLabelsErrors/N: a zoom in to half the commune's width, with Draw Label
// and Err. Message ticked.
// BM_Pan/N: the map moved by a drag of a fifth of its width, at full extent.
// BM_OpenDgn/N: the commune's DGN drawing opened, to the first frame.
// BM_OpenDgnMixed/N: the commune's map sheets (a DGN drawing of parcel shapes
// and parcel-number texts) opened, to the first frame.
//
// The commune is written once per size; the window is made and closed
// outside the timing.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>

#include <memory>

#include "bench/window_bench.h"
#include "common/map/widgets/map.h"
#include "landdesk/workspace/frm_main.h"

namespace {

using land::bench::communeFolder;
using land::desk::FrmMain;

QApplication& app() { return land::bench::windowApp(); }

QString communeFile(const benchmark::State& state, const char* name) {
    return communeFolder(static_cast<int>(state.range(0))) + QLatin1Char('/') + QLatin1String(name);
}

std::unique_ptr<FrmMain> newWindow() {
    auto form = std::make_unique<FrmMain>();
    form->resize(1024, 768);
    form->show();
    QApplication::processEvents();
    return form;
}

// The whole frame of the map as the window shows it; one too big to draw at
// once is drawn beside the window, up to its end.
void drawFrame(FrmMain& form) {
    benchmark::DoNotOptimize(form.MapMain->grab().toImage().constBits());
    while (form.MapMain->isComposing()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    benchmark::DoNotOptimize(form.MapMain->frame().constBits());
}

void closeWindow(std::unique_ptr<FrmMain>& form) {
    form.reset();
    QApplication::processEvents();
}

// Opening `files` in a new window, to the first frame, once per iteration.
void openToFirstFrame(benchmark::State& state, const QStringList& files) {
    app();
    for (auto _ : state) {
        state.PauseTiming();
        auto form = newWindow();
        state.ResumeTiming();

        form->openFiles(files);
        drawFrame(*form);

        state.PauseTiming();
        if (form->MapMain->Layers().Count() != files.size()) state.SkipWithError("the files did not open");
        closeWindow(form);
        state.ResumeTiming();
    }
    land::bench::reportPeakRss(state);
}

void BM_OpenFirstFrame(benchmark::State& state) {
    openToFirstFrame(state,
                     {communeFile(state, land::samples::kParcelsFile), communeFile(state, land::samples::kHousesFile)});
}
BENCHMARK(BM_OpenFirstFrame)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_OpenDgn(benchmark::State& state) {
    openToFirstFrame(state, {communeFile(state, land::samples::kBoundariesFile)});
}
BENCHMARK(BM_OpenDgn)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_OpenDgnMixed(benchmark::State& state) {
    openToFirstFrame(state, {communeFile(state, land::samples::kSheetsFile)});
}
BENCHMARK(BM_OpenDgnMixed)->Arg(100000)->Unit(benchmark::kMillisecond);

// A window showing the parcels and houses, the parcels chosen in the layer box.
std::unique_ptr<FrmMain> parcelWindow(benchmark::State& state) {
    app();
    auto form = newWindow();
    form->openFiles({communeFile(state, land::samples::kParcelsFile), communeFile(state, land::samples::kHousesFile)});
    form->cbolayer->setCurrentText(QString::fromLatin1(land::samples::kParcelsFile));
    drawFrame(*form);
    return form;
}

void tick(QCheckBox* box, bool on) { box->setChecked(on); }

void BM_LabelsFullExtent(benchmark::State& state) {
    auto form = parcelWindow(state);
    for (auto _ : state) {
        tick(form->Check1, true);
        form->Check1_Click();
        drawFrame(*form);

        state.PauseTiming();
        tick(form->Check1, false);
        form->Check1_Click();
        drawFrame(*form);
        state.ResumeTiming();
    }
    land::bench::reportPeakRss(state);
    closeWindow(form);
}
BENCHMARK(BM_LabelsFullExtent)->Arg(100000)->Unit(benchmark::kMillisecond);

// A rectangle of a fraction `f` of `full`, centred on (cx, cy) as fractions of it.
land::map::Rectangle part(const land::map::Rectangle& full, double f, double cx, double cy) {
    land::map::Rectangle r;
    const double w = full.Width() * f, h = full.Height() * f;
    r.Left = full.Left + full.Width() * cx - w / 2;
    r.Right = r.Left + w;
    r.Bottom = full.Bottom + full.Height() * cy - h / 2;
    r.Top = r.Bottom + h;
    return r;
}

void BM_ZoomLabelsErrors(benchmark::State& state) {
    auto form = parcelWindow(state);
    tick(form->Check1, true);
    tick(form->ChkLoi, true);
    drawFrame(*form);
    const land::map::Rectangle full = form->MapMain->FullExtent();
    // A first zoom in from the whole commune: to half its width (a quarter of
    // its parcels), in turn at two places.
    const land::map::Rectangle zooms[] = {part(full, 0.5, 0.45, 0.45), part(full, 0.5, 0.55, 0.55)};
    size_t next = 0;
    for (auto _ : state) {
        form->MapMain->setExtent(zooms[next++ % 2]);
        drawFrame(*form);

        state.PauseTiming();
        form->MapMain->setExtent(full);
        drawFrame(*form);
        state.ResumeTiming();
    }
    land::bench::reportPeakRss(state);
    closeWindow(form);
}
BENCHMARK(BM_ZoomLabelsErrors)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_Pan(benchmark::State& state) {
    auto form = parcelWindow(state);
    const double step = form->MapMain->Extent().Width() / 5;
    int direction = 1;
    for (auto _ : state) {
        const land::map::Point c = form->MapMain->Extent().Center();
        form->MapMain->CenterAt(c.X + direction * step, c.Y);
        drawFrame(*form);
        direction = -direction;
    }
    land::bench::reportPeakRss(state);
    closeWindow(form);
}
BENCHMARK(BM_Pan)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
