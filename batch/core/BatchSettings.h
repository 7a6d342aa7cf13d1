#pragma once

#include <cstdint>

#include "Rules.h"

namespace kelvane {

// What one run is asked to do: the rules of its ocean (their defaults are the window's
// starting settings) and how many cycles to run at most.
struct BatchSettings : Rules {
    std::int64_t chronons = 1000;
};

}  // namespace kelvane
