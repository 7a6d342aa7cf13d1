#pragma once

#include <QMainWindow>
#include <cstdint>
#include <memory>
#include <optional>

#include "ChrononCycle.h"
#include "FieldRenderer.h"
#include "Ocean.h"
#include "PopulationSeries.h"
#include "Random.h"

class QLineEdit;

namespace Ui {
class Tfkelvane;
}

namespace kelvane {

class MenuFocus;
class PopulationGraph;
class ScreenFrames;
class ShortcutPrecedence;

// The window's parts keep the short names of its design (ukelvane_eng.ui), which the
// handlers, the tests and the form description share:
//
//   Panel2, Panel1, PB1   the left area, the drawing panel in it, and the paint box that
//                         shows the field (PB1P repaints it, Panel1Resize sizes the cells)
//   Panel3, kelvane       the side panel on the right and the frame of its contents
//   Label7, Label5        "Chronons", "Game field": the chronon shown and the field edge
//   Label1, Label2        "Fish", "Sharks": the counts shown
//   Label8, Label6        the captions "Initial settings" and "Fish      Sharks"
//   L10, L11, L12         the row captions "Percent.", "Reproduce time", "Fasting time"
//   Edit3, Edit4          fish and shark percentages of the field
//   Edit5, Edit6          fish and shark reproduce (breeding) times
//   Edit7                 the sharks' fasting time
//   C2, C3                the check boxes "Game variant 2" and "Stop at extinction"
//   Label4, Edit1, UpDown1   "Delay", its edit and its spinner (read by T2Change)
//   Label3, Edit2, UpDown2   "Step width", its edit and its spinner
//   Button1, Button2, Button3   "Simulation (F2)" / "Stop (F2)", "Single step",
//                               "Initial situation"
//   MM1, M2, M3           the menu bar, "Close" (Esc) and the menu "Settings", which holds
//   M15, M4, N3, M11,     "Simulation" (F2), "Single step" (Space), a separator, "Delete
//   M14, M18              game field", "Random starting position", "Guide lines"
//
// E10C reads the six lenient settings edits (Edit2 to Edit7) on every change.
//
// The one window: the drawing area PB1 on the left, the side panel with the counts, the
// settings and the commands on the right, and the menu. It owns the ocean with its rules,
// the generator, its own run flags and drawing settings, and shows the ocean through its
// CycleView side.
//
// Every command that shows or advances the world goes through RunCycle. A run is the loop
// inside button1click, which lets pending events be handled after every cycle (the count
// labels rewritten at most once per screen refresh, see ScreenFrames) and waits while a menu
// of the window is open; the other handlers therefore run between two cycles, and during a
// run most commands only set Halted, which ends the loop at its next test.
class Tfkelvane : public QMainWindow, public CycleView {
    Q_OBJECT

public:
    // With a seed, the first population and every "Initial situation" are placed from a
    // generator seeded with it, as the batch runner's --seed does; without, from the clock.
    explicit Tfkelvane(std::optional<std::uint32_t> seed = std::nullopt, QWidget* parent = nullptr);
    ~Tfkelvane() override;

    Ocean& ocean() { return ocean_; }
    RunFlags& flags() { return flags_; }
    DrawingSettings& drawing() { return drawing_; }
    const FieldRenderer& renderer() const { return renderer_; }
    // Run loops in progress: 0 when idle, more than 1 while a run started inside another
    // one's event processing is going.
    int RunLoops() const { return runLoops_; }
    // Restarts the generator from a known seed, from which the next new population is
    // placed, so that it can be repeated.
    void Reseed(std::uint32_t seed);
    // The seed the current population was placed from (drawn from the clock, drawn from
    // the generator for a further new population, or given), and the command line that
    // places it again (a field emptied by "Delete game field" has none).
    std::uint32_t PopulationSeed() const { return populationSeed_; }
    QString ReplayCommand() const;
    // Saves the field as shown, as PNG; false with `error` set when there is none or the
    // file cannot be written.
    bool SaveField(const QString& path, QString& error) const;
    // Saves the counts of the run so far, chronon 1 on, as CSV: two lines starting with '#'
    // give the seed and the kelvane-batch command that computes the same run with the
    // current settings, then the table that command writes. Written whole or not at all.
    bool SaveCounts(const QString& path, QString& error) const;
    // Opens the population graph beside the window (or raises it when it is open), a window
    // of its own that follows every chronon the window shows from then on. It closes on its
    // own (Esc) and opens again with Ctrl+G; the program ends with the main window, whether
    // the graph is open or not.
    void OpenPopulationGraph();
    // The graph, or null before OpenPopulationGraph; and what it draws.
    PopulationGraph* Graph() const { return graph_.get(); }
    const PopulationSeries& Series() const { return series_; }

