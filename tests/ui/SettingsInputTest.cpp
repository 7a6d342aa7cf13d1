#include <QToolButton>
#include <functional>
#include <string>

#include "UpDown.h"
#include "WindowFixture.h"

namespace kelvane::testing {
namespace {

using SettingsInputTest = WindowFixture;

using Reader = std::function<std::int64_t(const Parameters&)>;

struct LenientEdit {
    const char* edit;
    Reader value;
    std::int32_t fallback;
};

const LenientEdit LenientEdits[] = {
    {"Edit3", [](const Parameters& p) { return p.FishPercent; }, 50},
    {"Edit4", [](const Parameters& p) { return p.SharkPercent; }, 3},
    {"Edit5", [](const Parameters& p) { return p.FishBreedTime; }, 6},
    {"Edit6", [](const Parameters& p) { return p.SharkBreedTime; }, 12},
    {"Edit7", [](const Parameters& p) { return p.FastingTime; }, 3},
    {"Edit2", [](const Parameters& p) { return p.StepWidth; }, 1},
};

TEST_F(SettingsInputTest, LenientEditsTakeTheNumberAtTheStartOfTheText) {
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
        Edit("Edit3")->setText(QString::fromLatin1(r.text));
        EXPECT_EQ(parameters().FishPercent, r.value);
        Edit("Edit2")->setText(QString::fromLatin1(r.text));
        EXPECT_EQ(parameters().StepWidth, r.value);
    }
}

TEST_F(SettingsInputTest, NumbersBelowTheLowerLimitGiveTheFallback) {
    // Texts that read as 0 or less: every edit but the fasting time falls back.
    const char* const low[] = {"", "abc", "0", "-5", "- 5"};
    for (const LenientEdit& e : LenientEdits) {
        for (const char* text : low) {
            SCOPED_TRACE(std::string(e.edit) + " '" + text + "'");
            Edit(e.edit)->setText("9");  // a value that is not the fallback first
            Edit(e.edit)->setText(QString::fromLatin1(text));
            if (std::string(e.edit) == "Edit7" && std::string(text) == "-5") {
                EXPECT_EQ(e.value(parameters()), 251);  // the low byte of -5
            } else {
                EXPECT_EQ(e.value(parameters()), e.fallback);
            }
        }
    }
    const struct {
        const char* edit;
        const char* text;
        Reader value;
        std::int32_t expected;
    } limits[] = {
        {"Edit5", "1", [](const Parameters& p) { return p.FishBreedTime; }, 6},
        {"Edit6", "1", [](const Parameters& p) { return p.SharkBreedTime; }, 12},
        {"Edit5", "2", [](const Parameters& p) { return p.FishBreedTime; }, 2},
        {"Edit3", "1", [](const Parameters& p) { return p.FishPercent; }, 1},
        {"Edit2", "1", [](const Parameters& p) { return p.StepWidth; }, 1},
    };
    for (const auto& l : limits) {
        SCOPED_TRACE(std::string(l.edit) + " " + l.text);
        Edit(l.edit)->setText(QString::fromLatin1(l.text));
        EXPECT_EQ(l.value(parameters()), l.expected);
    }
}

TEST_F(SettingsInputTest, FastingTimeKeepsTheLowByteOfItsNumber) {
    const struct {
        const char* text;
        int fastingTime;
    } bytes[] = {{"0", 3},    {"256", 3},    {"512", 3},   {"-256", 3},  {"", 3},
                 {"abc", 3},  {"1", 1},      {"255", 255}, {"511", 255}, {"-1", 255},
                 {"300", 44}, {"1000", 232}, {"-255", 1}};
    for (const auto& b : bytes) {
        SCOPED_TRACE(b.text);
        Edit("Edit7")->setText(QString::fromLatin1(b.text));
        EXPECT_EQ(parameters().FastingTime, b.fastingTime);
    }
}

TEST_F(SettingsInputTest, BreedTimesAboveTheAgeRangeAreStoredAs255) {
    Edit("Edit5")->setText("300");
    Edit("Edit6")->setText("100000");
    EXPECT_EQ(parameters().FishBreedTime, 255);
    EXPECT_EQ(parameters().SharkBreedTime, 255);
    EXPECT_EQ(Edit("Edit5")->text(), "300");
    Edit("Edit5")->setText("255");
    EXPECT_EQ(parameters().FishBreedTime, 255);
}

TEST_F(SettingsInputTest, AChangeOfAnyLenientEditRereadsAllSix) {
    Edit("Edit3")->setText("20");
    Edit("Edit4")->setText("5");
    Edit("Edit5")->setText("8");
    Edit("Edit6")->setText("14");
    Edit("Edit7")->setText("4");
    Edit("Edit2")->setText("2");
    parameters().FishPercent = 0;
    parameters().SharkPercent = 0;
    parameters().FishBreedTime = 0;
    parameters().SharkBreedTime = 0;
    parameters().FastingTime = 0;
    parameters().StepWidth = 0;
    Edit("Edit2")->setText("3");
    EXPECT_EQ(parameters().FishPercent, 20);
    EXPECT_EQ(parameters().SharkPercent, 5);
    EXPECT_EQ(parameters().FishBreedTime, 8);
    EXPECT_EQ(parameters().SharkBreedTime, 14);
    EXPECT_EQ(parameters().FastingTime, 4);
    EXPECT_EQ(parameters().StepWidth, 3);
}

TEST_F(SettingsInputTest, TypingPassesThroughItsIntermediateTexts) {
    QLineEdit* edit = Edit("Edit6");
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_1);
    EXPECT_EQ(parameters().SharkBreedTime, 12);  // "1" falls back
    QTest::keyClick(edit, Qt::Key_0);
    EXPECT_EQ(parameters().SharkBreedTime, 10);
}

