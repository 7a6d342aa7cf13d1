// The keyboard focus after the "Settings" list closes, however it closes: back on the
// control that had it, so that Tab, typing and Space go on as before.
#include <QMenu>
#include <QMenuBar>
#include <functional>
#include <string>
#include <vector>

#include "WindowFixture.h"

namespace kelvane::testing {
namespace {

class MenuFocusTest : public WindowFixture {
protected:
    static std::string Name(const QWidget* widget) {
        return widget == nullptr ? "nothing" : widget->objectName().toStdString();
    }

    void OpenSettings() {
        QMenuBar* bar = mainMenu();
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          bar->actionGeometry(settingsMenu()->menuAction()).center());
        ASSERT_TRUE(settingsMenu()->isVisible());
    }
};

TEST_F(MenuFocusTest, ClosingTheSettingsListGivesTheFocusBack) {
    struct Case {
        const char* how;
        std::function<void(MenuFocusTest&)> close;
    };
    const std::vector<Case> cases = {
        {"Esc", [](MenuFocusTest& t) { QTest::keyClick(t.settingsMenu(), Qt::Key_Escape); }},
        {"a click elsewhere",
         [](MenuFocusTest& t) {
             QTest::mouseClick(t.settingsMenu(), Qt::LeftButton, {}, QPoint(-20, 200));
         }},
        {"choosing an item by a click",
         [](MenuFocusTest& t) {
             QMenu* list = t.settingsMenu();
             QTest::mouseClick(list, Qt::LeftButton, {},
                               list->actionGeometry(t.guideLinesItem()).center());
         }},
        {"choosing an item by the keyboard",
         [](MenuFocusTest& t) {
             QMenu* list = t.settingsMenu();
             list->setActiveAction(t.guideLinesItem());
             QTest::keyClick(list, Qt::Key_Return);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        fishBreedEdit()->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), fishBreedEdit());
        OpenSettings();
        c.close(*this);
        // The control is the window's focus control again once the menu has closed ...
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return !settingsMenu()->isVisible() && window->focusWidget() == fishBreedEdit();
        })) << "the focus is on "
            << Name(window->focusWidget());
        // ... and has the focus whenever the window is active. The offscreen platform takes
        // the activation from the window some time after the menu closed (a desktop does
        // not): the window is activated again until it stays so.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            if (QApplication::activeWindow() != window.get()) {
                window->activateWindow();
            }
            return QApplication::focusWidget() == fishBreedEdit();
        })) << "the focus is on "
            << Name(QApplication::focusWidget());

        // The keys go on as before: Tab moves on, typing types, Space steps.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), sharkBreedEdit());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_4);
        EXPECT_EQ(sharkBreedEdit()->text(), "124");
        sharkBreedEdit()->setText("12");
        const std::int32_t chronon = world().Chronon;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        EXPECT_EQ(world().Chronon, chronon + 1);
        EXPECT_EQ(sharkBreedEdit()->text(), "12");
        EXPECT_TRUE(window->isVisible());
    }
}

}  // namespace
}  // namespace kelvane::testing
