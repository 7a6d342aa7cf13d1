#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <chrono>
#include <climits>
#include <string>

#include "IntegerText.h"
#include "Watchdog.h"
#include "WindowFixture.h"

namespace kelvane::testing {
namespace {

using namespace std::chrono_literals;

class ExtremesTest : public WindowFixture {
protected:
    std::int32_t Lenient(const QString& text) const {
        const QByteArray utf8 = text.toUtf8();
        return LenientInteger(
            std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    }

    void ExpectIdle() {
        EXPECT_TRUE(flags().Halted);
        EXPECT_EQ(runButton()->text(), "Simulation (F2)");
        EXPECT_FALSE(simulationItem()->isChecked());
    }

    // A single step and a short run: the window still works with these settings.
    void ExpectARunWorks() {
        const std::int32_t before = world().Chronon;
        window->button2click();
        EXPECT_EQ(world().Chronon, before + 1);
        QTimer stopper;
        stopper.setSingleShot(true);
        QObject::connect(&stopper, &QTimer::timeout, [&] { PressF2(); });
        DuringRun([&] { PressF2(); }, [&] { stopper.start(30); });
        EXPECT_GT(world().Chronon, before + 1);
        ExpectIdle();
    }
};

// Settings at the edges of what the lenient reading can produce: the largest number,
// the smallest, hexadecimal forms, and texts whose digits overflow into the sign.
struct Extreme {
    const char* text;
    std::int32_t percent;    // FishPercent; SharkPercent alike, but with its fallback 3
    std::int32_t breedTime;  // FishBreedTime; SharkBreedTime alike, but with its fallback 12
    int fastingTime;
    std::int32_t stepWidth;
};

const Extreme Extremes[] = {
    {"2147483647", 2147483647, 255, 255, 2147483647},
    {"-2147483648", 50, 6, 3, 1},
    {"$7FFFFFFF", 2147483647, 255, 255, 2147483647},
    {"0x80000000", 50, 6, 3, 1},
    {"$FFFFFFFF", 50, 6, 255, 1},
    {"xfffffffff", 50, 6, 255, 1},                   // the ninth digit is not taken
    {"2147483648", 50, 6, 3, 1},                     // 2^31 reads as the smallest number
    {"2147483649", 50, 6, 1, 1},                     // the tenth digit is still taken: -2147483647
    {"4294967295", 429496729, 255, 153, 429496729},  // stops before the last digit
    {"99999999999999999999", 999999999, 255, 255, 999999999},
    {"-1", 50, 6, 255, 1},
    {"$100", 256, 255, 3, 256},
    {"0X1", 1, 6, 1, 1},
    {"+0", 50, 6, 3, 1},
    {"--5", 50, 6, 3, 1},
    {"$", 50, 6, 3, 1},
    {"0x", 50, 6, 3, 1},
    {"-0x1", 50, 6, 3, 1},
    {"\xc3\xa9\xe2\x82\xac", 50, 6, 3, 1},  // non-ASCII letters
    {"\t5", 50, 6, 3, 1},                   // only spaces are skipped
};

TEST_F(ExtremesTest, EveryLenientEditTakesItsExtremesAndTheWindowKeepsWorking) {
    for (const Extreme& e : Extremes) {
        const QString text = QString::fromUtf8(e.text);
        SCOPED_TRACE(e.text);
        for (const EditOf edit : {&WindowFixture::fishPercentEdit, &WindowFixture::sharkPercentEdit,
                                  &WindowFixture::fishBreedEdit, &WindowFixture::sharkBreedEdit,
                                  &WindowFixture::fastingEdit, &WindowFixture::stepWidthEdit}) {
            Edit(edit)->setText(text);
            EXPECT_EQ(Edit(edit)->text(), text);
        }
        EXPECT_EQ(rules().fishPercent, e.percent);
        EXPECT_EQ(rules().sharkPercent, e.percent == 50 ? 3 : e.percent);
        EXPECT_EQ(rules().fishBreed, e.breedTime);
        EXPECT_EQ(rules().sharkBreed, e.breedTime == 6 ? 12 : e.breedTime);
        EXPECT_EQ(rules().fasting, e.fastingTime);
        EXPECT_EQ(flags().StepWidth, e.stepWidth);

        // A new population from these settings: the placement fills what it can.
        window->button3click();
        EXPECT_EQ(world().Chronon, 1);
        EXPECT_EQ(chrononLabel()->text(), "Chronons 1");
        EXPECT_LE(world().FishCount + world().SharkCount, 72 * 72);
        EXPECT_GE(world().SharkCount, 0);
        ExpectARunWorks();
    }
}

// The percentages alone, with a new initial situation each time: more than the field
// holds fills it and stops, and the fish come first.
TEST_F(ExtremesTest, PercentagesBeyondTheFieldFillItAndStop) {
    const struct {
        const char* fish;
        const char* sharks;
        std::int32_t fishCount;
        std::int32_t sharkCount;
    } cases[] = {
        {"100", "1", 5184, 0},         {"101", "3", 5184, 0},
        {"1000", "1000", 5184, 0},     {"2147483647", "2147483647", 5184, 0},
        {"1", "2147483647", 51, 5133}, {"1", "101", 51, 5133},
        {"1", "100", 51, 5133},        {"99", "1", 5132, 51},
    };
    stopAtExtinctionBox()->setChecked(false);  // so that a full field still runs
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fish) + " % fish, " + c.sharks + " % sharks");
        Watchdog watchdog(30s, "placing a new population");
        fishPercentEdit()->setText(QString::fromLatin1(c.fish));
        sharkPercentEdit()->setText(QString::fromLatin1(c.sharks));
        QTest::mouseClick(newSituationButton(), Qt::LeftButton);
        EXPECT_EQ(world().FishCount, c.fishCount);
        EXPECT_EQ(world().SharkCount, c.sharkCount);
        EXPECT_EQ(fishLabel()->text(), QStringLiteral("Fish %1").arg(c.fishCount));
        ExpectARunWorks();
    }
}

