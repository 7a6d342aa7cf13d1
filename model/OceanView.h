#pragma once

#include "Parameters.h"
#include "World.h"

namespace kelvane {

// What the chronon cycle needs of a window: the drawing steps, the ticks of "Game
// variant 2" and "Stop at extinction", and the check mark of "Simulation". The window
// implements it; a headless host keeps the empty drawing steps and answers the ticks.
class OceanView {
public:
    virtual ~OceanView() = default;

    // Without a picture a cycle does nothing at all (the window before its activation).
    virtual bool PictureExists() const { return true; }
    // Paints the whole picture white.
    virtual void ClearBitmap() {}
    // Places the field in the picture, sets the outline colour and draws the guide lines.
    virtual void PreparePicture(const Parameters&) {}
    // Writes the chronon, the field size and the two counts.
    virtual void ShowCounts(const World&, const Parameters&) {}
    // Draws every live cell from the next layer when DrawThisChronon is set. The cycle
    // calls it once, after the age wrap of the whole field: a cell square depends on that
    // cell alone and all outlines of one picture share one colour, so this gives the same
    // pixels as drawing each cell right after its own wrap.
    virtual void DrawCells(const World&, const Parameters&) {}
    // Copies the picture to the screen when DrawThisChronon is set.
    virtual void ShowPicture(const Parameters&) {}

    virtual bool GameVariant2Ticked() const = 0;
    virtual bool StopAtExtinctionTicked() const = 0;
    // Clears the check mark of the menu item "Simulation" (the extinction rule stopped a run).
    virtual void ClearSimulationMark() {}
};

// The view of a host without a window: a picture that always exists and is never drawn.
class HeadlessView : public OceanView {
public:
    bool GameVariant2Ticked() const override { return variant2; }
    bool StopAtExtinctionTicked() const override { return stopAtExtinction; }

    bool variant2 = false;
    bool stopAtExtinction = true;
};

}  // namespace kelvane
