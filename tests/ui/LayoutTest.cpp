/*
 * Checks the main window's static layout before it is first shown. A table gives each named widget
 * its geometry relative to its parent, its parent's name and, where given, its caption. The tests
 * look each one up with Find and compare. Further tests cover overlaps among the side panel's
 * controls, the panel colours, the window's flags, font and fixed size, the tab order, the spinner
 * ranges, and the menu's items with their shortcuts and check states. Tests that also need the
 * shown state call Show themselves, after the checks that must see the unshown window.
 */
#include <QCheckBox>
#include <QFrame>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <vector>

#include "UpDown.h"
#include "WindowFixture.h"

namespace kelvane::testing {
namespace {

// The window as laid out, before it is first shown (the status labels still carry their
// layout captions then).
class LayoutTest : public WindowFixture {
protected:
    // Keeping the window hidden during set-up leaves the status labels with their layout captions,
    // such as "Fish" rather than a count.
    bool ShowOnSetUp() const override { return false; }
};

// One row of the layout table, with the widget and its parent named by object name.
struct Placement {
    const char* name;
    const char* parent;
    QRect geometry;
    const char* caption;  // nullptr: none to check
};

// Labels, line edits and every QAbstractButton, which covers push buttons and check boxes, have a
// caption to compare; any other widget yields an empty string.
QString CaptionOf(const QWidget* widget) {
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        return label->text();
    }
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
        return edit->text();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        return button->text();
    }
    return {};
}

// Panel3 starts at x 569 with width 202, so the client area is 569 + 202 = 771 wide. That is the
// central width checked once the window is shown.
const std::vector<Placement> Placements = {
    {"Panel3", "clientArea", {569, 0, 202, 550}, nullptr},
    {"kelvane", "Panel3", {0, 0, 202, 550}, nullptr},
    {"Panel2", "clientArea", {0, 0, 569, 550}, nullptr},
    {"Panel1", "Panel2", {0, 0, 569, 550}, nullptr},
    {"PB1", "Panel1", {0, 0, 569, 550}, nullptr},
    {"Label7", "kelvane", {16, 16, 61, 14}, "Chronons"},
    {"Label5", "kelvane", {16, 40, 66, 14}, "Game field"},
    {"Label1", "kelvane", {16, 64, 25, 14}, "Fish"},
    {"Label2", "kelvane", {16, 88, 43, 14}, "Sharks"},
    {"Label8", "kelvane", {16, 128, 90, 14}, "Initial settings"},
    {"Label6", "kelvane", {88, 150, 92, 14}, "Fish      Sharks"},
    {"L10", "kelvane", {16, 172, 52, 14}, "Percent."},
    {"L11", "kelvane", {16, 196, 98, 14}, "Reproduce time"},
    {"L12", "kelvane", {16, 244, 76, 14}, "Fasting time"},
    {"Label4", "kelvane", {24, 332, 35, 14}, "Delay"},
    {"Label3", "kelvane", {24, 364, 68, 14}, "Step width"},
    {"Edit3", "kelvane", {80, 168, 49, 22}, "50"},
    {"Edit4", "kelvane", {136, 168, 49, 22}, "3"},
    {"Edit5", "kelvane", {80, 216, 49, 22}, "6"},
    {"Edit6", "kelvane", {136, 216, 49, 22}, "12"},
    {"Edit7", "kelvane", {136, 240, 49, 22}, "3"},
    {"Edit1", "kelvane", {112, 328, 41, 22}, "0"},
    {"Edit2", "kelvane", {112, 360, 41, 22}, "1"},
    {"UpDown1", "kelvane", {153, 328, 16, 22}, nullptr},
    {"UpDown2", "kelvane", {153, 360, 16, 22}, nullptr},
    {"C2", "kelvane", {16, 272, 137, 17}, "Game variant 2"},
    {"C3", "kelvane", {16, 296, 177, 17}, "Stop at extinction"},
    {"Button1", "kelvane", {24, 408, 145, 25}, "Simulation (F2)"},
    {"Button2", "kelvane", {24, 440, 145, 25}, "Single step"},
    {"Button3", "kelvane", {24, 488, 145, 25}, "Initial situation"},
};

