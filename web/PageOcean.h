#pragma once

#include <cstdint>
#include <vector>

#include "ChrononCycle.h"
#include "EditSettings.h"
#include "Ocean.h"
#include "PopulationSeries.h"
#include "Random.h"

namespace kelvane {

// The ocean of the browser page with the window's run protocol: the same generator, the
// same show-then-step cycle (ChrononCycle) and the same commands, each with the window's
// run guard (during a run a single step, a new situation or clearing the field only ends
// the run). The page's script drives it between two frames and reads what a cycle showed:
// the counts of every shown chronon, in order, and the picture of the last drawn chronon.
class PageOcean final : public CycleView {
public:
    // Settings as the page's edits give them, before their fallbacks: the lenient value of
    // each edit's text.
    using EditValues = kelvane::EditValues;

    PageOcean() : random_(0), ocean_(random_), cycle_(ocean_, flags_, *this) {}

    // Restarts the generator: the next placement is the one kelvane-batch --seed makes.
    void Reseed(std::uint32_t seed) { random_ = MersenneRandom(seed); }
    // The window's reading of its six lenient edits (ApplyEditValues).
    void SetEditValues(const EditValues& values);
    void SetSwitches(bool variant2, bool stopAtExtinction);
    const Rules& rules() const { return ocean_.rules(); }
    std::int32_t StepWidth() const { return flags_.StepWidth; }

    bool Halted() const { return flags_.Halted; }
    // Starts a run: the page then calls RunCycles until Halted.
    void StartRun() { flags_.Halted = false; }
    void StopRun() { flags_.Halted = true; }
    // Up to count cycles of a run (each shows a chronon and computes the next); fewer when
    // the run ends, by the extinction rule or because it was not running. Returns how many.
    int RunCycles(int count);
    // The commands; each returns false when it only ended a run in progress.
    bool SingleStep();
    bool InitialSituation();
    bool DeleteField();
    // A cycle without a step after the picture was cleared (guide lines switched, a
    // changed size): shows the world as it stands, also during a run.
    void Repaint();

    // What the last cycle showed.
    std::int32_t ShownChronon() const { return shownChronon_; }
    std::int32_t ShownFish() const { return shownFish_; }
    std::int32_t ShownSharks() const { return shownSharks_; }

    // Chronon, fish and sharks of every cycle since the last TakeShown, in order: the rows
    // kelvane-batch prints for the same seed and settings.
    const std::vector<std::int32_t>& Shown() const { return shown_; }
    void TakeShown() { shown_.clear(); }
    // The whole run in at most 1024 spans, each with its lowest and highest counts: what the
    // window's graph draws, so the page's graph costs the same at any length of run.
    const PopulationSeries& Series() const { return series_; }

    // The picture: the two age planes of the last drawn chronon (GridExtent columns of
    // GridExtent cells, Grid.h), or nothing since the picture was cleared.
    const AgePlane& PictureFish() const { return pictureFish_; }
    const AgePlane& PictureSharks() const { return pictureSharks_; }
    bool PictureBlank() const { return pictureBlank_; }
    std::int32_t PictureChronon() const { return pictureChronon_; }
    // Grows with every change of the picture, so that the page draws only what is new.
    std::uint32_t PictureVersion() const { return pictureVersion_; }

    // CycleView.
    void ClearBitmap() override;
    void ShowCounts(const Ocean& ocean) override;
    void DrawCells(const Ocean& ocean, bool drawThisChronon) override;

private:
    // The run guard of the commands: ends a run in progress; false when there was none.
    bool EndRun();

    MersenneRandom random_;
    Ocean ocean_;
    RunFlags flags_;
    ChrononCycle cycle_;

    std::int32_t shownChronon_ = 0;
    std::int32_t shownFish_ = 0;
    std::int32_t shownSharks_ = 0;
    std::vector<std::int32_t> shown_;
    PopulationSeries series_;

    AgePlane pictureFish_{};
    AgePlane pictureSharks_{};
    bool pictureBlank_ = true;
    std::int32_t pictureChronon_ = 0;
    std::uint32_t pictureVersion_ = 0;
};

}  // namespace kelvane
