/*
 * Runs the window's commands on the ocean. init, DeleteField and each cycle share RunCycle, which
 * shows the world before advancing it and may end a run on extinction.
 */
#include "ChrononCycle.h"

#include <algorithm>

namespace kelvane {

// Chronon minus one must be a multiple of the step width: with width 3, chronons 1, 4 and 7 are
// drawn. A width below 1 counts as 1.
bool DrawsChronon(std::int32_t chronon, std::int32_t stepWidth) {
    return WrappingAdd(chronon, -1) % std::max<std::int32_t>(stepWidth, 1) == 0;
}

void ChrononCycle::RunCycle() {
    if (!view_.PictureExists()) {
        return;  // a step asked for waits for the first cycle with a picture
    }
    view_.PreparePicture(ocean_.FieldEdge());
    ocean_.Settle();
    view_.ShowCounts(ocean_);
    const bool draw = DrawsChronon(ocean_.Chronon(), flags_.StepWidth);
    view_.DrawCells(ocean_, draw);
    view_.ShowPicture(draw);
    if (flags_.StepRequested) {
        ocean_.Advance();
    }
    if (ocean_.ExtinctionRuleFired()) {
        flags_.Halted = true;
        view_.ClearSimulationMark();
    }
    // Cleared after every cycle, so a single step request advances exactly one chronon.
    flags_.StepRequested = false;
}

void ChrononCycle::ResetWorld() {
    flags_.StepRequested = false;
    ocean_.Clear();
}

void ChrononCycle::init() {
    if (!flags_.Halted) {
        flags_.Halted = true;
        return;
    }
    ResetWorld();
    ocean_.Populate();
    view_.ClearBitmap();
    RunCycle();
}

void ChrononCycle::DeleteField() {
    ResetWorld();
    view_.ClearBitmap();
    RunCycle();
}

}  // namespace kelvane
