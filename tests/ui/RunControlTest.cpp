/*
 * Drives the main window through keys, mouse clicks and menu commands to check how a run starts,
 * stops, single-steps and ends when the window closes. Each test acts through the fixture's
 * accessors, then reads the run flags, the world's chronon and counts, and the visible labels,
 * caption and picture. DuringRun takes one callable that starts a run and one invoked while it
 * goes on, and the checks after it expect the idle state. The chronon label trails the world by
 * one: a world at chronon 2 shows "Chronons 1".
 */
#include <QCheckBox>
#include <QPushButton>

#include "WindowFixture.h"

namespace kelvane::testing {
namespace {

class RunControlTest : public WindowFixture {
protected:
    QString Button1Caption() const { return runButton()->text(); }
    bool SimulationMarked() const { return simulationItem()->isChecked(); }

    // No run shows in three places that must agree: the halted flag, the first button's caption
    // back to its start text, and the simulation menu item unchecked.
    void ExpectIdle() {
        EXPECT_TRUE(flags().Halted);
        EXPECT_EQ(Button1Caption(), "Simulation (F2)");
        EXPECT_FALSE(SimulationMarked());
    }
};

TEST_F(RunControlTest, F2StartsARunAndF2AgainStopsIt) {
    // With focus in an edit, F2 must still reach the run control and type nothing, so the edit's
    // text stays 50.
    fishPercentEdit()->setFocus();
    DuringRun([&] { PressF2(); },
              [&] {
                  EXPECT_FALSE(flags().Halted);
                  EXPECT_EQ(Button1Caption(), "Stop (F2)");
                  EXPECT_TRUE(SimulationMarked());
                  EXPECT_GE(world().Chronon, 2);
                  PressF2();
              });
    ExpectIdle();
    EXPECT_EQ(fishPercentEdit()->text(), "50");
}

TEST_F(RunControlTest, SpaceDuringARunStopsItWithoutAStep) {
    // With focus in the shark edit, space stops the run instead of stepping, and no space is typed
    // into the edit.
    sharkPercentEdit()->setFocus();
    std::int32_t chrononAtSpace = 0;
    DuringRun([&] { PressF2(); },
              [&] {
                  chrononAtSpace = world().Chronon;
                  QTest::keyClick(sharkPercentEdit(), Qt::Key_Space);
              });
    ExpectIdle();
    EXPECT_EQ(world().Chronon, chrononAtSpace);
    EXPECT_EQ(sharkPercentEdit()->text(), "3");

    QTest::keyClick(sharkPercentEdit(), Qt::Key_Space);  // now it steps
    EXPECT_EQ(world().Chronon, chrononAtSpace + 1);
    ExpectIdle();
}

TEST_F(RunControlTest, SpaceOnAFocusedButtonStepsAndPressesNothing) {
    auto* button1 = runButton();
    button1->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), button1);
    // A focused push button takes space as a click in Qt; here space is a single step instead, so
    // the button is not pressed and no run starts.
    QTest::keyClick(button1, Qt::Key_Space);
    EXPECT_EQ(world().Chronon, 2);  // one step, no run
    ExpectIdle();
}

TEST_F(RunControlTest, EscInAFocusedEditClosesTheWindow) {
    fastingEdit()->setFocus();
    QTest::keyClick(fastingEdit(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(flags().Halted);
}

// Commands that during a run only stop it, and act when given again afterwards.
TEST_F(RunControlTest, InitialSituationAndDeleteDuringARunOnlyStopIt) {
    // Names starting with M are menu items and the rest push buttons, which is how the fire lambda
    // below tells them apart.
    const struct { const char* command; } commands[] = {{"Button3"}, {"M14"}, {"M11"}};
    for (const auto& c : commands) {
        SCOPED_TRACE(c.command);
        const auto fire = [&] {
            if (QString::fromLatin1(c.command).startsWith("M")) {
                Item(c.command)->trigger();
            } else {
                QTest::mouseClick(Find<QPushButton>(c.command), Qt::LeftButton);
            }
        };
        window->button3click();
        std::int32_t chrononAtCommand = 0;
        DuringRun([&] { window->button1click(); },
                  [&] {
                      chrononAtCommand = world().Chronon;
                      fire();
                  });
        ExpectIdle();
        // Given during the run, the command only stopped it: the chronon is where the run left it,
        // past 1, and fish remain, so neither a new placement nor a deletion happened.
        EXPECT_EQ(world().Chronon, chrononAtCommand);
        EXPECT_GT(world().Chronon, 1);
        EXPECT_GT(world().FishCount, 0);

        // Given again while idle, the command acts and brings the world back to chronon 1, which
        // the label shows.
        fire();
        EXPECT_EQ(world().Chronon, 1);
        EXPECT_EQ(chrononLabel()->text(), "Chronons 1");
    }
}

TEST_F(RunControlTest, GuideLinesDuringARunSwitchAtOnceAndTheRunGoesOn) {
    std::int32_t chrononAtToggle = 0;
    bool toggledDuringRun = false;
    QTimer stopper;
    stopper.setSingleShot(true);
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        EXPECT_FALSE(flags().Halted);
        EXPECT_GT(world().Chronon, chrononAtToggle);  // the run went on
        window->button1click();
    });
    DuringRun([&] { window->button1click(); },
              [&] {
                  chrononAtToggle = world().Chronon;
                  guideLinesItem()->trigger();
                  toggledDuringRun = !flags().Halted;
                  EXPECT_EQ(world().Chronon, chrononAtToggle);  // no chronon added or lost
                  EXPECT_FALSE(flags().StepRequested);
                  // Guide lines start on, so one trigger turns off both the drawing setting and
                  // the menu check.
                  EXPECT_FALSE(drawing().GuideLines);
                  EXPECT_FALSE(guideLinesItem()->isChecked());
                  stopper.start(50);
              });
    EXPECT_TRUE(toggledDuringRun);
    ExpectIdle();
}

