// Drawing one whole field from a white picture (guide lines and all 5184 cell squares):
// one painter call per line and square, against the renderer's direct pixel writes; and
// runs of the window at step widths 1, 10 and 100, and at 100 with the population graph
// open, each also as a share of the model's own chronon rate, measured in the same program.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTimer>
#include <chrono>
#include <cstdint>

#include "FieldRenderer.h"
#include "Ocean.h"
#include "RatioReporter.h"
#include "ReferencePainter.h"
#include "SettledChronon.h"
#include "ukelvane_eng.h"

namespace {

using namespace kelvane;
using bench::Chronon;

const QSize DrawingArea(569, 550);

// The world at the default settings after a few chronons, as a drawn cycle finds it.
struct DrawnWorld {
    DrawnWorld() {
        settings.CellSize = 7;
        settings.GuideLines = true;
        ocean.rules().stopAtExtinction = false;
        ocean.Populate();
        for (int i = 0; i < 50; ++i) {
            ocean.Settle();
            ocean.Advance();
        }
        ocean.Settle();
        settings.DrawThisChronon = true;
    }
    DrawingSettings settings;
    MersenneRandom random{1};
    Ocean ocean{random};
};

void Drawing_plain(benchmark::State& state) {
    DrawnWorld drawn;
    QImage picture(DrawingArea, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (auto _ : state) {
        picture.fill(Qt::white);
        testing::PaintReference(picture, drawn.ocean.world(), drawn.ocean.FieldEdge(),
                                drawn.settings);
        benchmark::DoNotOptimize(picture.constBits());
    }
}

void Drawing_fast(benchmark::State& state) {
    DrawnWorld drawn;
    FieldRenderer renderer;
    renderer.MakePicture(DrawingArea);
    for (auto _ : state) {
        renderer.ClearBitmap();
        renderer.PreparePicture(drawn.settings, drawn.ocean.FieldEdge(), DrawingArea);
        renderer.DrawCells(drawn.ocean.world(), drawn.ocean.FieldEdge(), drawn.settings);
        benchmark::DoNotOptimize(renderer.FieldBitmap().constBits());
    }
}

BENCHMARK(Drawing_plain)->Name("Drawing/plain")->Unit(benchmark::kMicrosecond);
BENCHMARK(Drawing_fast)->Name("Drawing/fast")->Unit(benchmark::kMicrosecond);

// A run of the window as a user makes it, at the step width given: F2 starts it and F2
// stops it again after RunLength, so the cycles, the drawing of every n-th chronon, the
// screen updates and the event processing between the cycles all count. It starts from
// the steady state of the model's benchmark Chronon/model, whose rate it is compared with.
// "chronons/s" is per second of the process's CPU time; "wall chronons/s" is how fast the
// chronon count rises for the user (on a real X server the server's work slows it too).
constexpr std::chrono::milliseconds RunLength(250);

void WindowRun(benchmark::State& state, bool graph) {
    Tfkelvane window;
    window.show();
    if (graph) {
        window.OpenPopulationGraph();
    }
    QCoreApplication::processEvents();
    window.findChild<QCheckBox*>(QStringLiteral("C3"))->setChecked(false);
    window.findChild<QLineEdit*>(QStringLiteral("Edit2"))->setText(QString::number(state.range(0)));
    window.Reseed(bench::SettledSeed);
    window.button3click();
    for (int i = 0; i < bench::SettleChronons; ++i) {
        window.button2click();
    }
    QCoreApplication::processEvents();

    std::int64_t chronons = 0;
    std::chrono::duration<double> wall{};
    for (auto _ : state) {
        const std::int32_t first = window.ocean().world().Chronon;
        const auto start = std::chrono::steady_clock::now();
        QTimer::singleShot(RunLength, &window, &Tfkelvane::button1click);
        window.button1click();
        wall += std::chrono::steady_clock::now() - start;
        chronons += window.ocean().world().Chronon - first;
    }
    state.counters["chronons/s"] =
        benchmark::Counter(static_cast<double>(chronons), benchmark::Counter::kIsRate);
    state.counters["wall chronons/s"] = static_cast<double>(chronons) / wall.count();
}

BENCHMARK_TEMPLATE(Chronon, Ocean)
    ->Name("Chronon/model")
    ->Arg(bench::SettledSeed)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(WindowRun, stepwidth, false)
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->Iterations(4)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WindowRun, graph_stepwidth, true)
    ->Arg(100)
    ->Iterations(4)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The window needs no screen: the offscreen platform unless one is chosen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    return kelvane::bench::RunWithRatios(argc, argv, "Chronon/model/1");
}
