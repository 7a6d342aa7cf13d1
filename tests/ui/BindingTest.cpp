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
                t.parameters().Halted = false;
                t.Find<QPushButton>("Button1")->setText("running");
            },
            [](BindingTest& t) {
                EXPECT_TRUE(t.parameters().Halted);
                EXPECT_EQ(t.Find<QPushButton>("Button1")->text(), "Simulation (F2)");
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
    {"M18", nullptr, [](BindingTest& t) { EXPECT_FALSE(t.parameters().GuideLines); }},
    {"M2", nullptr,
     [](BindingTest& t) {
         EXPECT_FALSE(t.window->isVisible());
         EXPECT_TRUE(t.parameters().Halted);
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
        const char* edit;
        const char* text;
        std::function<std::int32_t(const Parameters&)> value;
        std::int32_t expected;
    } edits[] = {
        {"Edit3", "40", [](const Parameters& p) { return p.FishPercent; }, 40},
        {"Edit4", "7", [](const Parameters& p) { return p.SharkPercent; }, 7},
        {"Edit5", "9", [](const Parameters& p) { return p.FishBreedTime; }, 9},
        {"Edit6", "20", [](const Parameters& p) { return p.SharkBreedTime; }, 20},
        {"Edit7", "5", [](const Parameters& p) { return p.FastingTime; }, 5},
        {"Edit2", "4", [](const Parameters& p) { return p.StepWidth; }, 4},
        {"Edit1", "6", [](const Parameters& p) { return p.DelayLevel; }, 6},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.edit);
        Edit(e.edit)->setText(QString::fromLatin1(e.text));
        EXPECT_EQ(e.value(parameters()), e.expected);
    }
}

TEST_F(BindingTest, ResizingTheDrawingPanelSetsTheCellSize) {
    EXPECT_EQ(parameters().CellSize, 7);  // 550 pixels high after the first layout
    auto* panel = Find<QWidget>("Panel1");
    const struct {
        int height;
        std::int32_t cellSize;
    } heights[] = {{102, 1}, {101, 0}, {750, 10}, {550, 7}};
    for (const auto& h : heights) {
        panel->resize(panel->width(), h.height);
        EXPECT_EQ(parameters().CellSize, h.cellSize) << "height " << h.height;
    }
}

TEST_F(BindingTest, AnExposureOfTheWindowRepaintsTheField) {
    window->button2click();  // shows chronon 1, the world is at chronon 2
    ASSERT_EQ(Caption("Label7"), "Chronons 1");
    QExposeEvent exposure(QRegion(0, 0, window->width(), window->height()));
    QCoreApplication::sendEvent(window->windowHandle(), &exposure);
    EXPECT_EQ(Caption("Label7"), "Chronons 2");
    EXPECT_EQ(world().Chronon, 2);
}

}  // namespace
}  // namespace kelvane::testing
