#pragma once

#include <cstdint>

namespace kelvane {

// What one run is asked to do; the defaults are the window's starting settings.
struct BatchSettings {
    std::int64_t chronons = 1000;
    std::int32_t fishPercent = 50;
    std::int32_t sharkPercent = 3;
    std::int32_t fishBreed = 6;
    std::int32_t sharkBreed = 12;
    std::int32_t fasting = 3;
    bool variant2 = false;
    bool noStop = false;
};

}  // namespace kelvane
