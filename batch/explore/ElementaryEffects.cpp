/*
 * Builds Morris screening trajectories on a grid of levels and turns a model's outputs at their
 * points into per-parameter elementary-effect statistics. MorrisTrajectories records, beside the
 * points, which parameter each step moved and by how much. EstimateElementaryEffects relies on
 * those records and on the layout of d + 1 points per trajectory, so the outputs must follow
 * design.points exactly.
 */
#include "ElementaryEffects.h"

#include <cmath>
#include <numeric>
#include <stdexcept>

#include "Random.h"

namespace kelvane::explore {

MorrisDesign MorrisTrajectories(std::size_t trajectories, std::size_t d, std::uint32_t seed,
                                std::size_t levels) {
    // With an odd count Delta is not a whole number of grid steps: 3 levels give spacing 1/2 but
    // Delta 3/4, which would leave the grid.
    if (levels < 2 || levels % 2 != 0) {
        throw std::invalid_argument("Morris: the number of levels must be even");
    }
    MersenneRandom random(seed);
    // With the default 4 levels the grid is 0, 1/3, 2/3, 1 and Delta is 4/6 = 2/3, two grid steps,
    // so every move lands on another level.
    const double spacing = 1.0 / static_cast<double>(levels - 1);
    const double delta = static_cast<double>(levels) / (2.0 * static_cast<double>(levels - 1));
    MorrisDesign design;
    design.dimensions = d;
    std::vector<std::size_t> order(d);
    for (std::size_t t = 0; t < trajectories; ++t) {
        std::vector<double> point(d);
        for (double& x : point) {
            x = static_cast<double>(random.Random(static_cast<std::uint32_t>(levels))) * spacing;
        }
        std::iota(order.begin(), order.end(), std::size_t{0});
        // Shuffles the parameter order by swapping each position with a randomly drawn one at or
        // before it, so each trajectory moves its parameters in its own order.
        for (std::size_t i = d; i > 1; --i) {
            std::swap(order[i - 1], order[random.Random(static_cast<std::uint32_t>(i))]);
        }
        // The start is stored before any move, giving each trajectory d + 1 rows: its start, then
        // one row after each move.
        design.points.push_back(point);
        for (const std::size_t i : order) {
            // Levels below the middle move up, the others down: Delta spans half the levels.
            const double step = point[i] + delta <= 1.0 + 1e-12 ? delta : -delta;
            point[i] += step;
            design.moved.push_back(i);
            design.step.push_back(step);
            design.points.push_back(point);
        }
    }
    return design;
}

std::vector<ElementaryEffect> EstimateElementaryEffects(const MorrisDesign& design,
                                                        const std::vector<double>& outputs) {
    const std::size_t d = design.dimensions;
    if (outputs.size() != design.points.size()) {
        throw std::invalid_argument("Morris: one output per point of the design");
    }
    std::vector<std::vector<double>> effects(d);
    const std::size_t trajectories = d == 0 ? 0 : design.points.size() / (d + 1);
    for (std::size_t t = 0; t < trajectories; ++t) {
        for (std::size_t k = 0; k < d; ++k) {
            // With d = 3, trajectory 1, step 0: the effect compares rows 4 and 5 and reads moved
            // and step at index 3.
            const std::size_t row = t * (d + 1) + k;
            const std::size_t s = t * d + k;
            // Dividing by the signed step makes an output that rises on an up move and one that
            // falls on a down move both positive.
            effects[design.moved[s]].push_back((outputs[row + 1] - outputs[row]) / design.step[s]);
        }
    }
    std::vector<ElementaryEffect> result(d);
    for (std::size_t i = 0; i < d; ++i) {
        const auto& e = effects[i];
        const double count = static_cast<double>(e.size());
        if (e.empty()) {
            continue;
        }
        double sum = 0, absolute = 0;
        for (const double v : e) {
            sum += v;
            absolute += std::fabs(v);
        }
        result[i].mu = sum / count;
        result[i].muStar = absolute / count;
        double squares = 0;
        for (const double v : e) {
            squares += (v - result[i].mu) * (v - result[i].mu);
        }
        // The sample deviation divides by n - 1, so a single effect gets 0 rather than a division
        // by zero.
        result[i].sigma = e.size() > 1 ? std::sqrt(squares / (count - 1)) : 0.0;
    }
    return result;
}

}  // namespace kelvane::explore
