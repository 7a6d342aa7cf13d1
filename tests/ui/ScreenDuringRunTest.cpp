#include <QCheckBox>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <map>

#include "WindowFixture.h"

namespace kelvane::testing {
namespace {

// What the screen shows of the four status labels: the text each had when it was last
// painted, and how often each was painted.
class LabelPaints : public QObject {
public:
    explicit LabelPaints(const WindowFixture& fixture)
        : labels_{fixture.chrononLabel(), fixture.fieldLabel(), fixture.fishLabel(),
                  fixture.sharkLabel()} {
        for (QLabel* label : labels_) {
            label->installEventFilter(this);
            label->repaint();  // what the screen shows now
        }
        counts_.clear();
    }

    // Every label's text has been painted since it was last written.
    void ExpectScreenUpToDate(const char* when) const {
        for (const QLabel* label : labels_) {
            const auto painted = painted_.find(label);
            ASSERT_NE(painted, painted_.end()) << label->objectName().toStdString() << " " << when;
            EXPECT_EQ(painted->second, label->text()) << when;
        }
    }
    int Count(const QLabel* label) const { return counts_.count(label) ? counts_.at(label) : 0; }
    const QLabel* First() const { return labels_.front(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            const auto* label = static_cast<const QLabel*>(watched);
            painted_[label] = label->text();
            ++counts_[label];
        }
        return false;
    }

private:
    std::vector<QLabel*> labels_;
    std::map<const QLabel*, QString> painted_;
    std::map<const QLabel*, int> counts_;
};

// A fast run that draws only every 100th chronon and does not stop by itself.
class ScreenDuringRunTest : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        stopAtExtinctionBox()->setChecked(false);
        stepWidthEdit()->setText("100");
    }
};

TEST_F(ScreenDuringRunTest, TheLatestCountsAreOnTheScreenWhenARunEnds) {
    LabelPaints paints(*this);
    DuringRun([&] { PressF2(); },
              [&] { QTimer::singleShot(50, window.get(), [&] { PressF2(); }); });
    QCoreApplication::processEvents();  // the event loop's next pass
    paints.ExpectScreenUpToDate("after the run");
    EXPECT_EQ(chrononLabel()->text(), QStringLiteral("Chronons %1").arg(world().Chronon - 1));
}

// A pause of 1,000,000 ms after the first cycle: it sleeps in slices with events handled
// in between, and the counts of that cycle are on the screen before the first slice.
TEST_F(ScreenDuringRunTest, TheLatestCountsAreOnTheScreenDuringAPause) {
    delayEdit()->setText("1000");
    LabelPaints paints(*this);
    DuringRun([&] { PressF2(); },
              [&] {
                  QTimer::singleShot(100, window.get(), [&] {
                      EXPECT_EQ(world().Chronon, 2);
                      paints.ExpectScreenUpToDate("in the pause");
                      PressF2();
                  });
              });
}

TEST_F(ScreenDuringRunTest, TheLatestCountsAreOnTheScreenWhileTheErrorBoxWaits) {
    LabelPaints paints(*this);
    ErrorBox box;
    // Right after the first cycle, whose counts are new.
    DuringRun([&] { PressF2(); },
              [&] {
                  box = AnswerErrorBox(
                      [&] { delayEdit()->setText("x"); },  // refused: the box waits for OK
                      [&] { paints.ExpectScreenUpToDate("with the error box open"); });
                  window->button1click();  // the box took the focus along
              });
    EXPECT_TRUE(box.shown);
}

// The run holds while the "Settings" list is open, with its counts on the screen, and goes
// on when the list closes.
TEST_F(ScreenDuringRunTest, AnOpenMenuHoldsTheRunUntilItCloses) {
    QMenuBar* bar = mainMenu();
    QMenu* list = settingsMenu();
    LabelPaints paints(*this);
    std::int32_t atOpening = 0;
    bool held = false;
    bool resumed = false;
    QTimer watchResumption;
    watchResumption.setInterval(1);
    QObject::connect(&watchResumption, &QTimer::timeout, [&] {
        if (held && world().Chronon > atOpening) {
            resumed = true;
            watchResumption.stop();
            PressF2();
        }
    });
    DuringRun([&] { PressF2(); },
              [&] {
                  QTest::mouseClick(bar, Qt::LeftButton, {},
                                    bar->actionGeometry(list->menuAction()).center());
                  ASSERT_TRUE(list->isVisible());
                  atOpening = world().Chronon;
                  QTimer::singleShot(100, window.get(), [&] {
                      EXPECT_TRUE(list->isVisible());
                      EXPECT_FALSE(flags().Halted);
                      EXPECT_EQ(world().Chronon, atOpening);
                      paints.ExpectScreenUpToDate("with the menu open");
                      held = true;
                      QTest::keyClick(list, Qt::Key_Escape);  // closes the list only
                      EXPECT_FALSE(list->isVisible());
                  });
                  watchResumption.start();
              });
    EXPECT_TRUE(held);
    EXPECT_TRUE(resumed);
    EXPECT_TRUE(window->isVisible());
}

// However fast the cycles come, the labels are painted no more often than the screen
// refreshes (plus the painting at the end of the run).
TEST_F(ScreenDuringRunTest, LabelsArePaintedAtMostOncePerScreenRefresh) {
    LabelPaints paints(*this);
    const qreal hertz = window->screen()->refreshRate();
    ASSERT_GT(hertz, 0);
    const std::int32_t first = world().Chronon;
    QElapsedTimer elapsed;
    elapsed.start();
    DuringRun([&] { PressF2(); },
              [&] { QTimer::singleShot(300, window.get(), [&] { PressF2(); }); });
    const double refreshes = static_cast<double>(elapsed.elapsed()) * hertz / 1000.0;
    QCoreApplication::processEvents();
    const int cycles = world().Chronon - first;
    ASSERT_GT(cycles, 0);
    EXPECT_LE(paints.Count(paints.First()), refreshes + 2) << cycles << " cycles";
    paints.ExpectScreenUpToDate("after the run");
}

// At delay 0 the screen shows the picture and the counts of one chronon whenever it is
// painted: the fish and shark cells of the picture PB1 holds are the counts its labels
// show, sampled many times during fast runs at step widths 1 and 7.
TEST_F(ScreenDuringRunTest, PictureAndCountsShowTheSameChronon) {
    for (const char* stepWidth : {"1", "7"}) {
        stepWidthEdit()->setText(stepWidth);
        int samples = 0;
        int mismatches = 0;
        QTimer sample;
        sample.setInterval(3);
        QObject::connect(&sample, &QTimer::timeout, [&] {
            int fish = 0;
            int sharks = 0;
            for (int x = 1; x <= 72; ++x) {
                for (int y = 1; y <= 72; ++y) {
                    fish += ShownCell(x, y) == Blue;
                    sharks += ShownCell(x, y) == DarkRed;
                }
            }
            ++samples;
            if (fishLabel()->text() != QStringLiteral("Fish %1").arg(fish) ||
                sharkLabel()->text() != QStringLiteral("Sharks %1").arg(sharks)) {
                ++mismatches;
                ADD_FAILURE() << "step width " << stepWidth << ": the picture has " << fish
                              << " fish and " << sharks << " sharks, the labels show "
                              << fishLabel()->text().toStdString() << ", "
                              << sharkLabel()->text().toStdString();
            }
            if (samples == 40 || mismatches > 2) {
                PressF2();
            }
        });
        DuringRun([&] { PressF2(); }, [&] { sample.start(); });
        EXPECT_GE(samples, 40) << "step width " << stepWidth;
    }
}

}  // namespace
}  // namespace kelvane::testing
