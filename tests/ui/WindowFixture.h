#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Grid.h"
#include "PaintBox.h"
#include "UpDown.h"
#include "ukelvane_eng.h"

namespace kelvane::testing {

// A main window, shown and active unless a test asks for it unshown. Components are
// looked up by their object names, which the tests thereby check as well.
class WindowFixture : public ::testing::Test {
public:
    void SetUp() override {
        window = std::make_unique<Tfkelvane>(Seed());
        if (ShowOnSetUp()) {
            Show();
        }
    }

    virtual bool ShowOnSetUp() const { return true; }
    // The seed the window is given (kelvane --seed), or none: seeded from the clock.
    virtual std::optional<std::uint32_t> Seed() const { return std::nullopt; }

    void Show() {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    template <typename T>
    T* Find(const char* name) const {
        T* child = window->findChild<T*>(QString::fromLatin1(name));
        if (child == nullptr) {
            ADD_FAILURE() << "no component " << name;
        }
        return child;
    }

    QString Caption(const char* name) const { return Find<QLabel>(name)->text(); }
    QAction* Item(const char* name) const { return Find<QAction>(name); }
    PaintBox* PB1() const { return Find<PaintBox>("PB1"); }

    // One of the edits below, for tables of cases; its design name for their messages.
    using EditOf = QLineEdit* (WindowFixture::*)() const;
    QLineEdit* Edit(EditOf edit) const { return (this->*edit)(); }
    std::string NameOf(EditOf edit) const { return Edit(edit)->objectName().toStdString(); }

    // The components under the names of what they do (the legend in ukelvane_eng.h).
    // Each is looked up by its design name, which the tests thereby check as well.
    QLineEdit* delayEdit() const { return Find<QLineEdit>("Edit1"); }
    QLineEdit* stepWidthEdit() const { return Find<QLineEdit>("Edit2"); }
    QLineEdit* fishPercentEdit() const { return Find<QLineEdit>("Edit3"); }
    QLineEdit* sharkPercentEdit() const { return Find<QLineEdit>("Edit4"); }
    QLineEdit* fishBreedEdit() const { return Find<QLineEdit>("Edit5"); }
    QLineEdit* sharkBreedEdit() const { return Find<QLineEdit>("Edit6"); }
    QLineEdit* fastingEdit() const { return Find<QLineEdit>("Edit7"); }
    QLabel* chrononLabel() const { return Find<QLabel>("Label7"); }
    QLabel* fieldLabel() const { return Find<QLabel>("Label5"); }
    QLabel* fishLabel() const { return Find<QLabel>("Label1"); }
    QLabel* sharkLabel() const { return Find<QLabel>("Label2"); }
    QLabel* settingsCaption() const { return Find<QLabel>("Label8"); }
    QPushButton* runButton() const { return Find<QPushButton>("Button1"); }
    QPushButton* stepButton() const { return Find<QPushButton>("Button2"); }
    QPushButton* newSituationButton() const { return Find<QPushButton>("Button3"); }
    QCheckBox* variant2Box() const { return Find<QCheckBox>("C2"); }
    QCheckBox* stopAtExtinctionBox() const { return Find<QCheckBox>("C3"); }
    QAction* closeItem() const { return Find<QAction>("M2"); }
    QAction* simulationItem() const { return Find<QAction>("M15"); }
    QAction* singleStepItem() const { return Find<QAction>("M4"); }
    QAction* deleteFieldItem() const { return Find<QAction>("M11"); }
    QAction* randomStartItem() const { return Find<QAction>("M14"); }
    QAction* guideLinesItem() const { return Find<QAction>("M18"); }
    QMenu* settingsMenu() const { return Find<QMenu>("M3"); }
    QMenuBar* mainMenu() const { return Find<QMenuBar>("MM1"); }
    UpDown* delaySpinner() const { return Find<UpDown>("UpDown1"); }
    UpDown* stepWidthSpinner() const { return Find<UpDown>("UpDown2"); }
    QWidget* drawingPanel() const { return Find<QWidget>("Panel1"); }

    World& world() { return window->ocean().world(); }
    Rules& rules() { return window->ocean().rules(); }
    RunFlags& flags() { return window->flags(); }
    DrawingSettings& drawing() { return window->drawing(); }

    // Starts a run with `start` (which returns when the run has ended) and calls
    // `duringRun` from the run loop's event processing. A guard ends a run that nothing
    // else stops, so that a fault fails the test instead of hanging it.
    void DuringRun(const std::function<void()>& start, const std::function<void()>& duringRun) {
        bool called = false;
        QTimer during;
        during.setSingleShot(true);
        QObject::connect(&during, &QTimer::timeout, [&] {
            called = true;
            duringRun();
        });
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            ADD_FAILURE() << "the run did not stop";
            flags().Halted = true;
        });
        during.start(0);
        guard.start(20000);
        start();
        EXPECT_TRUE(called) << "no event was handled during the run";
    }

    void PressF2() { QTest::keyClick(window->focusWidget(), Qt::Key_F2); }

    // The fill colour at the centre of cell (x, y) in the picture PB1 shows (CellSize 7).
    QRgb ShownCell(int x, int y) const {
        const QImage& picture = PB1()->Picture();
        return picture.pixel(32 + (x - 1) * 7 + 3, 23 + (y - 1) * 7 + 3) | 0xFF000000u;
    }

    std::unique_ptr<Tfkelvane> window;
};

// What an error box showed; the box is answered with OK.
struct ErrorBox {
    bool shown = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    Qt::TextFormat format = Qt::AutoText;
};

// Runs `action` and answers every message box it opens, after `whileOpen` (if given) has
// looked at the window with the box open.
inline ErrorBox AnswerErrorBox(const std::function<void()>& action,
                               const std::function<void()>& whileOpen = {}) {
    ErrorBox seen;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        seen.shown = true;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        seen.buttons = box->standardButtons();
        seen.format = box->textFormat();
        if (whileOpen) {
            whileOpen();
        }
        box->button(QMessageBox::Ok)->click();
    });
    poll.start();
    action();
    poll.stop();
    return seen;
}

inline std::size_t At(int x, int y) {
    return static_cast<std::size_t>(CellIndex(x, y));
}

inline constexpr QRgb Blue = 0xFF4040FF;
inline constexpr QRgb DarkRed = 0xFFD00000;
inline constexpr QRgb White = 0xFFFFFFFF;

}  // namespace kelvane::testing
