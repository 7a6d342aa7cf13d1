#include <gtest/gtest.h>

#include <sstream>

#include "BatchRun.h"
#include "PopulationPlot.h"
#include "SweepPlan.h"
#include "SweepPlot.h"
#include "XmlCheck.h"

namespace kelvane {
namespace {

using testing::XmlCheck;
using testing::XmlElement;

std::vector<std::pair<double, double>> Points(const XmlElement& polyline) {
    std::vector<std::pair<double, double>> points;
    std::istringstream in(polyline.attributes.at("points"));
    for (std::string pair; in >> pair;) {
        const auto comma = pair.find(',');
        points.emplace_back(std::stod(pair.substr(0, comma)), std::stod(pair.substr(comma + 1)));
    }
    return points;
}

const XmlElement* Find(const XmlCheck& xml, const std::string& id) {
    for (const XmlElement& e : xml.Elements()) {
        const auto found = e.attributes.find("id");
        if (found != e.attributes.end() && found->second == id) {
            return &e;
        }
    }
    return nullptr;
}

double Attribute(const XmlElement& e, const char* name) {
    return std::stod(e.attributes.at(name));
}

// The frame of a chart: every drawn point must lie inside it.
struct Frame {
    double left, top, right, bottom;
    bool Holds(const std::pair<double, double>& p) const {
        return p.first >= left - 0.01 && p.first <= right + 0.01 && p.second >= top - 0.01 &&
               p.second <= bottom + 0.01;
    }
};

Frame FrameOf(const XmlCheck& xml, const std::string& chartId) {
    for (const XmlElement& e : xml.Elements()) {
        if (e.name == "rect" && e.parentId == chartId && e.attributes.count("class") &&
            e.attributes.at("class") == "frame") {
            const double x = Attribute(e, "x"), y = Attribute(e, "y");
            return {x, y, x + Attribute(e, "width"), y + Attribute(e, "height")};
        }
    }
    ADD_FAILURE() << "no frame in " << chartId;
    return {};
}

std::vector<CycleCounts> Series(const BatchSettings& settings, std::uint32_t seed) {
    std::vector<CycleCounts> series;
    RunOcean(settings, seed, [&series](const CycleCounts& c) { series.push_back(c); });
    return series;
}

TEST(RunPlot, IsWellFormedWithOnePointPerCycleInsideAxesThatHoldTheData) {
    PlannedRun run;
    run.number = 1;
    run.seed = 5;
    run.settings.chronons = 120;
    run.settings.variant2 = true;
    const std::vector<CycleCounts> series = Series(run.settings, run.seed);
    ASSERT_EQ(series.size(), 120u);
    std::ostringstream svg;
    PopulationPlot::WriteRun(svg, run, series);
    const std::string text = svg.str();
    const XmlCheck xml(text);
    ASSERT_TRUE(xml.Ok()) << xml.Problem();
    EXPECT_EQ(xml.Elements().front().name, "svg");
    EXPECT_NE(text.find("seed 5"), std::string::npos);
    EXPECT_NE(text.find("variant 2 on"), std::string::npos);

    std::int32_t maxFish = 0, maxSharks = 0, minFish = 1 << 30, minSharks = 1 << 30;
    for (const CycleCounts& c : series) {
        maxFish = std::max(maxFish, c.fish);
        minFish = std::min(minFish, c.fish);
        maxSharks = std::max(maxSharks, c.sharks);
        minSharks = std::min(minSharks, c.sharks);
    }
    const XmlElement* time = Find(xml, "over-time");
    const XmlElement* phase = Find(xml, "phase-plot");
    ASSERT_TRUE(time && phase);
    EXPECT_LE(Attribute(*time, "data-x-min"), 1);
    EXPECT_GE(Attribute(*time, "data-x-max"), 120);
    EXPECT_EQ(Attribute(*time, "data-y-min"), 0);
    EXPECT_GE(Attribute(*time, "data-y-max"), maxFish);
    EXPECT_LT(Attribute(*time, "data-y-max"), 2 * maxFish) << "the scale wastes the chart";
    EXPECT_LE(Attribute(*phase, "data-x-min"), minFish);
    EXPECT_GE(Attribute(*phase, "data-x-max"), maxFish);
    EXPECT_LE(Attribute(*phase, "data-y-min"), minSharks);
    EXPECT_GE(Attribute(*phase, "data-y-max"), maxSharks);

    const Frame timeFrame = FrameOf(xml, "over-time");
    const Frame phaseFrame = FrameOf(xml, "phase-plot");
    for (const auto& [id, frame] : {std::pair{"fish", timeFrame}, std::pair{"sharks", timeFrame},
                                    std::pair{"phase", phaseFrame}}) {
        const XmlElement* line = Find(xml, id);
        ASSERT_NE(line, nullptr) << id;
        EXPECT_EQ(line->name, "polyline");
        const auto points = Points(*line);
        EXPECT_EQ(points.size(), series.size()) << id;
        for (const auto& p : points) {
            EXPECT_TRUE(frame.Holds(p)) << id << " " << p.first << "," << p.second;
        }
    }
    // Time runs left to right; more fish are higher up.
    const auto fish = Points(*Find(xml, "fish"));
    EXPECT_LT(fish.front().first, fish.back().first);
    const auto highest = std::max_element(series.begin(), series.end(),
                                          [](auto& a, auto& b) { return a.fish < b.fish; });
    EXPECT_EQ(std::min_element(fish.begin(), fish.end(),
                               [](auto& a, auto& b) { return a.second < b.second; })
                  ->second,
              fish[static_cast<std::size_t>(highest - series.begin())].second);
}

TEST(RunPlot, ThinsLongRunsButKeepsTheLastCycle) {
    for (const std::size_t count : {std::size_t{1}, std::size_t{4000}, std::size_t{4001},
                                    std::size_t{12345}, std::size_t{100000}}) {
        const std::vector<std::size_t> drawn = PopulationPlot::DrawnCycles(count);
        EXPECT_LE(drawn.size(), PopulationPlot::kMaxPoints + 1) << count;
        EXPECT_EQ(drawn.front(), 0u);
        EXPECT_EQ(drawn.back(), count - 1);
        EXPECT_TRUE(std::is_sorted(drawn.begin(), drawn.end()));
        if (count <= PopulationPlot::kMaxPoints) {
            EXPECT_EQ(drawn.size(), count);
        }
    }
    EXPECT_TRUE(PopulationPlot::DrawnCycles(0).empty());
}

TEST(SweepPlot, DrawsOneChartPerCombinationWithTheMeanOfItsReplicates) {
    BatchRequest request;
    request.fishBreed = {3, 6, 9};
    request.variant2 = {false, true};
    request.runs = 2;
    request.chronons = 30;
    request.noStop = true;
    const SweepPlan plan(request, 8);
    SweepPlot plot(plan);
    ASSERT_EQ(plot.BucketWidth(), 1);
    std::vector<std::vector<double>> fishSums(6, std::vector<double>(30));
    for (std::int64_t n = 1; n <= plan.RunCount(); ++n) {
        if (n == 4) {
            continue;  // one combination with a single replicate
        }
        const PlannedRun run = plan.Run(n);
        const std::vector<CycleCounts> series = Series(run.settings, run.seed);
        for (std::size_t k = 0; k < series.size(); ++k) {
            fishSums[static_cast<std::size_t>(run.combination)][k] += series[k].fish;
        }
        plot.Add(run.combination, series);
    }
    std::ostringstream svg;
    plot.WriteTo(svg);
    const std::string text = svg.str();
    const XmlCheck xml(text);
    ASSERT_TRUE(xml.Ok()) << xml.Problem();
    EXPECT_NE(text.find("fish breed 9, variant 2 on (2 runs)"), std::string::npos);
    EXPECT_NE(text.find("fish breed 3, variant 2 on (1 run)"), std::string::npos);

    double yMax = 0;
    for (std::int64_t c = 0; c < 6; ++c) {
        const std::string id = "combination-" + std::to_string(c + 1);
        const XmlElement* chart = Find(xml, id);
        ASSERT_NE(chart, nullptr) << id;
        EXPECT_LE(Attribute(*chart, "data-x-min"), 1);
        EXPECT_GE(Attribute(*chart, "data-x-max"), 30);
        yMax = Attribute(*chart, "data-y-max");
        const Frame frame = FrameOf(xml, id);
        std::vector<std::vector<std::pair<double, double>>> lines;
        for (const XmlElement& e : xml.Elements()) {
            if (e.name == "polyline" && e.parentId == id) {
                lines.push_back(Points(e));
            }
        }
        ASSERT_EQ(lines.size(), 2u) << id << ": fish and sharks";
        for (const auto& line : lines) {
            EXPECT_EQ(line.size(), 30u) << id;
            for (const auto& p : line) {
                EXPECT_TRUE(frame.Holds(p)) << id;
            }
        }
        // The fish line is the mean of the replicates, on the chart's scale.
        const double replicates = c == 1 ? 1 : 2;
        const double mean = fishSums[static_cast<std::size_t>(c)][10] / replicates;
        const double y = frame.bottom - mean / yMax * (frame.bottom - frame.top);
        EXPECT_NEAR(lines[0][10].second, y, 0.02) << id;
    }
}

TEST(SweepPlot, AveragesLongRunsOverBucketsOfChronons) {
    BatchRequest request;
    request.runs = 2;
    request.chronons = 1000;
    const SweepPlan plan(request, 1);
    SweepPlot plot(plan);
    EXPECT_EQ(plot.BucketWidth(), 3);
    // Two made-up replicates: one constant, one that stops after 500 cycles.
    std::vector<CycleCounts> full, stopped;
    for (std::int32_t c = 1; c <= 1000; ++c) {
        full.push_back({c, 100, 10});
        if (c <= 500) {
            stopped.push_back({c, 300, 30});
        }
    }
    plot.Add(0, full);
    plot.Add(0, stopped);
    std::ostringstream svg;
    plot.WriteTo(svg);
    const XmlCheck xml(svg.str());
    ASSERT_TRUE(xml.Ok()) << xml.Problem();
    std::vector<std::pair<double, double>> fish;
    for (const XmlElement& e : xml.Elements()) {
        if (e.name == "polyline" && e.attributes.at("class") == "fish") {
            fish = Points(e);
        }
    }
    ASSERT_EQ(fish.size(), 334u);  // ceil(1000 / 3)
    const Frame frame = FrameOf(xml, "combination-1");
    const XmlElement* chart = Find(xml, "combination-1");
    const double scale = (frame.bottom - frame.top) / Attribute(*chart, "data-y-max");
    EXPECT_NEAR(frame.bottom - fish.front().second, 200 * scale, 0.02);  // both replicates
    EXPECT_NEAR(frame.bottom - fish.back().second, 100 * scale, 0.02);   // the one still running
}

}  // namespace
}  // namespace kelvane
