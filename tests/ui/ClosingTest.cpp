#include <QPushButton>
#include <chrono>
#include <functional>
#include <ostream>
#include <string>

#include "Watchdog.h"
#include "WindowFixture.h"

namespace kelvane::testing {
namespace {

using namespace std::chrono_literals;

// The window is closed in awkward moments while the application's own event loop runs, as
// in the program: the loop must end with code 0, any run loop must have returned, and the
// picture must be released once, when the window is destroyed.
enum class Moment { Idle, Run, LongPause, ErrorBox, ErrorBoxDuringRun };
enum class Way { Esc, MenuClose, CloseCall };

struct Closing {
    const char* name;
    Moment moment;
    Way way;
};

void PrintTo(const Closing& closing, std::ostream* out) {
    *out << closing.name;
}

std::string CaseName(const ::testing::TestParamInfo<Closing>& info) {
    return info.param.name;
}

class ClosingTest : public WindowFixture, public ::testing::WithParamInterface<Closing> {
protected:
    void Close(Way way) {
        switch (way) {
            case Way::Esc: {
                // Keys go to the active window: while the error box is open that is the box.
                QWidget* target = QApplication::activeModalWidget();
                QTest::keyClick(target != nullptr ? target : window->focusWidget(), Qt::Key_Escape);
                break;
            }
            case Way::MenuClose:
                closeItem()->trigger();
                break;
            case Way::CloseCall:
                window->close();
                break;
        }
    }
};

TEST_P(ClosingTest, TheApplicationEndsWithCode0AndReleasesThePictureOnce) {
    const Closing c = GetParam();
    int releases = 0;
    QObject counter;  // ends the connection with the count, should the test end early
    QObject::connect(window.get(), &Tfkelvane::PictureReleased, &counter, [&] { ++releases; });
    const bool errorBox = c.moment == Moment::ErrorBox || c.moment == Moment::ErrorBoxDuringRun;
    const bool run = c.moment != Moment::Idle && c.moment != Moment::ErrorBox;
    if (c.moment == Moment::LongPause) {
        delayEdit()->setText("2147483647");
    }
    fishPercentEdit()->setFocus();

    bool closed = false;
    bool boxSeen = false;
    bool boxClosedTheWindow = false;
    QTimer closer;
    closer.setSingleShot(true);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (errorBox) {
            boxSeen = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr;
        }
        Close(c.way);
        closed = true;
        if (errorBox && c.way == Way::Esc) {
            // Esc answers the box and leaves the window open; a second Esc closes it.
            boxClosedTheWindow = !window->isVisible();
            // The offscreen platform leaves no window active when the box has gone; a user
            // would be back in the window, as a window manager puts them.
            QTimer::singleShot(50, [&] {
                window->activateWindow();
                EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
                Close(Way::Esc);
            });
        }
    });
    // Whatever box is still open when the window has gone is answered, as a user would.
    QTimer answerer;
    answerer.setInterval(20);
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box != nullptr && closed && !window->isVisible()) {
            box->button(QMessageBox::Ok)->click();
        }
    });
    answerer.start();

    bool runReturned = !run;
    QTimer::singleShot(0, [&] {
        closer.start(errorBox ? 100 : 200);
        if (run) {
            PressF2();
            runReturned = true;
        }
    });
    if (errorBox) {
        QTimer::singleShot(run ? 50 : 0, [&] { delayEdit()->setText("x"); });
    }
    int code = -1;
    {
        Watchdog watchdog(15s, std::string("closing the window: ") + c.name);
        code = QApplication::exec();
    }
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(runReturned);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(flags().Halted);
    EXPECT_EQ(runButton()->text(), "Simulation (F2)");
    EXPECT_FALSE(simulationItem()->isChecked());
    if (errorBox) {
        EXPECT_TRUE(boxSeen);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_FALSE(boxClosedTheWindow);
    }
    EXPECT_EQ(releases, 0);  // the picture lives as long as the window
    window.reset();
    EXPECT_EQ(releases, 1);
}

INSTANTIATE_TEST_SUITE_P(
    AwkwardMoments, ClosingTest,
    ::testing::Values(Closing{"EscIdle", Moment::Idle, Way::Esc},
                      Closing{"EscDuringARun", Moment::Run, Way::Esc},
                      Closing{"MenuCloseDuringARun", Moment::Run, Way::MenuClose},
                      Closing{"CloseCallDuringARun", Moment::Run, Way::CloseCall},
                      Closing{"EscDuringALongPause", Moment::LongPause, Way::Esc},
                      Closing{"MenuCloseDuringALongPause", Moment::LongPause, Way::MenuClose},
                      Closing{"CloseCallDuringALongPause", Moment::LongPause, Way::CloseCall},
                      Closing{"EscWithTheErrorBoxOpen", Moment::ErrorBox, Way::Esc},
                      Closing{"MenuCloseWithTheErrorBoxOpen", Moment::ErrorBox, Way::MenuClose},
                      Closing{"CloseCallWithTheErrorBoxOpen", Moment::ErrorBox, Way::CloseCall},
                      Closing{"EscWithTheErrorBoxOpenDuringARun", Moment::ErrorBoxDuringRun,
                              Way::Esc},
                      Closing{"MenuCloseWithTheErrorBoxOpenDuringARun", Moment::ErrorBoxDuringRun,
                              Way::MenuClose},
                      Closing{"CloseCallWithTheErrorBoxOpenDuringARun", Moment::ErrorBoxDuringRun,
                              Way::CloseCall}),
    CaseName);

// A start that arrives just after the close, as a click queued behind Esc while the run
// pauses, must not begin a run that would outlive the window.
using ClosedWindowTest = WindowFixture;

TEST_F(ClosedWindowTest, AStartQueuedBehindTheCloseStartsNoRun) {
    const struct {
        const char* name;
        std::function<void(WindowFixture&)> start;
    } starts[] = {
        {"Button1", [](WindowFixture& f) { QTest::mouseClick(f.runButton(), Qt::LeftButton); }},
        {"M15", [](WindowFixture& f) { f.simulationItem()->trigger(); }},
        {"button1click", [](WindowFixture& f) { f.window->button1click(); }},
    };
    for (const auto& s : starts) {
        SCOPED_TRACE(s.name);
        window = std::make_unique<Tfkelvane>();
        Show();
        delayEdit()->setText("2147483647");
        std::int32_t chrononAtClose = 0;
        QTimer::singleShot(0, [&] {
            QTimer::singleShot(100, [&] {
                QTest::keyClick(window->focusWidget(), Qt::Key_Escape);
                chrononAtClose = world().Chronon;
                s.start(*this);
            });
            PressF2();
        });
        int code = -1;
        {
            Watchdog watchdog(15s, std::string("a start behind the close: ") + s.name);
            code = QApplication::exec();
        }
        EXPECT_EQ(code, 0);
        EXPECT_EQ(world().Chronon, chrononAtClose);
        EXPECT_TRUE(flags().Halted);
        EXPECT_EQ(runButton()->text(), "Simulation (F2)");
        EXPECT_FALSE(simulationItem()->isChecked());
    }
}

}  // namespace
}  // namespace kelvane::testing
