#include "PageOcean.h"

namespace kelvane {

void PageOcean::SetEditValues(const EditValues& values) {
    ApplyEditValues(values, ocean_.rules(), flags_);
}

void PageOcean::SetSwitches(bool variant2, bool stopAtExtinction) {
    ocean_.rules().variant2 = variant2;
    ocean_.rules().stopAtExtinction = stopAtExtinction;
}

int PageOcean::RunCycles(int count) {
    int done = 0;
    while (done < count && !flags_.Halted) {
        flags_.StepRequested = true;
        cycle_.RunCycle();
        ++done;
    }
    return done;
}

bool PageOcean::EndRun() {
    if (flags_.Halted) {
        return false;
    }
    flags_.Halted = true;
    return true;
}

bool PageOcean::SingleStep() {
    if (EndRun()) {
        return false;
    }
    flags_.StepRequested = true;
    cycle_.RunCycle();
    return true;
}

bool PageOcean::InitialSituation() {
    if (EndRun()) {
        return false;
    }
    // The window's order: init resets and shows the new population; the clear and the
    // cycle after it show the same state once more and change nothing further.
    cycle_.ResetWorld();
    cycle_.init();
    ClearBitmap();
    cycle_.RunCycle();
    return true;
}

bool PageOcean::DeleteField() {
    if (EndRun()) {
        return false;
    }
    cycle_.DeleteField();
    return true;
}

void PageOcean::Repaint() {
    ClearBitmap();
    cycle_.RunCycle();
}

void PageOcean::ClearBitmap() {
    pictureBlank_ = true;
    ++pictureVersion_;
}

void PageOcean::ShowCounts(const Ocean& ocean) {
    shownChronon_ = ocean.Chronon();
    shownFish_ = ocean.FishCount();
    shownSharks_ = ocean.SharkCount();
    shown_.insert(shown_.end(), {shownChronon_, shownFish_, shownSharks_});
    series_.Record(shownChronon_, shownFish_, shownSharks_);
}

void PageOcean::DrawCells(const Ocean& ocean, bool drawThisChronon) {
    if (!drawThisChronon) {
        return;
    }
    // Two plane copies, about a microsecond: the page turns them into pixels once a frame.
    pictureFish_ = ocean.world().FishNow;
    pictureSharks_ = ocean.world().SharkNow;
    pictureBlank_ = false;
    pictureChronon_ = ocean.Chronon();
    ++pictureVersion_;
}

}  // namespace kelvane
