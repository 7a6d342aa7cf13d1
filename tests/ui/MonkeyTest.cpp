#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>
#include <QWindow>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "CountLabel.h"
#include "IntegerText.h"
#include "UpDown.h"
#include "Watchdog.h"
#include "WindowFixture.h"

namespace kelvane::testing {
namespace {

using namespace std::chrono_literals;

std::string Utf8(const QString& text) {
    return text.toStdString();
}

std::int32_t Lenient(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return LenientInteger(
        std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

std::optional<std::int32_t> Strict(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return StrictInteger(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

// A restless user: a long stream of random commands, keys, clicks and typing from a fixed
// seed, given between runs and, since every tick is posted anew, inside the run loops and
// inside the error box of the delay edit as well. Esc and "Close" are held back to the end.
// After every action the window must still tell the truth about itself.
class MonkeyTest : public WindowFixture {
protected:
    enum Action {
        F2Key,
        SpaceKey,
        ClickButton1,
        ClickButton2,
        ClickButton3,
        TriggerM15,
        TriggerM4,
        TriggerM11,
        TriggerM14,
        TriggerM18,
        TypeIntoEdit,
        ClearEdit,
        PasteIntoEdit,
        SpinnerClick,
        SpinnerKey,
        ClickCheckBox,
        MoveFocus,
        Expose,
        MenuByMouse,
        CalmDelay,
        ActionCount
    };

    static constexpr std::array<const char*, ActionCount> ActionNames = {
        "F2",        "Space",      "Button1", "Button2",       "Button3",
        "M15",       "M4",         "M11",     "M14",           "M18",
        "type",      "clear edit", "paste",   "spinner click", "spinner key",
        "check box", "move focus", "expose",  "menu by mouse", "calm delay"};

    static constexpr std::array<EditOf, 7> Edits = {
        &WindowFixture::fishPercentEdit, &WindowFixture::sharkPercentEdit,
        &WindowFixture::fishBreedEdit,   &WindowFixture::sharkBreedEdit,
        &WindowFixture::fastingEdit,     &WindowFixture::delayEdit,
        &WindowFixture::stepWidthEdit};

    // The draws come from the program's own generator, whose mapping of words to ranges is
    // fixed: a library distribution may differ between standard libraries, and the fixed
    // seed would not give the same stream of actions everywhere.
    int Draw(int below) {
        return static_cast<int>(random_.Random(static_cast<std::uint32_t>(below)));
    }
    // True with probability p, in steps of 1/1000.
    bool Chance(double p) { return random_.Random(1000) < static_cast<std::uint32_t>(p * 1000); }

    QString RandomText() {
        static const char junk[] = "abcxyzXG.,;:!?#%&*()[]{}<>/\\|'\"~`^_=@ \t";
        static const char hex[] = "0123456789abcdefABCDEF";
        QString text;
        const auto digits = [&](int count) {
            for (int i = 0; i < count; ++i) {
                text += QLatin1Char(static_cast<char>('0' + Draw(10)));
            }
        };
        switch (Draw(7)) {
            case 0:
                digits(1 + Draw(3));
                break;
            case 1:
                text += QLatin1Char(Chance(0.5) ? '-' : '+');
                digits(Draw(4));
                break;
            case 2:
                text += Chance(0.5) ? QStringLiteral("$") : QStringLiteral("0x");
                for (int i = Draw(10); i > 0; --i) {
                    text += QLatin1Char(hex[Draw(sizeof hex - 1)]);
                }
                break;
            case 3:
                for (int i = 1 + Draw(6); i > 0; --i) {
                    text += QLatin1Char(junk[Draw(sizeof junk - 1)]);
                }
                break;
            case 4:
                digits(1 + Draw(2));
                for (int i = 1 + Draw(3); i > 0; --i) {
                    text += QLatin1Char(junk[Draw(sizeof junk - 1)]);
                }
                break;
            case 5:  // very long
                digits(150 + Draw(250));
                break;
            default:
                text += Chance(0.5) ? QStringLiteral("2147483647") : QStringLiteral("-2147483648");
                break;
        }
        return text;
    }

    QWidget* KeyTarget() const {
        QWidget* focus = window->focusWidget();
        return focus != nullptr ? focus : window.get();
    }

    // After an error box the offscreen platform leaves no window active; a user is back in
    // the main window at once, as a window manager would put them.
    // The wait handles events, so ticks come in meanwhile: they only wait as well.
    void BackInTheWindow() {
        if (QApplication::activeWindow() != window.get()) {
            waiting_ = true;
            window->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
            waiting_ = false;
        }
    }

    void Perform(Action action) {
        switch (action) {
            case F2Key:
                QTest::keyClick(KeyTarget(), Qt::Key_F2);
                break;
            case SpaceKey:
                QTest::keyClick(KeyTarget(), Qt::Key_Space);
                break;
            case ClickButton1:
            case ClickButton2:
            case ClickButton3: {
                const char* name = action == ClickButton1   ? "Button1"
                                   : action == ClickButton2 ? "Button2"
                                                            : "Button3";
                QTest::mouseClick(Find<QPushButton>(name), Qt::LeftButton);
                break;
            }
            case TriggerM15:
                simulationItem()->trigger();
                break;
            case TriggerM4:
                singleStepItem()->trigger();
                break;
            case TriggerM11:
                deleteFieldItem()->trigger();
                break;
            case TriggerM14:
                randomStartItem()->trigger();
                break;
            case TriggerM18:
                guideLinesItem()->trigger();
                break;
            case TypeIntoEdit: {
                QLineEdit* edit = Edit(Edits[static_cast<std::size_t>(Draw(Edits.size()))]);
                QString text = RandomText();
                if (edit->objectName() == QLatin1String("Edit1") && text.size() > 12) {
                    text.truncate(12);  // every refused keystroke there opens a box
                }
                edit->setFocus();
                if (Chance(0.6)) {
                    edit->selectAll();
                } else {
                    edit->end(false);
                }
                QTest::keyClicks(edit, text);
                break;
            }
            case ClearEdit: {
                QLineEdit* edit = Edit(Edits[static_cast<std::size_t>(Draw(Edits.size()))]);
                edit->setFocus();
                edit->selectAll();
                QTest::keyClick(edit, Qt::Key_Backspace);
                break;
            }
            case PasteIntoEdit: {
                QLineEdit* edit = Edit(Edits[static_cast<std::size_t>(Draw(Edits.size()))]);
                QGuiApplication::clipboard()->setText(RandomText() + QStringLiteral("\n") +
                                                      RandomText());
                edit->setFocus();
                edit->selectAll();
                QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
                break;
            }
            case SpinnerClick: {
                auto* spinner = Find<UpDown>(Chance(0.5) ? "UpDown1" : "UpDown2");
                QTest::mouseClick(Chance(0.5) ? spinner->UpButton() : spinner->DownButton(),
                                  Qt::LeftButton);
                break;
            }
            case SpinnerKey: {
                QLineEdit* edit = Chance(0.5) ? delayEdit() : stepWidthEdit();
                edit->setFocus();
                QTest::keyClick(edit, Chance(0.5) ? Qt::Key_Up : Qt::Key_Down);
                break;
            }
            case ClickCheckBox:
                QTest::mouseClick(Find<QCheckBox>(Chance(0.5) ? "C2" : "C3"), Qt::LeftButton);
                break;
            case MoveFocus:
                QTest::keyClick(KeyTarget(), Chance(0.7) ? Qt::Key_Tab : Qt::Key_Backtab);
                break;
            case Expose: {
                QExposeEvent exposure(QRegion(0, 0, window->width(), window->height()));
                QCoreApplication::sendEvent(window->windowHandle(), &exposure);
                break;
            }
            case MenuByMouse: {
                // Opens "Settings" from the menu bar, then picks an item (the separator
                // included) with the mouse, or leaves the list with Esc, which closes the
                // list and not the window.
                auto* bar = mainMenu();
                auto* list = settingsMenu();
                QTest::mouseClick(bar, Qt::LeftButton, {},
                                  bar->actionGeometry(list->menuAction()).center());
                if (!list->isVisible()) {
                    ADD_FAILURE() << "the Settings list did not open";
                    break;
                }
                const QList<QAction*> items = list->actions();
                const auto pick = Draw(static_cast<int>(items.size()) + 1);
                if (pick == items.size()) {
                    QTest::keyClick(list, Qt::Key_Escape);
                } else {
                    QAction* item = items[pick];
                    QTest::mouseClick(list, Qt::LeftButton, {},
                                      list->actionGeometry(item).center());
                }
                if (list->isVisible()) {
                    list->close();  // the separator keeps the list open
                }
                break;
            }
            case CalmDelay: {
                QLineEdit* delay = delayEdit();
                delay->setFocus();
                delay->selectAll();
                QTest::keyClick(delay, static_cast<Qt::Key>(Qt::Key_0 + Draw(3)));
                break;
            }
            case ActionCount:
                break;
        }
    }

    Action Choose() {
        // A long pause after every cycle would make the monkey slow, not the window wrong.
        if (flags().DelayLevel > 4 && Chance(0.7)) {
            return CalmDelay;
        }
        static constexpr std::array<int, ActionCount> weights = {8,  8, 4, 4, 3, 4, 3, 2, 2, 3,
                                                                 10, 2, 3, 4, 3, 3, 3, 3, 3, 0};
        int total = 0;
        for (int w : weights) {
            total += w;
        }
        int pick = Draw(total);
        for (int a = 0; a < ActionCount; ++a) {
            pick -= weights[a];
            if (pick < 0) {
                return static_cast<Action>(a);
            }
        }
        return F2Key;
    }

    void CheckInvariants(const char* when) {
        SCOPED_TRACE(std::string(when) + " action " + std::to_string(actions_) + " (" +
                     lastAction_ + ")");
        const bool halted = flags().Halted;
        const QString caption = runButton()->text();
        const bool marked = simulationItem()->isChecked();
        if (!halted) {
            EXPECT_GT(window->RunLoops(), 0) << "a run goes on without its loop";
            EXPECT_EQ(caption, "Stop (F2)");
            EXPECT_TRUE(marked);
        } else if (window->RunLoops() == 0) {
            EXPECT_EQ(caption, "Simulation (F2)");
            EXPECT_FALSE(marked);
        } else {
            // Stopping: the loop has yet to reach its test of Halted.
            EXPECT_FALSE(caption == "Simulation (F2)" && marked);
        }
        EXPECT_EQ(drawing().GuideLines, guideLinesItem()->isChecked());
        EXPECT_TRUE(window->isVisible());

        // The labels hold the state at the start of the last cycle: the current chronon, or
        // the one before when that cycle took a step. Outside a run they show it; during a
        // run they show it from the next refresh of the screen on.
        const World& w = world();
        const auto held = [&](const char* name) {
            const auto* label = Find<CountLabel>(name);
            if (window->RunLoops() == 0) {
                EXPECT_EQ(label->text(), label->WrittenCaption()) << name << " not shown";
            }
            return label->WrittenCaption();
        };
        EXPECT_EQ(held("Label5"), "Game field 72");
        EXPECT_EQ(held("Label1"), QStringLiteral("Fish %1").arg(w.FishCount));
        EXPECT_EQ(held("Label2"), QStringLiteral("Sharks %1").arg(w.SharkCount));
        const QString chronons = held("Label7");
        const bool current = chronons == QStringLiteral("Chronons %1").arg(w.Chronon);
        EXPECT_TRUE(current || chronons == QStringLiteral("Chronons %1").arg(w.Chronon - 1))
            << Utf8(chronons) << " with Chronon " << w.Chronon;
        if (current) {
            int fish = 0;
            int sharks = 0;
            for (int x = 1; x <= 72; ++x) {
                for (int y = 1; y <= 72; ++y) {
                    const bool hasFish = w.FishNow[At(x, y)] != 0;
                    fish += hasFish;
                    sharks += !hasFish && w.SharkNow[At(x, y)] != 0;
                }
            }
            EXPECT_EQ(w.FishCount, fish);
            EXPECT_EQ(w.SharkCount, sharks);
        }
        EXPECT_GE(w.FishCount, 0);
        EXPECT_GE(w.SharkCount, 0);
        EXPECT_LE(w.FishCount + w.SharkCount, 72 * 72);

        // The parameters follow the texts of the edits.
        const auto lenient = [&](QLineEdit* edit, std::int32_t lowest, std::int32_t fallback) {
            const std::int32_t value = Lenient(edit->text());
            return value < lowest ? fallback : value;
        };
        const Rules& p = rules();
        const Rules defaults;
        EXPECT_EQ(p.fishPercent, lenient(fishPercentEdit(), 1, defaults.fishPercent));
        EXPECT_EQ(p.sharkPercent, lenient(sharkPercentEdit(), 1, defaults.sharkPercent));
        EXPECT_EQ(p.fishBreed, std::min(lenient(fishBreedEdit(), 2, defaults.fishBreed), 255));
        EXPECT_EQ(p.sharkBreed, std::min(lenient(sharkBreedEdit(), 2, defaults.sharkBreed), 255));
        const auto fasting = static_cast<std::uint8_t>(Lenient(fastingEdit()->text()) & 0xFF);
        EXPECT_EQ(p.fasting, fasting == 0 ? defaults.fasting : fasting);
        EXPECT_EQ(flags().StepWidth, lenient(stepWidthEdit(), 1, RunFlags{}.StepWidth));
        if (const auto delay = Strict(delayEdit()->text())) {
            EXPECT_EQ(flags().DelayLevel, *delay);
        }
    }

    // One action, or the answer to an open error box. Posts the next tick first, so that
    // the stream goes on inside whatever event loop this action enters.
    void Tick() {
        if (finished_) {
            return;
        }
        QTimer::singleShot(0, window.get(), [this] { Tick(); });
        if (waiting_) {
            return;
        }
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            ++boxesAnswered_;
            ++actions_;
            lastAction_ = "answer the box";
            if (Chance(0.5)) {
                QTest::keyClick(box, Chance(0.5) ? Qt::Key_Return : Qt::Key_Escape);
            } else {
                box->button(QMessageBox::Ok)->click();
            }
            return;  // the box's loop ends once this returns
        }
        BackInTheWindow();
        CheckInvariants("before");
        // The first broken invariant ends the stream, rather than being repeated for
        // thousands of actions.
        if (actions_ >= ActionLimit || HasFailure()) {
            finished_ = true;
            QTest::keyClick(KeyTarget(), Qt::Key_Escape);
            return;
        }
        const Action action = Choose();
        ++actions_;
        ++performed_[action];
        lastAction_ = ActionNames[action];
        maxDepth_ = std::max(maxDepth_, depth_ + 1);
        deepestRun_ = std::max(deepestRun_, window->RunLoops());
        actionsInRuns_ += window->RunLoops() > 0;
        ++depth_;
        const std::int32_t chrononBefore = world().Chronon;
        Perform(action);
        --depth_;
        if (finished_) {
            return;
        }
        if (depth_ > 0 && chrononBefore != world().Chronon) {
            ++actionsThatSawCycles_;
        }
        if (QApplication::activeModalWidget() == nullptr) {
            BackInTheWindow();
            CheckInvariants("after");
        }
    }

    static constexpr int ActionLimit = 5000;
    MersenneRandom random_{20261214};
    int actions_ = 0;
    bool finished_ = false;
    bool waiting_ = false;
    int depth_ = 0;  // actions in progress below this one
    std::string lastAction_ = "none";
    std::array<int, ActionCount> performed_{};
    int boxesAnswered_ = 0;
    int deepestRun_ = 0;     // most run loops in progress at once
    int actionsInRuns_ = 0;  // actions given while a run loop was in progress
    int maxDepth_ = 0;
    int actionsThatSawCycles_ = 0;
};

TEST_F(MonkeyTest, ARestlessUserNeverLeadsTheWindowAstray) {
    int releases = 0;
    QObject counter;  // ends the connection with the count, should the test end early
    QObject::connect(window.get(), &Tfkelvane::PictureReleased, &counter, [&] { ++releases; });
    QTimer::singleShot(0, window.get(), [this] { Tick(); });
    int code = -1;
    {
        Watchdog watchdog(150s, "the monkey");
        code = QApplication::exec();
    }
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(finished_);
    EXPECT_GE(actions_, ActionLimit);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(depth_, 0);
    EXPECT_EQ(window->RunLoops(), 0);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(flags().Halted);
    EXPECT_EQ(runButton()->text(), "Simulation (F2)");
    EXPECT_FALSE(simulationItem()->isChecked());
    // The stream reached into runs and error boxes, or the test proved little.
    EXPECT_GT(actionsInRuns_, 0);
    EXPECT_GT(deepestRun_, 1);
    EXPECT_GT(boxesAnswered_, 0);
    EXPECT_GT(maxDepth_, 1);
    for (int a = 0; a < ActionCount - 1; ++a) {
        EXPECT_GT(performed_[static_cast<std::size_t>(a)], 0) << ActionNames[a];
    }
    std::printf(
        "monkey: %d actions, %d of them during a run, up to %d runs nested, %d error "
        "boxes answered, up to %d actions nested, %d actions that saw cycles pass\n",
        actions_, actionsInRuns_, deepestRun_, boxesAnswered_, maxDepth_, actionsThatSawCycles_);
    window.reset();
    EXPECT_EQ(releases, 1);
}

}  // namespace
}  // namespace kelvane::testing
