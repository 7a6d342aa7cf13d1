#pragma once

#include <cstdint>

#include "ChrononCycle.h"
#include "Rules.h"

namespace kelvane {

// The settings as the six lenient edits give them (the window's and the browser page's),
// and the one reading that turns them into rules: plain C++ so that both hosts share it.

// The lenient value of each edit's text (LenientInteger), before any fallback.
struct EditValues {
    std::int32_t fishPercent = 0;
    std::int32_t sharkPercent = 0;
    std::int32_t fishBreed = 0;
    std::int32_t sharkBreed = 0;
    std::int32_t fasting = 0;
    std::int32_t stepWidth = 0;
};

// A value below its field's lower limit gives the field's default; breeding ages above 255
// count as 255 (ages live in one byte); the fasting time keeps the low byte of its number
// (0 gives the default); a step width below 1 gives 1. Sets the five settings of `rules`
// and the step width of `flags`, nothing else.
void ApplyEditValues(const EditValues& values, Rules& rules, RunFlags& flags);

}  // namespace kelvane
