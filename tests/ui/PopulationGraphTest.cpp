// The population graph beside the window: it follows every chronon the window shows, drawn
// or not, repaints at most once per screen refresh during a run, starts again with a new
// population or an emptied field, and closes on its own.
#include <QElapsedTimer>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <functional>
#include <vector>

#include "PopulationGraph.h"
#include "WindowFixture.h"

namespace kelvane::testing {
namespace {

class PopulationGraphTest : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        window->OpenPopulationGraph();
        ASSERT_NE(window->Graph(), nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window->Graph()));
        // The offscreen platform activates every window shown; a desktop leaves the
        // window that was active.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        stopAtExtinctionBox()->setChecked(false);
    }

    const PopulationSeries& series() const { return window->Series(); }

    // The series holds every chronon from 1 to the one the labels show, once each, and
    // ends with the labels' counts.
    void ExpectEveryShownChronon(const char* when) {
        ASSERT_FALSE(series().Empty()) << when;
        const auto& spans = series().Spans();
        std::int32_t next = 1;
        std::int32_t recorded = 0;
        for (const PopulationSpan& span : spans) {
            EXPECT_EQ(span.firstChronon, next) << when;
            next = span.lastChronon + 1;
            recorded += span.chronons;
        }
        const PopulationSpan& last = spans.back();
        EXPECT_EQ(recorded, last.lastChronon) << when;
        EXPECT_EQ(chrononLabel()->text(), QStringLiteral("Chronons %1").arg(last.lastChronon));
        EXPECT_EQ(fishLabel()->text(), QStringLiteral("Fish %1").arg(last.fishLast)) << when;
        EXPECT_EQ(sharkLabel()->text(), QStringLiteral("Sharks %1").arg(last.sharksLast)) << when;
    }

    // The colours in the graph's picture.
    bool Shows(QRgb colour) const {
        const QImage picture =
            window->Graph()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                if ((picture.pixel(x, y) | 0xFF000000u) == colour) {
                    return true;
                }
            }
        }
        return false;
    }
};

TEST_F(PopulationGraphTest, OpensBesideTheWindowWithoutChangingIt) {
    const QWidget* graph = window->Graph();
    EXPECT_TRUE(graph->isWindow());
    EXPECT_EQ(graph->windowTitle(), "Kelvane: population graph");
    EXPECT_FALSE(window->frameGeometry().intersects(graph->frameGeometry()) &&
                 window->screen()->availableGeometry().width() >=
                     window->frameGeometry().width() + graph->frameGeometry().width())
        << "the graph covers the window although the screen has room beside it";
    EXPECT_EQ(window->size(), QSize(771, window->height()));
    EXPECT_EQ(PB1()->size(), QSize(569, 550));
    EXPECT_EQ(window->windowTitle(), "Kelvane");
}

// Step width 100: the run draws every 100th chronon, and the graph still gets every one.
TEST_F(PopulationGraphTest, FollowsEveryChrononOfARunDrawnOrNot) {
    stepWidthEdit()->setText("100");
    stepButton()->click();
    stepButton()->click();
    ExpectEveryShownChronon("after two single steps");
    DuringRun([&] { PressF2(); },
              [&] { QTimer::singleShot(300, window.get(), [&] { PressF2(); }); });
    ASSERT_GT(world().Chronon, 100);
    ExpectEveryShownChronon("after a run");
    QCoreApplication::processEvents();
    EXPECT_TRUE(Shows(Blue));
    EXPECT_TRUE(Shows(DarkRed));
}

TEST_F(PopulationGraphTest, StartsAgainWithANewPopulationOrAnEmptiedField) {
    DuringRun([&] { PressF2(); },
              [&] { QTimer::singleShot(100, window.get(), [&] { PressF2(); }); });
    ASSERT_GT(series().Spans().back().lastChronon, 2);
    struct Case {
        const char* command;
        QAction* (WindowFixture::*item)() const;
        std::int32_t fish, sharks;
    };
    for (const Case& c :
         {Case{"Random starting position", &WindowFixture::randomStartItem, 2592, 155},
          Case{"Delete game field", &WindowFixture::deleteFieldItem, 0, 0},
          Case{"Random starting position", &WindowFixture::randomStartItem, 2592, 155}}) {
        (this->*c.item)()->trigger();
        ASSERT_EQ(series().Spans().size(), 1u) << c.command;
        const PopulationSpan& only = series().Spans().front();
        EXPECT_EQ(only.firstChronon, 1) << c.command;
        EXPECT_EQ(only.fishLast, c.fish) << c.command;
        EXPECT_EQ(only.sharksLast, c.sharks) << c.command;
        EXPECT_EQ(series().FishPeak(), c.fish) << c.command;
    }
}

