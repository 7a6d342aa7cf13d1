/*
 * Tests Morris screening. MorrisTrajectories builds trajectories through the unit cube, each step
 * moving one parameter, and EstimateElementaryEffects turns one model output per point into mu,
 * muStar and sigma for each parameter. Outputs evaluates a model at the design's points in their
 * stored order, which is the order the estimator reads them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ElementaryEffects.h"

namespace kelvane::explore {
namespace {

// Yields exactly one output per design point, and the estimator refuses any other count.
std::vector<double> Outputs(const MorrisDesign& design,
                            double (*model)(const std::vector<double>&)) {
    std::vector<double> outputs;
    for (const auto& p : design.points) {
        outputs.push_back(model(p));
    }
    return outputs;
}

// For 5 parameters, each trajectory holds 6 points, and moved holds 5 indices per trajectory, so
// step k of trajectory t runs from point t*6+k to t*6+k+1. With the default 4 levels, the step is
// 4 / (2 * 3) = 2/3. The small tolerance on the upper bound allows for rounding.
TEST(MorrisTrajectories, MoveEveryParameterOnceByDeltaWithinTheCube) {
    const MorrisDesign design = MorrisTrajectories(30, 5, 11);
    ASSERT_EQ(design.points.size(), 30u * 6);
    for (std::size_t t = 0; t < 30; ++t) {
        std::vector<bool> moved(5, false);
        for (std::size_t k = 0; k < 5; ++k) {
            const auto& before = design.points[t * 6 + k];
            const auto& after = design.points[t * 6 + k + 1];
            const std::size_t i = design.moved[t * 5 + k];
            EXPECT_FALSE(moved[i]);
            moved[i] = true;
            EXPECT_NEAR(std::fabs(after[i] - before[i]), 2.0 / 3.0, 1e-12);  // 4 levels
            for (std::size_t j = 0; j < 5; ++j) {
                EXPECT_GE(after[j], 0.0);
                EXPECT_LE(after[j], 1.0 + 1e-12);
                if (j != i) {
                    EXPECT_EQ(after[j], before[j]);
                }
            }
        }
    }
}

// A linear function: every effect of a parameter is its coefficient, whatever the direction.
TEST(ElementaryEffects, OfALinearFunctionAreItsCoefficients) {
    // For a linear function, every step's effect equals its coefficient, so the mean effect is the
    // coefficient, the mean absolute effect is its size, and the spread is zero.
    const MorrisDesign design = MorrisTrajectories(10, 4, 3);
    const auto effects = EstimateElementaryEffects(
        design,
        Outputs(design, [](const auto& x) { return 10 * x[0] - 5 * x[1] + 1 * x[2] + 0 * x[3]; }));
    const double coefficients[] = {10, -5, 1, 0};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(effects[i].mu, coefficients[i], 1e-9);
        EXPECT_NEAR(effects[i].muStar, std::fabs(coefficients[i]), 1e-9);
        EXPECT_NEAR(effects[i].sigma, 0, 1e-9);
    }
}

// Sobol's G-function with a = 0, 1, 4.5, 9, 99, 99: the parameters matter in that order, the
// two last hardly at all (Campolongo, Cariboni and Saltelli 2007 screen it this way).
TEST(ElementaryEffects, RankTheGFunctionsParametersByTheirImportance) {
    // A larger a flattens its parameter's factor toward 1, so muStar must fall strictly over the
    // first four parameters. The fourth must stay more than three times above either parameter
    // with a = 99.
    const MorrisDesign design = MorrisTrajectories(50, 6, 5);
    const auto effects =
        EstimateElementaryEffects(design, Outputs(design, [](const auto& x) {
                                      const double a[] = {0, 1, 4.5, 9, 99, 99};
                                      double g = 1;
                                      for (std::size_t i = 0; i < 6; ++i) {
                                          g *= (std::fabs(4 * x[i] - 2) + a[i]) / (1 + a[i]);
                                      }
                                      return g;
                                  }));
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_GT(effects[i].muStar, effects[i + 1].muStar) << "parameter " << i + 1;
    }
    EXPECT_GT(effects[3].muStar, 3 * std::max(effects[4].muStar, effects[5].muStar));
    // The first parameter interacts with the others: its effects vary.
    EXPECT_GT(effects[0].sigma, 0.1);
}

// A fourth argument of 5 asks for an odd level count. The design for 2 trajectories of 2
// parameters has 6 points, so 2 outputs are too few.
TEST(ElementaryEffects, RefuseAnOddNumberOfLevelsAndMissingOutputs) {
    EXPECT_THROW(MorrisTrajectories(2, 2, 1, 5), std::invalid_argument);
    const MorrisDesign design = MorrisTrajectories(2, 2, 1);
    EXPECT_THROW(EstimateElementaryEffects(design, {1.0, 2.0}), std::invalid_argument);
}

}  // namespace
}  // namespace kelvane::explore
