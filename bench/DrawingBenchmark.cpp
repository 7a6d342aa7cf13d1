// Drawing one whole field from a white picture (guide lines and all 5184 cell squares):
// one painter call per line and square, against the renderer's direct pixel writes; and a
// run of the window, cycle after cycle with its drawing and its event processing, at step
// widths 1 and 100.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>

#include "FieldRenderer.h"
#include "Ocean.h"
#include "RatioReporter.h"
#include "ReferencePainter.h"
#include "ukelvane_eng.h"

namespace {

using namespace kelvane;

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

// One pass of the run loop: a cycle with a step, then the pending events.
void WindowRun(benchmark::State& state) {
    Tfkelvane window;
    window.show();
    QCoreApplication::processEvents();
    window.findChild<QCheckBox*>(QStringLiteral("C3"))->setChecked(false);
    window.findChild<QLineEdit*>(QStringLiteral("Edit2"))->setText(QString::number(state.range(0)));
    for (auto _ : state) {
        window.flags().StepRequested = true;
        window.RunCycle();
        QCoreApplication::processEvents();
    }
    state.counters["chronons/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(WindowRun)->Name("WindowRun/stepwidth")->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // The window needs no screen: the offscreen platform unless one is chosen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    return kelvane::bench::RunWithRatios(argc, argv);
}