TEST_F(PopulationGraphTest, RepaintsAtMostOncePerScreenRefreshDuringARun) {
    struct Paints : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            count += event->type() == QEvent::Paint;
            return false;
        }
    } paints;
    window->Graph()->installEventFilter(&paints);
    const qreal hertz = window->Graph()->screen()->refreshRate();
    QElapsedTimer elapsed;
    elapsed.start();
    const std::int32_t first = world().Chronon;
    DuringRun([&] { PressF2(); },
              [&] { QTimer::singleShot(300, window.get(), [&] { PressF2(); }); });
    const double refreshes = static_cast<double>(elapsed.elapsed()) * hertz / 1000.0;
    QCoreApplication::processEvents();
    EXPECT_GT(world().Chronon - first, 0);
    EXPECT_GT(paints.count, 0);
    EXPECT_LE(paints.count, refreshes + 2);
}

// The graph repaints only a few times a second, yet the last change is always painted,
// whether single steps come faster than that or a run ends between two repaints.
TEST_F(PopulationGraphTest, PaintsTheLatestStateAfterChangesComeFasterThanItsRepaints) {
    struct PaintedRevision : QObject {
        const PopulationSeries& series;
        std::uint64_t revision = 0;
        explicit PaintedRevision(const PopulationSeries& s) : series(s) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) {
                revision = series.Revision();
            }
            return false;
        }
    } painted(series());
    window->Graph()->installEventFilter(&painted);
    struct Case {
        const char* how;
        std::function<void()> change;
    };
    const std::vector<Case> cases = {
        {"five single steps in a row",
         [&] {
             for (int i = 0; i < 5; ++i) {
                 stepButton()->click();
             }
         }},
        {"a run at step width 100",
         [&] {
             stepWidthEdit()->setText("100");
             DuringRun([&] { PressF2(); },
                       [&] { QTimer::singleShot(300, window.get(), [&] { PressF2(); }); });
         }},
    };
    for (const Case& c : cases) {
        const std::uint64_t before = series().Revision();
        c.change();
        ASSERT_NE(series().Revision(), before) << c.how;
        EXPECT_TRUE(QTest::qWaitFor([&] { return painted.revision == series().Revision(); }))
            << c.how << ": the graph last painted revision " << painted.revision << " of "
            << series().Revision();
    }
}

// Closed on its own, the graph leaves the window and its runs alone.
TEST_F(PopulationGraphTest, ClosesOnItsOwn) {
    EXPECT_FALSE(window->Graph()->testAttribute(Qt::WA_QuitOnClose))
        << "an open graph would keep the program alive after the main window closed";
    window->Graph()->close();
    EXPECT_FALSE(window->Graph()->isVisible());
    EXPECT_TRUE(window->isVisible());
    DuringRun([&] { PressF2(); }, [&] { PressF2(); });
    EXPECT_TRUE(flags().Halted);
    EXPECT_GE(world().Chronon, 2);
}

// The charts saved as PNG (the graph's size without its bar) and, where the window is
// built with Qt SVG, as SVG; a folder that does not exist is refused by name, and nothing
// is left behind.
TEST_F(PopulationGraphTest, SavesItsChartsAsPngOrSvg) {
    stepButton()->click();
    stepButton()->click();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    PopulationGraph* graph = window->Graph();
    QString error;
    const QString png = folder.filePath(QStringLiteral("graph.png"));
    ASSERT_TRUE(graph->SaveCharts(png, error)) << error.toStdString();
    const QImage picture(png);
    EXPECT_EQ(picture.width(), graph->width());
    EXPECT_LT(picture.height(), graph->height());
    EXPECT_GT(picture.height(), graph->height() / 2);

    const QString svg = folder.filePath(QStringLiteral("graph.svg"));
    if (graph->SaveCharts(svg, error)) {
        QFile file(svg);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        EXPECT_TRUE(text.contains("<svg")) << "written as PNG, not as SVG";
        EXPECT_TRUE(text.contains("sharks against fish")) << "the axes' text as text";
    } else {
        EXPECT_TRUE(error.contains(QStringLiteral("PNG only"))) << error.toStdString();
    }

    const QString missing = folder.filePath(QStringLiteral("no-such-folder/graph.png"));
    EXPECT_FALSE(graph->SaveCharts(missing, error));
    EXPECT_TRUE(error.contains(missing)) << error.toStdString();
    EXPECT_FALSE(QFile::exists(missing));
}

}  // namespace
}  // namespace kelvane::testing