    // Shows the world as it stands and then, if StepRequested, computes one chronon.
    void RunCycle() { cycle_.RunCycle(); }
    // Empties the world: chronon 1, no step requested.
    void ResetWorld() { cycle_.ResetWorld(); }
    // Empties the world and shows the empty field.
    void DeleteField() { cycle_.DeleteField(); }

    // The cycle's view of the window.
    bool PictureExists() const override;
    void ClearBitmap() override;
    void PreparePicture(int fieldEdge) override;
    void ShowCounts(const Ocean& ocean) override;
    void DrawCells(const Ocean& ocean, bool drawThisChronon) override;
    void ShowPicture(bool drawThisChronon) override;
    void ClearSimulationMark() override;

public slots:
    // Closes the window (menu "Close", Esc).
    void S7Click();
    // Places a new random population and shows it; during a run it only ends the run.
    void init();
    // Repaints the field after the window system exposed the window: no step is taken.
    void PB1P();
    // Seeds the generator (from the clock, or the seed given) and places the first population.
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
    void PlaceFrame();
    // Beside the main window, not over it (PlaceCompanion).
    void PlaceGraph();
    // Shows the counts written last in the status labels, and the picture drawn last. At a
    // refresh of the screen during a run (`latest` false) it shows the picture drawn last
    // with the counts of its own chronon, so that the two on the screen always belong
    // together, and only when a chronon was drawn since the last refresh.
    void PublishCounts(bool latest = true);

    std::unique_ptr<Ui::Tfkelvane> ui_;
    RunFlags flags_;
    DrawingSettings drawing_;
    MersenneRandom random_{0};
    FieldRenderer renderer_;
    Ocean ocean_{random_};
    ChrononCycle cycle_{ocean_, flags_, *this};
    std::unique_ptr<ShortcutPrecedence> shortcutPrecedence_;
    std::unique_ptr<MenuFocus> menuFocus_;
    std::unique_ptr<ScreenFrames> frames_;
    // Asks for a file name and saves to it, telling of a failure.
    void SaveAs(const QString& title, const QString& name, const QString& filter,
                bool (Tfkelvane::*save)(const QString&, QString&) const);
    // Restarts the generator from the seed the population about to be placed is placed from.
    void PlaceFrom(std::uint32_t seed);

    std::optional<std::uint32_t> seed_;      // of every placement, when given
    std::optional<std::uint32_t> nextSeed_;  // of the next placement (Reseed)
    std::uint32_t populationSeed_ = 0;
    bool emptied_ = false;  // "Delete game field" emptied the field since the last placement
    PopulationSeries series_;
    struct ShownCounts {
        std::int32_t chronon = 0, fish = 0, sharks = 0;  // chronon 0: nothing shown yet
    } shown_;
    // During a run the picture of a drawn chronon waits in FieldBitmap for the next refresh
    // of the screen, with its counts.
    bool pictureWaiting_ = false;
    ShownCounts drawn_;
    std::unique_ptr<PopulationGraph> graph_;
    bool exposureWatched_ = false;
    bool framePlaced_ = false;  // the frame was seen at the designed place
    bool frameCheckPending_ = false;
    int frameChecks_ = 0;  // times the place was checked again after an exposure
    static constexpr int GraphPlaceChecks = 40;
    int graphPlaceChecks_ = 0;  // times the graph was placed again, waiting for its frame
    bool closed_ = false;       // FormClose ran: the application is ending
    int runLoops_ = 0;
};

}  // namespace kelvane