TEST_F(RunControlTest, AfterDeleteARunStopsAtExtinctionAfterOneCycle) {
    deleteFieldItem()->trigger();
    EXPECT_EQ(fishLabel()->text(), "Fish 0");
    ExpectIdle();  // the rule already applied to the empty field
    PressF2();     // no guard needed: the first cycle's extinction rule ends the run
    EXPECT_EQ(world().Chronon, 2);
    EXPECT_EQ(chrononLabel()->text(), "Chronons 1");
    ExpectIdle();
}

TEST_F(RunControlTest, WithoutStopAtExtinctionARunGoesOnOnAnEmptyField) {
    // With the box cleared, the extinction rule no longer ends a run on the empty field, so a
    // timer stops it after 30 ms, by which time more than one cycle has passed.
    stopAtExtinctionBox()->setChecked(false);
    deleteFieldItem()->trigger();
    QTimer stopper;
    stopper.setSingleShot(true);
    QObject::connect(&stopper, &QTimer::timeout, [&] { PressF2(); });
    DuringRun([&] { PressF2(); }, [&] { stopper.start(30); });
    EXPECT_GT(world().Chronon, 2);
    ExpectIdle();
}

TEST_F(RunControlTest, ASingleStepShowsTheChrononBeforeTheStep) {
    window->Reseed(7);
    window->button3click();
    const QImage before = PB1()->Picture().copy();
    QTest::mouseClick(stepButton(), Qt::LeftButton);
    EXPECT_EQ(world().Chronon, 2);
    EXPECT_EQ(chrononLabel()->text(), "Chronons 1");
    // The first step shows the chronon before it, which is the placement, so the label reads 1 and
    // the picture is unchanged.
    EXPECT_EQ(PB1()->Picture(), before);

    QTest::mouseClick(stepButton(), Qt::LeftButton);
    EXPECT_EQ(world().Chronon, 3);
    EXPECT_EQ(chrononLabel()->text(), "Chronons 2");
    EXPECT_NE(PB1()->Picture(), before);
}

TEST_F(RunControlTest, ClosingDuringARunEndsTheRun) {
    DuringRun([&] { PressF2(); }, [&] { QTest::keyClick(window->focusWidget(), Qt::Key_Escape); });
    EXPECT_FALSE(window->isVisible());
    ExpectIdle();
    window.reset();  // releases the picture once
}

TEST_F(RunControlTest, ALongDelayKeepsTheWindowResponsive) {
    delayEdit()->setText("1000");  // a pause of 1,000,000 ms after every cycle
    QTimer stopper;
    stopper.setSingleShot(true);
    QObject::connect(&stopper, &QTimer::timeout, [&] { PressF2(); });
    // The stop press after 100 ms is handled inside the first cycle's pause, so the world stays at
    // chronon 2 and the run still ends.
    DuringRun([&] { PressF2(); }, [&] { stopper.start(100); });
    EXPECT_EQ(world().Chronon, 2);
    ExpectIdle();
}

TEST_F(RunControlTest, StepWidthDrawsEveryNthChronon) {
    // With step width 2, chronons 1 and 3 are drawn, and 2 and 4 are not.
    stepWidthEdit()->setText("2");
    window->button3click();  // chronon 1 is drawn
    const QImage chronon1 = PB1()->Picture().copy();
    window->button2click();  // shows 1, world at 2
    window->button2click();  // chronon 2: labels change, the picture does not
    EXPECT_EQ(chrononLabel()->text(), "Chronons 2");
    EXPECT_EQ(PB1()->Picture(), chronon1);
    window->button2click();  // chronon 3 is drawn
    EXPECT_EQ(chrononLabel()->text(), "Chronons 3");
    EXPECT_NE(PB1()->Picture(), chronon1);
    // A repaint while the chronon is not drawn (4) leaves the drawing area white.
    window->PB1P();
    EXPECT_EQ(chrononLabel()->text(), "Chronons 4");
    EXPECT_TRUE(PB1()->Picture().isNull());
}

}  // namespace
}  // namespace kelvane::testing
