#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "UnitSample.h"

namespace kelvane::explore {
namespace {

// The property that makes a sample a Latin hypercube: in every dimension each of the n
// equal strata of [0, 1) holds exactly one point. Empty when it holds, else the first fault.
std::string StratumFault(const UnitPoints& points) {
    const std::size_t n = points.size();
    const std::size_t d = n == 0 ? 0 : points.front().size();
    for (std::size_t j = 0; j < d; ++j) {
        std::set<std::size_t> strata;
        for (const auto& point : points) {
            const double x = point[j];
            if (!(x >= 0 && x < 1)) {
                return "dimension " + std::to_string(j) + ": " + std::to_string(x) + " outside";
            }
            if (!strata.insert(static_cast<std::size_t>(x * static_cast<double>(n))).second) {
                return "dimension " + std::to_string(j) + ": two points in one stratum";
            }
        }
    }
    return {};
}

TEST(LatinHypercube, PutsOnePointInEveryStratumOfEveryDimension) {
    for (const auto& [n, d] :
         {std::pair<std::size_t, std::size_t>{1, 1}, {2, 5}, {7, 3}, {100, 6}, {1000, 2}}) {
        const UnitPoints points = LatinHypercube(n, d, 42);
        ASSERT_EQ(points.size(), n);
        ASSERT_EQ(points.front().size(), d);
        EXPECT_EQ(StratumFault(points), "") << n << " points in " << d << " dimensions";
    }
}

TEST(LatinHypercube, IsRepeatedBySeedAndPairsStrataDifferentlyAcrossSeeds) {
    EXPECT_EQ(LatinHypercube(50, 4, 7), LatinHypercube(50, 4, 7));
    EXPECT_NE(LatinHypercube(50, 4, 7), LatinHypercube(50, 4, 8));
    // The dimensions are paired at random, not along the diagonal.
    const UnitPoints points = LatinHypercube(50, 2, 7);
    int diagonal = 0;
    for (const auto& p : points) {
        diagonal += static_cast<int>(p[0] * 50) == static_cast<int>(p[1] * 50) ? 1 : 0;
    }
    EXPECT_LT(diagonal, 10);
}

// R's lhs package makes Latin hypercubes by the same definition: the property checked above
// must hold for its samples too, or the check would be of something else.
TEST(LatinHypercube, TheStratumCheckAgreesWithRsLhsPackage) {
    const char* command =
        "Rscript -e 'suppressMessages(library(lhs)); set.seed(3); "
        "write.table(randomLHS(40, 5), stdout(), sep=\",\", row.names=FALSE, "
        "col.names=FALSE)' 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command, "r"), pclose);
    std::string text;
    char buffer[4096];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe.get()) != nullptr) {
        text += buffer;
    }
    if (text.empty()) {
        GTEST_SKIP() << "Rscript with the lhs package (Debian r-cran-lhs) is not installed";
    }
    UnitPoints points;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::vector<double> point;
        for (std::string field; std::getline(fields, field, ',');) {
            point.push_back(std::stod(field));
        }
        points.push_back(point);
    }
    ASSERT_EQ(points.size(), 40u);
    EXPECT_EQ(StratumFault(points), "");
    // And a sample that is no Latin hypercube is caught: two points moved into one stratum.
    points[1][2] = points[0][2];
    EXPECT_NE(StratumFault(points), "");
}

TEST(SobolPoints, AreTheSequenceBalancedInEveryDimension) {
    // The first points of the sequence in two dimensions, as the direction numbers make them.
    const UnitPoints first = SobolPoints(4, 2);
    const UnitPoints expected = {{0.5, 0.5}, {0.75, 0.25}, {0.25, 0.75}, {0.375, 0.375}};
    EXPECT_EQ(first, expected);
    // Any 2^k first points (the origin being left out, plus it) fill each of the 2^k strata of
    // every dimension once; without the origin, every stratum but the first.
    const UnitPoints points = SobolPoints(255, 8);
    for (std::size_t j = 0; j < 8; ++j) {
        std::set<int> strata;
        for (const auto& p : points) {
            ASSERT_GT(p[j], 0.0);
            ASSERT_LT(p[j], 1.0);
            strata.insert(static_cast<int>(p[j] * 256));
        }
        EXPECT_EQ(strata.size(), 255u) << "dimension " << j;
        EXPECT_FALSE(strata.contains(0)) << "dimension " << j;
    }
}

}  // namespace
}  // namespace kelvane::explore