// Pasted text with line breaks: the parameter follows the lenient reading of the whole
// text the edit then holds, so the number before the first break counts.
TEST_F(ExtremesTest, PastedMultiLineTextIsReadAsTheOneLineTheEditHolds) {
    const char* const pastes[] = {"12\n34",        "7\r\n8",  "\n42",  "abc\n5",
                                  "2147483647\n9", "3\n\n\n", "$1F\nG"};
    for (const char* paste : pastes) {
        SCOPED_TRACE(paste);
        QGuiApplication::clipboard()->setText(QString::fromLatin1(paste));
        for (const EditOf edit : {&WindowFixture::fishPercentEdit, &WindowFixture::sharkBreedEdit,
                                  &WindowFixture::stepWidthEdit}) {
            QLineEdit* line = Edit(edit);
            line->setFocus();
            line->selectAll();
            QTest::keyClick(line, Qt::Key_V, Qt::ControlModifier);
            // Depending on the toolkit the breaks are kept or dropped; either way the
            // whole text is read.
            const QString pasted = QString::fromLatin1(paste);
            const QString joined =
                QString(pasted).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
            EXPECT_TRUE(line->text() == pasted || line->text() == joined)
                << "the edit holds '" << line->text().toStdString() << "'";
        }
        const std::int32_t fish = Lenient(fishPercentEdit()->text());
        EXPECT_EQ(rules().fishPercent, fish < 1 ? 50 : fish);
        const std::int32_t breed = Lenient(sharkBreedEdit()->text());
        EXPECT_EQ(rules().sharkBreed, breed < 2 ? 12 : std::min(breed, 255));
        const std::int32_t step = Lenient(stepWidthEdit()->text());
        EXPECT_EQ(flags().StepWidth, step < 1 ? 1 : step);
    }
    ExpectARunWorks();
}

