#pragma once

#include <QMainWindow>
#include <cstdint>
#include <memory>

#include "FieldRenderer.h"
#include "Ocean.h"
#include "OceanView.h"
#include "Parameters.h"
#include "Random.h"

class QLineEdit;

namespace Ui {
class Tfkelvane;
}

namespace kelvane {

class ScreenFrames;
class ShortcutPrecedence;

// The one window: the drawing area PB1 on the left, the side panel with the counts, the
// settings and the commands on the right, and the menu. It owns the parameters, the
// generator and the ocean, and shows the ocean through its OceanView side.
//
// Every command that shows or advances the world goes through Ocean::RunCycle. A run is
// the loop inside button1click, which lets pending events be handled after every cycle
// and waits while a menu of the window is open;
// the other handlers therefore run between two cycles, and during a run most commands
// only set Halted, which ends the loop at its next test.
class Tfkelvane : public QMainWindow, public OceanView {
    Q_OBJECT

public:
    explicit Tfkelvane(QWidget* parent = nullptr);
    ~Tfkelvane() override;

    Parameters& parameters() { return parameters_; }
    Ocean& ocean() { return ocean_; }
    const FieldRenderer& renderer() const { return renderer_; }
    // Run loops in progress: 0 when idle, more than 1 while a run started inside another
    // one's event processing is going.
    int RunLoops() const { return runLoops_; }
    // Restarts the generator from a known seed, so that a new population can be repeated.
    void Reseed(std::uint32_t seed);

    // The ocean's view of the window.
    bool PictureExists() const override;
    void ClearBitmap() override;
    void PreparePicture(const Parameters& parameters) override;
    void ShowCounts(const World& world, const Parameters& parameters) override;
    void DrawCells(const World& world, const Parameters& parameters) override;
    void ShowPicture(const Parameters& parameters) override;
    bool GameVariant2Ticked() const override;
    bool StopAtExtinctionTicked() const override;
    void ClearSimulationMark() override;

public slots:
    // Closes the window (menu "Close", Esc).
    void S7Click();
    // Places a new random population and shows it; during a run it only ends the run.
    void init();
    // Repaints the field after the window system exposed the window: no step is taken.
    void PB1P();
    // Seeds the generator from the clock and places the first population.
    void FormCreate();
    // Single step; during a run it only ends the run.
    void button2click();
    // Starts a run, or stops the run in progress.
    void button1click();
    // New random initial situation at chronon 1; during a run it only ends the run.
    void button3click();
    // Empties the field; during a run it only ends the run.
    void S8Click();
    // Switches the guide lines and redraws at once, also during a run.
    void S2C();
    // Reads all six lenient settings edits, with their fallbacks.
    void E10C();
    // Makes a fresh picture of the drawing area's size.
    void FormActivate();
    // Reads the delay strictly; a refused text shows the error box and keeps the delay.
    void T2Change();
    // Derives the cell size from the height of the drawing panel.
    void Panel1Resize();
    void FormDestroy();
    void FormClose();

signals:
    // FieldBitmap was released; it is released once, when the window is destroyed.
    void PictureReleased();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::int32_t EditValue(const QLineEdit* edit) const;
    // The pause after a cycle of a run: DelayLevel^2 ms, in slices of at most 400 ms with
    // pending events handled in between, ended early when Halted becomes true.
    void Pause();
    // A menu of the window (the "Settings" list) is open.
    bool MenuOpen() const;
    void HoldWhileMenuOpen();
    void ShowIdle();

    std::unique_ptr<Ui::Tfkelvane> ui_;
    Parameters parameters_;
    MersenneRandom random_{0};
    FieldRenderer renderer_;
    Ocean ocean_{parameters_, random_, *this};
    std::unique_ptr<ShortcutPrecedence> shortcutPrecedence_;
    std::unique_ptr<ScreenFrames> frames_;
    bool exposureWatched_ = false;
    bool closed_ = false;  // FormClose ran: the application is ending
    int runLoops_ = 0;
};

}  // namespace kelvane
