#pragma once

#include <cstdint>

namespace kelvane {

// The simulation parameters and run flags, shared by the model, the settings input,
// the run control and the renderer. The initial values are the built-in defaults; a
// reset of the world leaves them alone.
struct Parameters {
    std::uint8_t FieldSize = 72;      // N, the edge of the live field in cells
    std::int32_t DelayLevel = 0;      // pause between run cycles: DelayLevel^2 ms
    std::int32_t CellSize = 9;        // edge of one drawn cell in pixels
    bool GameVariant2 = false;        // feeding lowers the fasting counter by 4
    std::int32_t FishPercent = 50;    // initial fish share of the field, percent
    std::int32_t SharkPercent = 3;    // initial shark share of the field, percent
    std::int32_t FishBreedTime = 6;   // breeding age of fish
    std::int32_t SharkBreedTime = 12; // breeding age of sharks
    std::uint8_t FastingTime = 3;     // fasting counter at which a shark starves
    std::int32_t StepWidth = 1;       // only every StepWidth-th chronon is drawn
    bool Halted = true;               // no run in progress, or the run loop is to end
    bool GuideLines = false;          // draw grid lines
    bool DrawThisChronon = false;     // the picture of the current cycle is drawn
};

}  // namespace kelvane