// Pasting into the delay edit: text that reads wholly as one number is taken, anything
// else shows the error box and keeps the delay.
TEST_F(ExtremesTest, PastedMultiLineDelayIsTakenOnlyWhenItIsWhollyANumber) {
    delayEdit()->setText("2");
    const char* const pastes[] = {"12\n34", "1\nx", "\n", "-7\n"};
    for (const char* paste : pastes) {
        SCOPED_TRACE(paste);
        QGuiApplication::clipboard()->setText(QString::fromLatin1(paste));
        QLineEdit* delay = delayEdit();
        const std::int32_t before = flags().DelayLevel;
        const ErrorBox box = AnswerErrorBox([&] {
            delay->setFocus();
            delay->selectAll();
            QTest::keyClick(delay, Qt::Key_V, Qt::ControlModifier);
        });
        const QByteArray held = delay->text().toUtf8();
        const auto strict = StrictInteger(
            std::string_view(held.constData(), static_cast<std::size_t>(held.size())));
        EXPECT_EQ(box.shown, !strict.has_value()) << "the edit holds '" << held.constData() << "'";
        EXPECT_EQ(flags().DelayLevel, strict ? *strict : before);
    }
}

// The delay edit at the ends of the 32-bit range: the ends are taken, one beyond them is
// refused, and a run with the smallest delay has no pause.
TEST_F(ExtremesTest, TheDelayTakesTheWholeIntegerRangeAndNoMore) {
    const struct {
        const char* text;
        bool accepted;
        std::int32_t delay;
    } cases[] = {{"2147483647", true, INT_MAX},  {"-2147483648", true, INT_MIN},
                 {"2147483648", false, INT_MIN}, {"-2147483649", false, INT_MIN},
                 {"+2147483647", true, INT_MAX}, {"99999999999", false, INT_MAX}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const ErrorBox box =
            AnswerErrorBox([&] { delayEdit()->setText(QString::fromLatin1(c.text)); });
        EXPECT_EQ(box.shown, !c.accepted);
        EXPECT_EQ(flags().DelayLevel, c.delay);
    }
    delayEdit()->setText("-2147483648");
    // The offscreen platform leaves no window active once a box has gone; a user is back.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    Watchdog watchdog(30s, "a run with the smallest delay");
    ExpectARunWorks();
}

// Whatever the delay edit holds stands in the error box as typed, also when it looks like
// markup.
TEST_F(ExtremesTest, TheErrorBoxShowsTheRefusedTextAsTyped) {
    const char* const texts[] = {"<b>5</b>", "<i>", "&lt;5", "<!doctype html>", "5<br>6"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const ErrorBox box =
            AnswerErrorBox([&] { delayEdit()->setText(QString::fromLatin1(text)); });
        ASSERT_TRUE(box.shown);
        EXPECT_EQ(box.text, QStringLiteral("'%1' is not a valid integer value.").arg(text));
        EXPECT_EQ(box.format, Qt::PlainText);
    }
}

// The longest pause the delay edit allows does not freeze the window: F2, Space and Esc
// given during the pause end the run, and the run loop returns.
TEST_F(ExtremesTest, TheLongestDelayStillLetsTheRunBeEnded) {
    const struct {
        const char* name;
        Qt::Key key;
        bool closes;
    } enders[] = {
        {"F2", Qt::Key_F2, false}, {"Space", Qt::Key_Space, false}, {"Esc", Qt::Key_Escape, true}};
    for (const auto& e : enders) {
        SCOPED_TRACE(e.name);
        delayEdit()->setText("2147483647");
        ASSERT_EQ(flags().DelayLevel, 2147483647);
        fishPercentEdit()->setFocus();
        const std::int32_t before = world().Chronon;
        bool pressed = false;
        QTimer presser;
        presser.setSingleShot(true);
        QObject::connect(&presser, &QTimer::timeout, [&] {
            pressed = true;
            EXPECT_FALSE(flags().Halted);
            QTest::keyClick(window->focusWidget(), e.key);
        });
        presser.start(200);
        {
            Watchdog watchdog(10s, std::string("ending a run paused for ages with ") + e.name);
            PressF2();
        }
        EXPECT_TRUE(pressed);
        EXPECT_EQ(world().Chronon, before + 1);  // one cycle, then the pause
        ExpectIdle();
        EXPECT_EQ(window->isVisible(), !e.closes);
    }
}

}  // namespace
}  // namespace kelvane::testing