TEST_F(LayoutTest, EveryComponentHasItsPlaceParentAndCaption) {
    for (const Placement& p : Placements) {
        SCOPED_TRACE(p.name);
        const auto* widget = Find<QWidget>(p.name);
        // ASSERT ends the whole test rather than this row, since the lines below would use a
        // widget that was not found.
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->geometry(), p.geometry);
        ASSERT_NE(widget->parentWidget(), nullptr);
        EXPECT_EQ(widget->parentWidget()->objectName(), QString::fromLatin1(p.parent));
        if (p.caption != nullptr) {
            EXPECT_EQ(CaptionOf(widget), QString::fromLatin1(p.caption));
        }
    }
}

TEST_F(LayoutTest, NoTwoSidePanelControlsOverlap) {
    std::vector<const QWidget*> controls;
    for (const Placement& p : Placements) {
        // Only children of the side panel are compared, because the panels themselves are nested
        // and cover one another.
        if (QString::fromLatin1(p.parent) == "kelvane") {
            controls.push_back(Find<QWidget>(p.name));
        }
    }
    // Starting j at i + 1 checks each unordered pair once: the 25 side panel controls give 300
    // pairs. Touching rectangles do not intersect. Edit1 ends at x 152 (112 + 41 - 1) and UpDown1
    // starts at 153.
    for (std::size_t i = 0; i < controls.size(); ++i) {
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
                << controls[i]->objectName().toStdString() << " and "
                << controls[j]->objectName().toStdString();
        }
    }
}

TEST_F(LayoutTest, PanelsHaveTheirColours) {
    const struct {
        const char* name;
        QColor colour;
    } panels[] = {{"Panel3", Qt::white},
                  {"kelvane", QColor(0xF0, 0xF0, 0xF0)},
                  {"Panel2", Qt::black},
                  {"Panel1", Qt::white}};
    for (const auto& panel : panels) {
        SCOPED_TRACE(panel.name);
        const auto* frame = Find<QFrame>(panel.name);
        // The panel paints its own background, so the palette colour is what is seen.
        EXPECT_TRUE(frame->autoFillBackground());
        EXPECT_EQ(frame->palette().color(QPalette::Window), panel.colour);
        EXPECT_EQ(frame->frameShape(), QFrame::NoFrame);
    }
    EXPECT_EQ(settingsCaption()->palette().color(QPalette::WindowText), QColor(0, 0, 128));
}

TEST_F(LayoutTest, WindowIsTheFixedKelvaneWindowInVerdana) {
    EXPECT_EQ(window->objectName(), "fkelvane");
    EXPECT_EQ(window->windowTitle(), "Kelvane");
    EXPECT_EQ(window->pos(), QPoint(241, 47));
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowContextHelpButtonHint));
    EXPECT_EQ(window->font().family(), "Verdana");
    EXPECT_EQ(window->font().pixelSize(), 12);
    EXPECT_EQ(fishPercentEdit()->font().pixelSize(), 12);

    // Shown, the window puts the menu bar above a 771 by 550 central widget. Its size is fixed, as
    // equal minimum and maximum sizes show.
    Show();
    EXPECT_EQ(window->centralWidget()->size(), QSize(771, 550));
    EXPECT_EQ(window->centralWidget()->y(), window->menuBar()->height());
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_EQ(window->size(), QSize(771, 550 + window->menuBar()->height()));
}

