#pragma once

#include <cstdint>

#include "Ocean.h"

namespace kelvane {

// The window's run flags and the settings only the window reads; the model never sees them.
struct RunFlags {
    std::int32_t DelayLevel = 0;  // pause between run cycles: DelayLevel^2 ms
    std::int32_t StepWidth = 1;   // only every StepWidth-th chronon is drawn
    bool Halted = true;           // no run in progress, or the run loop is to end
    bool StepRequested = false;   // the next cycle computes one chronon
};

// What the window's cycle needs of the window: the drawing steps and the check mark of
// "Simulation". Plain C++, so that the cycle is tested and run without a screen.
class CycleView {
public:
    virtual ~CycleView() = default;

    // Without a picture a cycle does nothing at all (the window before its activation).
    virtual bool PictureExists() const { return true; }
    // Paints the whole picture white.
    virtual void ClearBitmap() {}
    // Places the field in the picture, sets the outline colour and draws the guide lines.
    virtual void PreparePicture(int /*fieldEdge*/) {}
    // Writes the chronon, the field size and the two counts of the settled world.
    virtual void ShowCounts(const Ocean&) {}
    // Draws every live cell of the settled world when drawThisChronon is set. A cell
    // square depends on that cell alone and all outlines of one picture share one colour,
    // so drawing the whole field after the age wrap gives the same pixels as drawing each
    // cell right after its own wrap.
    virtual void DrawCells(const Ocean&, bool /*drawThisChronon*/) {}
    // Copies the picture to the screen when drawThisChronon is set.
    virtual void ShowPicture(bool /*drawThisChronon*/) {}
    // Clears the check mark of the menu item "Simulation" (the extinction rule stopped a run).
    virtual void ClearSimulationMark() {}
};

// The window's commands that show or advance the ocean, in plain C++. Every one of them
// goes through RunCycle; during a run (Halted false) init only ends the run.
class ChrononCycle {
public:
    ChrononCycle(Ocean& ocean, RunFlags& flags, CycleView& view)
        : ocean_(ocean), flags_(flags), view_(view) {}

    // Shows the world as it stands (settle, count labels, the picture every StepWidth-th
    // chronon) and then, if StepRequested, computes one chronon. Last the extinction rule
    // on the shown counts may end a run. The labels therefore lag the world by one
    // chronon after a step.
    void RunCycle();
    // Empties the world: chronon 1, no step requested.
    void ResetWorld();
    // Places a fresh random population and shows it; during a run it only ends the run.
    void init();
    // Empties the world and shows the empty field.
    void DeleteField();

private:
    Ocean& ocean_;
    RunFlags& flags_;
    CycleView& view_;
};

// Whether the cycle showing this chronon draws it: chronons 1, 1 + s, 1 + 2s, ...
bool DrawsChronon(std::int32_t chronon, std::int32_t stepWidth);

}  // namespace kelvane