TEST_F(SettingsInputTest, DelayAcceptsOnlyAWholeInteger) {
    const struct {
        const char* text;
        std::int32_t delay;
    } accepted[] = {{" 7", 7},   {"-5", -5},   {"+5", 5},
                    {"$1F", 31}, {"0x1F", 31}, {"007", 7},
                    {"-3", -3},  {"50", 50},   {"2147483647", 2147483647}};
    for (const auto& a : accepted) {
        SCOPED_TRACE(a.text);
        const ErrorBox box =
            AnswerErrorBox([&] { Edit("Edit1")->setText(QString::fromLatin1(a.text)); });
        EXPECT_FALSE(box.shown);
        EXPECT_EQ(parameters().DelayLevel, a.delay);
    }
}

TEST_F(SettingsInputTest, ARefusedDelayShowsTheErrorBoxAndKeepsTheDelay) {
    Edit("Edit1")->setText("4");
    const char* const refused[] = {"",    "abc", "7 ",  "5 ",         "12abc",
                                   "3.9", "1e5", "- 5", "99999999999"};
    for (const char* text : refused) {
        SCOPED_TRACE(std::string("'") + text + "'");
        const ErrorBox box =
            AnswerErrorBox([&] { Edit("Edit1")->setText(QString::fromLatin1(text)); });
        ASSERT_TRUE(box.shown);
        EXPECT_EQ(box.title, "Kelvane");
        EXPECT_EQ(box.text, QStringLiteral("'%1' is not a valid integer value.").arg(text));
        EXPECT_EQ(box.icon, QMessageBox::Critical);
        EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        EXPECT_EQ(parameters().DelayLevel, 4);
        EXPECT_EQ(Edit("Edit1")->text(), QString::fromLatin1(text));
    }
}

TEST_F(SettingsInputTest, SpinnersStepTheirEditWithinTheirRangeWithoutWrapping) {
    auto* upDown2 = Find<UpDown>("UpDown2");
    for (int click = 0; click < 99; ++click) {
        QTest::mouseClick(upDown2->UpButton(), Qt::LeftButton);
    }
    EXPECT_EQ(Edit("Edit2")->text(), "100");
    EXPECT_EQ(parameters().StepWidth, 100);
    QTest::mouseClick(upDown2->UpButton(), Qt::LeftButton);
    EXPECT_EQ(Edit("Edit2")->text(), "100");

    auto* upDown1 = Find<UpDown>("UpDown1");
    QTest::mouseClick(upDown1->DownButton(), Qt::LeftButton);
    EXPECT_EQ(Edit("Edit1")->text(), "0");
    QTest::mouseClick(upDown1->UpButton(), Qt::LeftButton);
    EXPECT_EQ(Edit("Edit1")->text(), "1");
    EXPECT_EQ(parameters().DelayLevel, 1);

    // The arrow keys of the bound edit step the spinner.
    QLineEdit* delay = Edit("Edit1");
    delay->setFocus();
    QTest::keyClick(delay, Qt::Key_Up);
    QTest::keyClick(delay, Qt::Key_Up);
    EXPECT_EQ(delay->text(), "3");
    QTest::keyClick(delay, Qt::Key_Down);
    EXPECT_EQ(parameters().DelayLevel, 2);
}

TEST_F(SettingsInputTest, ATypedNumberOutsideTheSpinnerRangeIsAccepted) {
    QLineEdit* delay = Edit("Edit1");
    delay->setFocus();
    delay->selectAll();
    QTest::keyClicks(delay, "50");
    EXPECT_EQ(delay->text(), "50");
    EXPECT_EQ(parameters().DelayLevel, 50);
    // The next step starts from the range's end.
    QTest::keyClick(delay, Qt::Key_Down);
    EXPECT_EQ(delay->text(), "19");
}

}  // namespace
}  // namespace kelvane::testing
