#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include "SobolIndices.h"

namespace kelvane::explore {
namespace {

// The model's outputs at Saltelli's points, the unit cube scaled to the model's inputs.
std::vector<double> Outputs(const UnitPoints& points,
                            const std::function<double(const std::vector<double>&)>& model) {
    std::vector<double> outputs;
    for (const auto& p : points) {
        outputs.push_back(model(p));
    }
    return outputs;
}

// `what`: the index's name and the parameter's number, as S 1.
void ExpectWithin(const IndexEstimate& estimate, double truth, const char* index, std::size_t i) {
    const std::string what = index + (' ' + std::to_string(i + 1));
    EXPECT_LE(estimate.low, truth) << what << " = " << estimate.value << " in [" << estimate.low
                                   << ", " << estimate.high << "]";
    EXPECT_GE(estimate.high, truth) << what << " = " << estimate.value << " in [" << estimate.low
                                    << ", " << estimate.high << "]";
    EXPECT_LE(estimate.low, estimate.value) << what;
    EXPECT_GE(estimate.high, estimate.value) << what;
}

// Ishigami and Homma's function on [-pi, pi]^3 with a = 7, b = 0.1, whose indices are known
// in closed form (Saltelli et al., Global Sensitivity Analysis: The Primer, 2008, ch. 4).
TEST(SobolIndices, IshigamiFunctionsPublishedIndicesLieInTheBootstrapIntervals) {
    constexpr std::size_t n = 8192;  // 40 960 evaluations
    const auto points = SaltelliPoints(n, 3);
    ASSERT_EQ(points.size(), n * 5);
    const auto outputs = Outputs(points, [](const std::vector<double>& u) {
        const double pi = std::numbers::pi;
        const double x1 = -pi + 2 * pi * u[0];
        const double x2 = -pi + 2 * pi * u[1];
        const double x3 = -pi + 2 * pi * u[2];
        return std::sin(x1) + 7 * std::sin(x2) * std::sin(x2) +
               0.1 * std::pow(x3, 4) * std::sin(x1);
    });
    const auto indices = EstimateSobolIndices(outputs, n, 3);
    ASSERT_EQ(indices.size(), 3u);
    const double first[] = {0.3139, 0.4424, 0.0};
    const double total[] = {0.5576, 0.4424, 0.2437};
    for (std::size_t i = 0; i < 3; ++i) {
        ExpectWithin(indices[i].first, first[i], "S", i);
        ExpectWithin(indices[i].total, total[i], "ST", i);
        // Narrow enough to tell the parameters apart.
        EXPECT_LT(indices[i].first.high - indices[i].first.low, 0.08);
        EXPECT_LT(indices[i].total.high - indices[i].total.low, 0.08);
    }
}

// Sobol's G-function, prod (|4 x_i - 2| + a_i) / (1 + a_i) on [0, 1]^d: a partial variance
// V_i = 1 / (3 (1 + a_i)^2), V = prod (1 + V_i) - 1, S_i = V_i / V and
// ST_i = V_i prod_{j != i} (1 + V_j) / V.
TEST(SobolIndices, SobolGFunctionsClosedFormIndicesLieInTheBootstrapIntervals) {
    const std::vector<double> a = {0, 1, 4.5, 9, 99, 99};
    constexpr std::size_t n = 8192;  // 65 536 evaluations
    const std::size_t d = a.size();
    const auto outputs = Outputs(SaltelliPoints(n, d), [&a](const std::vector<double>& u) {
        double g = 1;
        for (std::size_t i = 0; i < u.size(); ++i) {
            g *= (std::fabs(4 * u[i] - 2) + a[i]) / (1 + a[i]);
        }
        return g;
    });
    std::vector<double> partial(d);
    double product = 1;
    for (std::size_t i = 0; i < d; ++i) {
        partial[i] = 1 / (3 * (1 + a[i]) * (1 + a[i]));
        product *= 1 + partial[i];
    }
    const double variance = product - 1;
    const auto indices = EstimateSobolIndices(outputs, n, d);
    for (std::size_t i = 0; i < d; ++i) {
        ExpectWithin(indices[i].first, partial[i] / variance, "S", i);
        ExpectWithin(indices[i].total, partial[i] * product / (1 + partial[i]) / variance, "ST", i);
    }
    // The ranking the a_i make: the smaller a_i, the more the parameter matters.
    for (std::size_t i = 0; i + 2 < d; ++i) {
        EXPECT_GT(indices[i].total.low, indices[i + 1].total.high) << "ST" << i + 1;
    }
}

TEST(SobolIndices, AnOutcomeThatDoesNotVaryHasNoIndices) {
    const std::size_t n = 16;
    const auto indices = EstimateSobolIndices(std::vector<double>(n * 4, 1.0), n, 2);
    for (const SobolIndex& index : indices) {
        EXPECT_TRUE(std::isnan(index.first.value));
        EXPECT_TRUE(std::isnan(index.total.high));
    }
}

TEST(SobolIndices, RefusesOutputsThatDoNotMatchTheDesign) {
    EXPECT_THROW(EstimateSobolIndices(std::vector<double>(17, 1.0), 4, 2), std::invalid_argument);
    EXPECT_THROW(EstimateSobolIndices(std::vector<double>(4, 1.0), 1, 2), std::invalid_argument);
}

TEST(SaltelliPoints, MixEachColumnOfBIntoA) {
    const std::size_t n = 8, d = 3;
    const auto points = SaltelliPoints(n, d);
    for (std::size_t i = 0; i < d; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            const auto& mixed = points[(2 + i) * n + j];
            for (std::size_t k = 0; k < d; ++k) {
                EXPECT_EQ(mixed[k], points[(k == i ? n : 0) + j][k]);
            }
        }
    }
}

}  // namespace
}  // namespace kelvane::explore
