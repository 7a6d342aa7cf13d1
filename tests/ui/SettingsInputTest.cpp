/*
 * Checks how the settings edits turn their text into rule values. Six edits read leniently: each
 * takes the number at the start of its text, a change of any one rereads all six, and a value
 * below an edit's lower limit gives its fallback, while the fasting time keeps only its low byte
 * and breed times are stored as at most 255. The delay edit reads strictly and refuses a bad text
 * with an error box, keeping the old delay. Spinners step their bound edits within a fixed range
 * without wrapping, though a typed number may lie outside it.
 */
#include <QToolButton>
#include <functional>
#include <string>

#include "UpDown.h"
#include "WindowFixture.h"

namespace kelvane::testing {
namespace {

using SettingsInputTest = WindowFixture;

using Reader = std::function<std::int64_t(Tfkelvane&)>;

// One lenient edit: the fixture accessor that finds it, a reader for the value it sets in the
// window, and the value it falls back to.
struct LenientEdit {
    WindowFixture::EditOf edit;
    Reader value;
    std::int32_t fallback;
};

// The fallbacks match what a fresh window holds, such as 50 and 3 in the fish and shark percent
// edits.
const LenientEdit LenientEdits[] = {
    {&WindowFixture::fishPercentEdit, [](Tfkelvane& t) { return t.ocean().rules().fishPercent; },
     50},
    {&WindowFixture::sharkPercentEdit, [](Tfkelvane& t) { return t.ocean().rules().sharkPercent; },
     3},
    {&WindowFixture::fishBreedEdit, [](Tfkelvane& t) { return t.ocean().rules().fishBreed; }, 6},
    {&WindowFixture::sharkBreedEdit, [](Tfkelvane& t) { return t.ocean().rules().sharkBreed; }, 12},
    {&WindowFixture::fastingEdit, [](Tfkelvane& t) { return t.ocean().rules().fasting; }, 3},
    {&WindowFixture::stepWidthEdit, [](Tfkelvane& t) { return t.flags().StepWidth; }, 1},
};

TEST_F(SettingsInputTest, LenientEditsTakeTheNumberAtTheStartOfTheText) {
    // Leading blanks and a plus sign are skipped, and reading stops at the first character that is
    // not a digit, so "3.9" gives 3 and "1e5" gives 1; "$" and "0x" mark hex, while a leading 0
    // stays decimal. A number too large for 32 bits is read only as far as its digits fit: eleven
    // nines give nine nines.
    const struct {
        const char* text;
        std::int32_t value;
    } readings[] = {
        {" 7", 7},
        {"7 ", 7},
        {"12abc", 12},
        {"3.9", 3},
        {"1e5", 1},
        {"+5", 5},
        {"$1F", 31},
        {"0x1F", 31},
        {"007", 7},
        {"99999999999", 999999999},
        {"2147483647", 2147483647},
    };
    for (const auto& r : readings) {
        SCOPED_TRACE(r.text);
        fishPercentEdit()->setText(QString::fromLatin1(r.text));
        EXPECT_EQ(rules().fishPercent, r.value);
        stepWidthEdit()->setText(QString::fromLatin1(r.text));
        EXPECT_EQ(flags().StepWidth, r.value);
    }
}

TEST_F(SettingsInputTest, NumbersBelowTheLowerLimitGiveTheFallback) {
    // Texts that read as 0 or less: every edit but the fasting time falls back.
    const char* const low[] = {"", "abc", "0", "-5", "- 5"};
    for (const LenientEdit& e : LenientEdits) {
        for (const char* text : low) {
            SCOPED_TRACE(NameOf(e.edit) + " '" + text + "'");
            Edit(e.edit)->setText("9");  // a value that is not the fallback first
            Edit(e.edit)->setText(QString::fromLatin1(text));
            // For the fasting time, -5 is kept as a byte rather than falling back: -5 + 256 = 251.
            if (e.edit == &WindowFixture::fastingEdit && std::string(text) == "-5") {
                EXPECT_EQ(e.value(*window), 251);  // the low byte of -5
            } else {
                EXPECT_EQ(e.value(*window), e.fallback);
            }
        }
    }
    // Lower limits differ: breed times need at least 2, so 1 falls back while 2 is kept, and
    // percent and step width keep 1.
    const struct {
        EditOf edit;
        const char* text;
        Reader value;
        std::int32_t expected;
    } limits[] = {
        {&WindowFixture::fishBreedEdit, "1",
         [](Tfkelvane& t) { return t.ocean().rules().fishBreed; }, 6},
        {&WindowFixture::sharkBreedEdit, "1",
         [](Tfkelvane& t) { return t.ocean().rules().sharkBreed; }, 12},
        {&WindowFixture::fishBreedEdit, "2",
         [](Tfkelvane& t) { return t.ocean().rules().fishBreed; }, 2},
        {&WindowFixture::fishPercentEdit, "1",
         [](Tfkelvane& t) { return t.ocean().rules().fishPercent; }, 1},
        {&WindowFixture::stepWidthEdit, "1", [](Tfkelvane& t) { return t.flags().StepWidth; }, 1},
    };
    for (const auto& l : limits) {
        SCOPED_TRACE(NameOf(l.edit) + " " + l.text);
        Edit(l.edit)->setText(QString::fromLatin1(l.text));
        EXPECT_EQ(l.value(*window), l.expected);
    }
}

TEST_F(SettingsInputTest, FastingTimeKeepsTheLowByteOfItsNumber) {
    // Worked bytes: 300 - 256 = 44, 1000 - 3 × 256 = 232, -1 + 256 = 255. A low byte of 0, as from
    // 256, 512 or -256, falls back to 3 just as an empty text does.
    const struct {
        const char* text;
        int fastingTime;
    } bytes[] = {{"0", 3},    {"256", 3},    {"512", 3},   {"-256", 3},  {"", 3},
                 {"abc", 3},  {"1", 1},      {"255", 255}, {"511", 255}, {"-1", 255},
                 {"300", 44}, {"1000", 232}, {"-255", 1}};
    for (const auto& b : bytes) {
        SCOPED_TRACE(b.text);
        fastingEdit()->setText(QString::fromLatin1(b.text));
        EXPECT_EQ(rules().fasting, b.fastingTime);
    }
}

TEST_F(SettingsInputTest, BreedTimesAboveTheAgeRangeAreStoredAs255) {
    fishBreedEdit()->setText("300");
    sharkBreedEdit()->setText("100000");
    EXPECT_EQ(rules().fishBreed, 255);
    EXPECT_EQ(rules().sharkBreed, 255);
    // The stored value is capped, but the edit keeps the text as typed.
    EXPECT_EQ(fishBreedEdit()->text(), "300");
    fishBreedEdit()->setText("255");
    EXPECT_EQ(rules().fishBreed, 255);
}

TEST_F(SettingsInputTest, AChangeOfAnyLenientEditRereadsAllSix) {
    fishPercentEdit()->setText("20");
    sharkPercentEdit()->setText("5");
    fishBreedEdit()->setText("8");
    sharkBreedEdit()->setText("14");
    fastingEdit()->setText("4");
    stepWidthEdit()->setText("2");
    // The stored values are zeroed directly, so only a reread of every edit can bring them back
    // when the step width alone changes.
    rules().fishPercent = 0;
    rules().sharkPercent = 0;
    rules().fishBreed = 0;
    rules().sharkBreed = 0;
    rules().fasting = 0;
    flags().StepWidth = 0;
    stepWidthEdit()->setText("3");
    EXPECT_EQ(rules().fishPercent, 20);
    EXPECT_EQ(rules().sharkPercent, 5);
    EXPECT_EQ(rules().fishBreed, 8);
    EXPECT_EQ(rules().sharkBreed, 14);
    EXPECT_EQ(rules().fasting, 4);
    EXPECT_EQ(flags().StepWidth, 3);
}

TEST_F(SettingsInputTest, TypingPassesThroughItsIntermediateTexts) {
    QLineEdit* edit = sharkBreedEdit();
    edit->setFocus();
    edit->selectAll();
    // Each keystroke changes the text and is read at once: the intermediate "1" is below the breed
    // limit, so 12 is stored before "10" gives 10.
    QTest::keyClick(edit, Qt::Key_1);
    EXPECT_EQ(rules().sharkBreed, 12);  // "1" falls back
    QTest::keyClick(edit, Qt::Key_0);
    EXPECT_EQ(rules().sharkBreed, 10);
}

TEST_F(SettingsInputTest, DelayAcceptsOnlyAWholeInteger) {
    // Unlike the lenient edits, the delay takes negative numbers as they are, but the whole text
    // must be one integer: a leading blank is allowed, a trailing one is not.
    const struct {
        const char* text;
        std::int32_t delay;
    } accepted[] = {{" 7", 7},   {"-5", -5},   {"+5", 5},
                    {"$1F", 31}, {"0x1F", 31}, {"007", 7},
                    {"-3", -3},  {"50", 50},   {"2147483647", 2147483647}};
    for (const auto& a : accepted) {
        SCOPED_TRACE(a.text);
        const ErrorBox box =
            AnswerErrorBox([&] { delayEdit()->setText(QString::fromLatin1(a.text)); });
        EXPECT_FALSE(box.shown);
        EXPECT_EQ(flags().DelayLevel, a.delay);
    }
}

TEST_F(SettingsInputTest, ARefusedDelayShowsTheErrorBoxAndKeepsTheDelay) {
    delayEdit()->setText("4");
    // Refused: an empty text, trailing blanks or letters, a fraction, an exponent, a blank after
    // the sign, and a number beyond 32 bits, where 2147483647 is still accepted.
    const char* const refused[] = {"",    "abc", "7 ",  "5 ",         "12abc",
                                   "3.9", "1e5", "- 5", "99999999999"};
    for (const char* text : refused) {
        SCOPED_TRACE(std::string("'") + text + "'");
        const ErrorBox box =
            AnswerErrorBox([&] { delayEdit()->setText(QString::fromLatin1(text)); });
        ASSERT_TRUE(box.shown);
        EXPECT_EQ(box.title, "Kelvane");
        EXPECT_EQ(box.text, QStringLiteral("'%1' is not a valid integer value.").arg(text));
        EXPECT_EQ(box.icon, QMessageBox::Critical);
        EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        // The delay keeps its last accepted value, 4, while the edit goes on showing the refused
        // text.
        EXPECT_EQ(flags().DelayLevel, 4);
        EXPECT_EQ(delayEdit()->text(), QString::fromLatin1(text));
    }
}

TEST_F(SettingsInputTest, SpinnersStepTheirEditWithinTheirRangeWithoutWrapping) {
    auto* upDown2 = stepWidthSpinner();
    // From the fallback 1, 99 clicks reach 100, the top of the step width range, and one more
    // leaves 100, so the spinner does not wrap.
    for (int click = 0; click < 99; ++click) {
        QTest::mouseClick(upDown2->UpButton(), Qt::LeftButton);
    }
    EXPECT_EQ(stepWidthEdit()->text(), "100");
    EXPECT_EQ(flags().StepWidth, 100);
    QTest::mouseClick(upDown2->UpButton(), Qt::LeftButton);
    EXPECT_EQ(stepWidthEdit()->text(), "100");

    auto* upDown1 = delaySpinner();
    // Each click also sets the delay level, as the check after the up click shows.
    QTest::mouseClick(upDown1->DownButton(), Qt::LeftButton);
    EXPECT_EQ(delayEdit()->text(), "0");
    QTest::mouseClick(upDown1->UpButton(), Qt::LeftButton);
    EXPECT_EQ(delayEdit()->text(), "1");
    EXPECT_EQ(flags().DelayLevel, 1);

    // The arrow keys of the bound edit step the spinner.
    QLineEdit* delay = delayEdit();
    // From 1, two Up keys give 3 and one Down gives 2.
    delay->setFocus();
    QTest::keyClick(delay, Qt::Key_Up);
    QTest::keyClick(delay, Qt::Key_Up);
    EXPECT_EQ(delay->text(), "3");
    QTest::keyClick(delay, Qt::Key_Down);
    EXPECT_EQ(flags().DelayLevel, 2);
}

TEST_F(SettingsInputTest, ATypedNumberOutsideTheSpinnerRangeIsAccepted) {
    QLineEdit* delay = delayEdit();
    delay->setFocus();
    delay->selectAll();
    QTest::keyClicks(delay, "50");
    EXPECT_EQ(delay->text(), "50");
    EXPECT_EQ(flags().DelayLevel, 50);
    // The next step starts from the range's end.
    QTest::keyClick(delay, Qt::Key_Down);
    EXPECT_EQ(delay->text(), "19");
}

}  // namespace
}  // namespace kelvane::testing