TEST_F(LayoutTest, TabMovesThroughTheControlsInOrderStartingInEdit3) {
    const QStringList expected = {"Edit3", "Edit4", "Edit5", "Edit6",   "Edit7",   "C2",
                                  "C3",    "Edit1", "Edit2", "Button1", "Button2", "Button3"};
    QStringList chain;
    QWidget* widget = fishPercentEdit();
    // Only enabled widgets that accept Tab focus count, as Tab skips the rest. The walk stops when
    // it wraps back to Edit3, or after one widget more than expected, so a chain that never
    // returns ends the loop and fails the comparison.
    do {
        if ((widget->focusPolicy() & Qt::TabFocus) != 0 && widget->isEnabled()) {
            chain << widget->objectName();
        }
        widget = widget->nextInFocusChain();
    } while (widget != fishPercentEdit() && chain.size() <= expected.size());
    EXPECT_EQ(chain, expected);

    Show();
    // Edit3 also holds the focus when the window first appears.
    EXPECT_EQ(QApplication::focusWidget(), fishPercentEdit());
}

TEST_F(LayoutTest, SpinnersAndCheckBoxesStartAsLaidOut) {
    // The delay spinner runs from 0 to 20 and the step width spinner from 1 to 100, each starting
    // at its lower end.
    const auto* upDown1 = delaySpinner();
    EXPECT_EQ(upDown1->Min(), 0);
    EXPECT_EQ(upDown1->Max(), 20);
    EXPECT_EQ(upDown1->Position(), 0);
    const auto* upDown2 = stepWidthSpinner();
    EXPECT_EQ(upDown2->Min(), 1);
    EXPECT_EQ(upDown2->Max(), 100);
    EXPECT_EQ(upDown2->Position(), 1);
    EXPECT_FALSE(variant2Box()->isChecked());
    EXPECT_TRUE(stopAtExtinctionBox()->isChecked());
}

TEST_F(LayoutTest, MenuHoldsCloseAndTheSettingsList) {
    QMenuBar* bar = window->menuBar();
    EXPECT_EQ(bar->objectName(), "MM1");
    auto* settings = settingsMenu();
    // The menu bar holds the Close item directly, followed by the Settings menu.
    ASSERT_EQ(bar->actions().size(), 2);
    EXPECT_EQ(bar->actions()[0], closeItem());
    EXPECT_EQ(bar->actions()[1], settings->menuAction());
    EXPECT_EQ(settings->title(), "Settings");

    const struct {
        const char* name;
        const char* caption;
        QKeySequence shortcut;
        bool checkable;
        bool checked;
    } items[] = {
        {"M15", "Simulation", QKeySequence(Qt::Key_F2), true, false},
        {"M4", "Single step", QKeySequence(Qt::Key_Space), false, false},
        {"N3", "", QKeySequence(), false, false},
        {"M11", "Delete game field", QKeySequence(), false, false},
        {"M14", "Random starting position", QKeySequence(), false, false},
        {"M18", "Guide lines", QKeySequence(), true, true},
    };
    const QList<QAction*> list = settings->actions();
    // The size is asserted before list is indexed by the table's positions.
    ASSERT_EQ(list.size(), static_cast<qsizetype>(std::size(items)));
    for (std::size_t i = 0; i < std::size(items); ++i) {
        SCOPED_TRACE(items[i].name);
        QAction* item = list[static_cast<qsizetype>(i)];
        EXPECT_EQ(item, Item(items[i].name));
        // Only N3 is a separator.
        EXPECT_EQ(item->isSeparator(), QString::fromLatin1(items[i].name) == "N3");
        // A separator carries no text: some styles would draw it as a section heading.
        EXPECT_EQ(item->text(), QString::fromLatin1(items[i].caption));
        EXPECT_EQ(item->shortcut(), items[i].shortcut);
        EXPECT_EQ(item->isCheckable(), items[i].checkable);
        EXPECT_EQ(item->isChecked(), items[i].checked);
    }
    EXPECT_EQ(closeItem()->text(), "Close");
    // Esc closes the window through this item's shortcut.
    EXPECT_EQ(closeItem()->shortcut(), QKeySequence(Qt::Key_Escape));
}

}  // namespace
}  // namespace kelvane::testing
