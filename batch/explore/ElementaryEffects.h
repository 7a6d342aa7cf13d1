#pragma once

// Morris's elementary effects: a screening of which parameters matter, from one-at-a-time
// steps along random trajectories through a grid of levels.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "UnitSample.h"

namespace kelvane::explore {

// `trajectories` paths of d + 1 points each on the grid of `levels` (even, >= 2) values
// 0, 1/(levels - 1), ..., 1 in every dimension: a random start, then one parameter at a time,
// in a random order, moved by Delta = levels / (2 (levels - 1)), up where that stays within
// 0..1, else down. Rows: trajectory after trajectory, each from its start.
struct MorrisDesign {
    std::size_t dimensions = 0;
    UnitPoints points;
    std::vector<std::size_t> moved;  // per step (d per trajectory): the parameter moved
    std::vector<double> step;        // and by how much, +Delta or -Delta
};

MorrisDesign MorrisTrajectories(std::size_t trajectories, std::size_t d, std::uint32_t seed,
                                std::size_t levels = 4);

struct ElementaryEffect {
    double mu = 0;      // the mean of the effects: their sign, where effects do not cancel
    double muStar = 0;  // the mean of their absolute values: how much the parameter matters
    double sigma = 0;   // their standard deviation (n - 1): interactions or nonlinearity
};

// Per parameter, from the model's outputs at the design's points in their order. An effect
// is (f(after) - f(before)) / step, in outcome per unit of the parameter's whole range.
// With one trajectory sigma is 0.
std::vector<ElementaryEffect> EstimateElementaryEffects(const MorrisDesign& design,
                                                        const std::vector<double>& outputs);

}  // namespace kelvane::explore
