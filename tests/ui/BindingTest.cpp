#include <QPushButton>
#include <functional>
#include <vector>

#include "WindowFixture.h"

namespace kelvane::testing {
namespace {

// Every event binding of the form: each sender is made to fire the way a user fires it
// and the handler's own effect is observed. A binding to a misspelt handler only logs a
// warning when the form is built, so nothing but its effect can prove it.
using BindingTest = WindowFixture;

struct Binding {
    const char* sender;
    std::function<void(BindingTest&)> arrange;  // may be empty
    std::function<void(BindingTest&)> expectEffect;
};

void Fire(BindingTest& test, const char* sender) {
    QObject* object = test.window->findChild<QObject*>(QString::fromLatin1(sender));
    ASSERT_NE(object, nullptr) << sender;
    if (auto* action = qobject_cast<QAction*>(object)) {
        action->trigger();
    } else if (auto* button = qobject_cast<QPushButton*>(object)) {
        QTest::mouseClick(button, Qt::LeftButton);
    }
}

// Start/stop, fired while a run is in progress, ends the run and restores the idle state.
// (The check mark of a checkable item changes by itself when it fires, so the effect is
// read from Halted and the caption.)
Binding StartStop(const char* sender) {
    return {sender,
            [](BindingTest& t) {
                t.flags().Halted = false;
                t.runButton()->setText("running");
            },
            [](BindingTest& t) {
                EXPECT_TRUE(t.flags().Halted);
                EXPECT_EQ(t.runButton()->text(), "Simulation (F2)");
            }};
}

Binding SingleStep(const char* sender) {
    return {sender, nullptr, [](BindingTest& t) { EXPECT_EQ(t.world().Chronon, 2); }};
}

Binding NewSituation(const char* sender) {
    return {sender, [](BindingTest& t) { t.window->button2click(); },
            [](BindingTest& t) {
                EXPECT_EQ(t.world().Chronon, 1);
                EXPECT_EQ(t.world().FishCount, 2592);
            }};
}

const std::vector<Binding> ClickBindings = {
    StartStop("Button1"),
    StartStop("M15"),
    SingleStep("Button2"),
    SingleStep("M4"),
    NewSituation("Button3"),
    NewSituation("M14"),
    {"M11", nullptr,
     [](BindingTest& t) {
         EXPECT_EQ(t.world().FishCount, 0);
         EXPECT_EQ(t.world().SharkCount, 0);
     }},
    {"M18", nullptr, [](BindingTest& t) { EXPECT_FALSE(t.drawing().GuideLines); }},
    {"M2", nullptr,
     [](BindingTest& t) {
         EXPECT_FALSE(t.window->isVisible());
         EXPECT_TRUE(t.flags().Halted);
     }},
};

TEST_F(BindingTest, ButtonsAndMenuItemsReachTheirHandlers) {
    for (const Binding& binding : ClickBindings) {
        SCOPED_TRACE(binding.sender);
        window = std::make_unique<Tfkelvane>();
        Show();
        if (binding.arrange) {
            binding.arrange(*this);
        }
        Fire(*this, binding.sender);
        binding.expectEffect(*this);
    }
}

TEST_F(BindingTest, EveryEditReachesItsChangeHandler) {
    const struct {
        EditOf edit;
        const char* text;
        std::function<std::int32_t(Tfkelvane&)> value;
        std::int32_t expected;
    } edits[] = {
        {&WindowFixture::fishPercentEdit, "40",
         [](Tfkelvane& t) { return t.ocean().rules().fishPercent; }, 40},
        {&WindowFixture::sharkPercentEdit, "7",
         [](Tfkelvane& t) { return t.ocean().rules().sharkPercent; }, 7},
        {&WindowFixture::fishBreedEdit, "9",
         [](Tfkelvane& t) { return t.ocean().rules().fishBreed; }, 9},
        {&WindowFixture::sharkBreedEdit, "20",
         [](Tfkelvane& t) { return t.ocean().rules().sharkBreed; }, 20},
        {&WindowFixture::fastingEdit, "5", [](Tfkelvane& t) { return t.ocean().rules().fasting; },
         5},
        {&WindowFixture::stepWidthEdit, "4", [](Tfkelvane& t) { return t.flags().StepWidth; }, 4},
        {&WindowFixture::delayEdit, "6", [](Tfkelvane& t) { return t.flags().DelayLevel; }, 6},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(NameOf(e.edit));
        Edit(e.edit)->setText(QString::fromLatin1(e.text));
        EXPECT_EQ(e.value(*window), e.expected);
    }
}

TEST_F(BindingTest, ResizingTheDrawingPanelSetsTheCellSize) {
    EXPECT_EQ(drawing().CellSize, 7);  // 550 pixels high after the first layout
    auto* panel = drawingPanel();
    const struct {
        int height;
        std::int32_t cellSize;
    } heights[] = {{102, 1}, {101, 0}, {750, 10}, {550, 7}};
    for (const auto& h : heights) {
        panel->resize(panel->width(), h.height);
        EXPECT_EQ(drawing().CellSize, h.cellSize) << "height " << h.height;
    }
}

TEST_F(BindingTest, AnExposureOfTheWindowRepaintsTheField) {
    window->button2click();  // shows chronon 1, the world is at chronon 2
    ASSERT_EQ(chrononLabel()->text(), "Chronons 1");
    QExposeEvent exposure(QRegion(0, 0, window->width(), window->height()));
    QCoreApplication::sendEvent(window->windowHandle(), &exposure);
    EXPECT_EQ(chrononLabel()->text(), "Chronons 2");
    EXPECT_EQ(world().Chronon, 2);
}

}  // namespace
}  // namespace kelvane::testing
