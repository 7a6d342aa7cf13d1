/*
 * Tests the plotting of runs and sweeps, from the incoming data to the finished page. Runs reach a
 * Plot through its RunStream interface, either made up by Stream and Wave or read from CSV text by
 * ReadRunTable and ReadSummaryTable. Plot groups them into combinations of parameters with mean,
 * band and outcome tracks. Draw renders the whole page and DrawChart one chart, as PNG, PDF or
 * SVG, and each returns a DrawnPlot whose texts and text boxes the layout checks inspect. Other
 * tests cover axis ticks, bucketed series, state density, outcome shares, figure sizes, argument
 * rules and, through the command fixture, --plot-dir.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>

#include "BatchOptions.h"
#include "BatchRun.h"
#include "ChartFrame.h"
#include "CommandFixture.h"
#include "FigureSize.h"
#include "Plot.h"
#include "PlotCanvas.h"
#include "PlotPages.h"
#include "PopulationTrack.h"
#include "RunTable.h"
#include "XmlCheck.h"

namespace kelvane {
namespace {

// Streams one made-up run: (fish, sharks) per cycle from chronon 1.
void Stream(RunStream& stream, const PlotRun& run,
            const std::vector<std::pair<std::int32_t, std::int32_t>>& counts) {
    // BeginRun, one Cycle per count, then EndRun. The chronon is pre-incremented, so cycles are
    // numbered 1, 2, 3 and so on without gaps, and an empty counts gives a run with no cycles.
    stream.BeginRun(run);
    std::int32_t chronon = 0;
    for (const auto& [fish, sharks] : counts) {
        stream.Cycle({++chronon, fish, sharks});
    }
    stream.EndRun();
}

// Made-up populations that oscillate with a period of about 41 cycles (k / 41 × 6.283 radians),
// the sharks 1.2 radians behind the fish. Fish stay within 1300..3299 (2200 ± 900 plus noise
// 0..199) and sharks within 210..489, and the same seed always gives the same counts. At k = 0 the
// fish are 2200 plus noise.
std::vector<std::pair<std::int32_t, std::int32_t>> Wave(std::size_t cycles, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<std::pair<std::int32_t, std::int32_t>> counts;
    for (std::size_t k = 0; k < cycles; ++k) {
        const double phase = static_cast<double>(k) / 41.0 * 6.283;
        counts.emplace_back(static_cast<std::int32_t>(2200 + 900 * std::sin(phase) +
                                                      static_cast<double>(random() % 200)),
                            static_cast<std::int32_t>(330 + 120 * std::sin(phase - 1.2) +
                                                      static_cast<double>(random() % 40)));
    }
    return counts;
}

// Each run gets a seed derived from its number: number × 7919, reduced to its low 32 bits by the
// unsigned cast. Run 2 gets 15838.
PlotRun RunWith(std::int64_t number, const BatchSettings& settings) {
    PlotRun run;
    run.number = number;
    run.seed = static_cast<std::uint32_t>(number * 7919);
    run.settings = settings;
    return run;
}

// A failed draw shows up as an expectation failure, and whatever bytes were written are still
// returned for the caller's checks.
std::string Drawn(const Plot& plot, PlotFormat format) {
    std::ostringstream out;
    EXPECT_TRUE(plot.Draw(out, format).ok);
    return out.str();
}

// Every text lies on the page and clear of every other text.
void ExpectCleanLayout(const DrawnPlot& drawn, const std::string& what) {
    // A failed draw, or one with no text boxes at all, ends the check, since an empty list would
    // pass every test below.
    ASSERT_TRUE(drawn.ok) << what;
    ASSERT_FALSE(drawn.textBoxes.empty()) << what;
    const Box page{0, 0, drawn.width, drawn.height};
    const auto& boxes = drawn.textBoxes;
    for (std::size_t a = 0; a < boxes.size(); ++a) {
        EXPECT_TRUE(page.Contains(boxes[a]))
            << what << ": text " << a << " at " << boxes[a].x << "," << boxes[a].y << " size "
            << boxes[a].width << "x" << boxes[a].height << " leaves the page";
        // Each pair of boxes is compared once. The first overlap found is reported and ends the
        // check, so one bad layout gives one failure instead of many.
        for (std::size_t b = a + 1; b < boxes.size(); ++b) {
            if (boxes[a].Intersects(boxes[b])) {
                ADD_FAILURE() << what << ": texts " << a << " (" << boxes[a].x << "," << boxes[a].y
                              << " " << boxes[a].width << "x" << boxes[a].height << ") and " << b
                              << " (" << boxes[b].x << "," << boxes[b].y << " " << boxes[b].width
                              << "x" << boxes[b].height << ") overlap";
                return;
            }
        }
    }
}

// Only the last extension counts, in any letter case. The dot in dir.v2 is ignored, a bare png
// without a dot has no extension, and sweep.svg.txt is refused.
TEST(PlotFormat, FollowsTheFileExtension) {
    const std::vector<std::pair<std::string, std::optional<PlotFormat>>> cases = {
        {"run.png", PlotFormat::Png},   {"dir.v2/Run.PNG", PlotFormat::Png},
        {"paper.pdf", PlotFormat::Pdf}, {"sweep.svg", PlotFormat::Svg},
        {"sweep.Svg", PlotFormat::Svg}, {"sweep.gif", std::nullopt},
        {"png", std::nullopt},          {"sweep.svg.txt", std::nullopt},
        {"sweep", std::nullopt},        {"", std::nullopt}};
    for (const auto& [path, format] : cases) {
        EXPECT_EQ(PlotFormatOf(path), format) << path;
    }
}

// One run alone and a sweep of two combinations, fish breed 2 and 3, are drawn differently, so
// both must give a well-formed file in every format.
TEST(PlotFormat, EachFileIsWhatItsExtensionSays) {
    Plot single;
    Stream(single, RunWith(1, {}), Wave(300, 1));
    Plot sweep(PlotContext{300, 42, "", "", {}});
    for (std::int32_t breed = 2; breed <= 3; ++breed) {
        BatchSettings settings;
        settings.fishBreed = breed;
        Stream(sweep, RunWith(breed, settings), Wave(300, static_cast<std::uint32_t>(breed)));
    }
    for (const Plot* plot : {&single, &sweep}) {
        const std::string png = Drawn(*plot, PlotFormat::Png);
        EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
        const std::string pdf = Drawn(*plot, PlotFormat::Pdf);
        EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
        // %%EOF within the last 16 bytes shows that the PDF was finished rather than cut off.
        EXPECT_NE(pdf.find("%%EOF", pdf.size() - 16), std::string::npos) << "an unfinished PDF";
        const std::string svg = Drawn(*plot, PlotFormat::Svg);
        const testing::XmlCheck xml(svg);
        ASSERT_TRUE(xml.Ok()) << xml.Problem();
        EXPECT_EQ(xml.Elements().front().name, "svg");
    }
}

TEST(AxisScale, TicksAreRoundPlainNumbers) {
    // Nice spreads 0..100000 over about five steps of a round size, 20000. Label groups thousands
    // with a thin space (U+2009), but a four-digit number such as 5184 stays ungrouped.
    const AxisScale chronons = AxisScale::Nice(0, 100000, 5);
    EXPECT_EQ(chronons.step, 20000);
    EXPECT_EQ(chronons.Ticks().back(), 100000);
    for (const auto& [value, label] :
         std::vector<std::pair<double, std::string>>{{0, "0"},
                                                     {5184, "5184"},
                                                     {20000, "20\u2009000"},
                                                     {100000, "100\u2009000"},
                                                     {1000000, "1\u2009000\u2009000"}}) {
        EXPECT_EQ(AxisScale::Label(value), label);
    }
    // For an uneven range the scale widens outward to round ends, so 1032..3977 lies inside it and
    // every tick is a whole multiple of the step.
    const AxisScale fish = AxisScale::Nice(1032, 3977, 6);
    EXPECT_LE(fish.min, 1032);
    EXPECT_GE(fish.max, 3977);
    for (const double tick : fish.Ticks()) {
        EXPECT_EQ(std::fmod(tick, fish.step), 0) << tick;
    }
}

// The sweeps of the layout check: combination i differs in every parameter, with values
// that make the longest labels, and runs that end in every way.
Plot CrowdedSweep(std::int32_t combinations) {
    // The largest seed a 32-bit unsigned value holds, and a shard label, lengthen the heading.
    // Every run has 120 cycles except two kinds. Run 1 of each combination is cut to 40 cycles and
    // ends with no fish. Run 2 of every third combination is cut to 60, with the sharks gone at
    // cycle 59 and the whole live field filled at 60.
    Plot plot(PlotContext{120, 4294967295u, "shard 12/99", "", {}});
    const std::int32_t cells = LiveCellCount();
    std::int64_t number = 0;
    for (std::int32_t i = 0; i < combinations; ++i) {
        BatchSettings s;
        // Each parameter follows i at a different rate, so neighbouring combinations differ in
        // every value, and the three-digit numbers make the labels long.
        s.fishPercent = 90 + i % 11;
        s.sharkPercent = 90 + (i / 2) % 11;
        s.fishBreed = 200 + i;
        s.sharkBreed = 255 - (i / 3) % 40;
        s.fasting = 100 + (i / 5) % 100;
        s.variant2 = i % 2 == 1;
        for (int r = 0; r < 3; ++r) {
            auto counts = Wave(120, static_cast<std::uint32_t>(i * 3 + r));
            if (r == 1) {
                counts.resize(40);
                counts.back() = {0, 12};  // fish extinct
            } else if (r == 2 && i % 3 == 0) {
                counts.resize(60);
                counts[58] = {4000, 0};  // sharks extinct, then the fish fill the field
                counts[59] = {cells, 0};
            }
            Stream(plot, RunWith(++number, s), counts);
        }
    }
    return plot;
}

TEST(PlotLayout, NoTextOverlapsAnotherOrLeavesThePage) {
    // Every panel count from 1 to 40 is drawn as a PDF, so each grid shape the page can take gets
    // checked.
    for (std::int32_t panels = 1; panels <= 40; ++panels) {
        const Plot plot = CrowdedSweep(panels);
        std::ostringstream out;
        ExpectCleanLayout(plot.Draw(out, PlotFormat::Pdf), std::to_string(panels) + " panels");
    }
    // Raster output measures hinted text: the guarantee holds there too.
    for (const std::int32_t panels : {7, 24}) {
        std::ostringstream out;
        ExpectCleanLayout(CrowdedSweep(panels).Draw(out, PlotFormat::Png),
                          std::to_string(panels) + " panels as PNG");
    }
}

TEST(PlotLayout, RunPagesAndLargeMapsKeepTheirTextApart) {
    struct Case {
        std::string what;
        std::size_t cycles;
    };
    // Runs of 30, 2000 and 60000 cycles give very different axis ranges. The nine-digit run number
    // and the parameter values of 255 make the heading and the labels as long as they get.
    for (const Case& c :
         {Case{"a short run", 30}, Case{"a run of 2000", 2000}, Case{"a long run", 60000}}) {
        Plot plot;
        BatchSettings s;
        s.fishBreed = 255;
        s.sharkBreed = 255;
        s.fasting = 255;
        Stream(plot, RunWith(123456789, s), Wave(c.cycles, 3));
        std::ostringstream out;
        ExpectCleanLayout(plot.Draw(out, PlotFormat::Png), c.what);
    }
    // Maps alone, past the panel limit: labels thinned, no numbers in cells too small for
    // them. A sweep of one parameter has its map too, of one row named beside it.
    struct MapCase {
        std::string what;
        std::int32_t fishBreeds;
        std::int32_t sharkBreeds;
        std::string rowName;  // drawn left of the map's lowest row
    };
    // 90 × 120 gives 10800 combinations, and 1 × 101 gives a single row. Each combination has one
    // run of three cycles, and the map is checked to be drawn while no panels are.
    for (const MapCase& c : {MapCase{"a map of 120 x 90 cells", 90, 120, "2"},
                             MapCase{"one parameter's 101 values", 1, 101, "fish 50 %"}}) {
        Plot map(PlotContext{3, 1, "", "", {}});
        std::int64_t number = 0;
        for (std::int32_t fish = 2; fish < 2 + c.fishBreeds; ++fish) {
            for (std::int32_t shark = 2; shark < 2 + c.sharkBreeds; ++shark) {
                BatchSettings s;
                s.fishBreed = fish;
                s.sharkBreed = shark;
                // The shark counts depend on the breeding ages, so neighbouring cells are fed
                // different counts.
                Stream(map, RunWith(++number, s), {{100, fish % 3}, {110, 5}, {120, shark % 2}});
            }
        }
        EXPECT_FALSE(map.HasPanels()) << c.what;
        std::ostringstream out;
        const DrawnPlot drawn = map.Draw(out, PlotFormat::Pdf);
        ExpectCleanLayout(drawn, c.what);
        // 3u << 20 is 3 MiB: the PDF of over ten thousand cells must stay below it.
        EXPECT_LT(out.str().size(), 3u << 20) << c.what << ": a map stays a few MB at most";
        EXPECT_LT(drawn.textBoxes.size(), 400u)
            << c.what << ": labels are thinned where cells are small";
        // drew looks for an exact match among the drawn texts, not for a part of one.
        const auto drew = [&](const std::string& text) {
            return std::find(drawn.texts.begin(), drawn.texts.end(), text) != drawn.texts.end();
        };
        EXPECT_TRUE(drew("Outcome map: share of runs in which both species lived to the end"))
            << c.what << ": no map drawn";
        EXPECT_TRUE(drew(c.rowName)) << c.what;
    }
}

TEST(BucketSeries, TheBandHoldsEveryCycleAndTheMeanIsExact) {
    for (const std::size_t cycles : {std::size_t{1}, std::size_t{999}, std::size_t{1000},
                                     std::size_t{1001}, std::size_t{100000}}) {
        // BucketSeries(500) sums each cycle's counts into buckets of Width() consecutive cycles,
        // at most 1000 buckets as checked below. 999, 1000 and 1001 cycles sit at that limit, and
        // 100000 cycles force buckets of at least 100 cycles each.
        BucketSeries series(500);
        std::mt19937 random(static_cast<std::uint32_t>(cycles));
        std::vector<CycleCounts> all;
        std::int32_t fish = 2000;
        for (std::size_t k = 0; k < cycles; ++k) {
            // The fish take a random walk of up to ±100 per cycle, held within 0..5184; the sharks
            // are uniform in 0..699.
            fish = std::clamp<std::int32_t>(fish + static_cast<std::int32_t>(random() % 201) - 100,
                                            0, 5184);
            // A rare one-cycle extreme, which thinning used to drop.
            const std::int32_t shown = random() % 5000 == 0 ? 5184 - fish : fish;
            all.push_back({static_cast<std::int32_t>(k + 1), shown,
                           static_cast<std::int32_t>(random() % 700)});
            series.Add(all.back());
        }
        ASSERT_LE(series.Fish().size(), 1000u) << cycles;
        ASSERT_EQ(series.Cycles(), static_cast<std::int64_t>(cycles));
        std::vector<std::int64_t> fishSums(series.Fish().size());
        // Cycle k, counted from 0, belongs to bucket k / Width(): with width 100, cycle 250 is in
        // bucket 2. Each cycle's counts must lie within its bucket's min and max. The fish sums
        // must equal the exact totals, so a mean taken from them is exact.
        for (std::size_t k = 0; k < cycles; ++k) {
            const auto bucket =
                static_cast<std::size_t>(static_cast<std::int64_t>(k) / series.Width());
            ASSERT_LT(bucket, series.Fish().size()) << cycles;
            const BucketSpread& f = series.Fish()[bucket];
            const BucketSpread& s = series.Sharks()[bucket];
            ASSERT_TRUE(f.min <= all[k].fish && all[k].fish <= f.max) << cycles << " cycle " << k;
            ASSERT_TRUE(s.min <= all[k].sharks && all[k].sharks <= s.max)
                << cycles << " cycle " << k;
            fishSums[bucket] += all[k].fish;
        }
        for (std::size_t b = 0; b < fishSums.size(); ++b) {
            EXPECT_EQ(series.Fish()[b].sum, fishSums[b]) << cycles << " bucket " << b;
        }
    }
}

TEST(StateDensity, CountsEveryVisitInTheCellThatHoldsIt) {
    // StateDensity(64) counts visits in a grid of at most 64 cells per axis. As values spread out
    // the grid widens and merges cells, yet Total must still count every visit.
    StateDensity density(64);
    std::mt19937 random(11);
    std::vector<std::pair<std::int32_t, std::int32_t>> visits;
    for (int k = 0; k < 50000; ++k) {
        // A slow drift first, then wide jumps: the grid grows and coarsens several times.
        const std::int32_t fish = k < 20000
                                      ? 1000 + k / 40 + static_cast<std::int32_t>(random() % 9)
                                      : static_cast<std::int32_t>(random() % 5185);
        const std::int32_t sharks = k < 20000 ? 300 + static_cast<std::int32_t>(random() % 30)
                                              : static_cast<std::int32_t>(random() % 900);
        visits.emplace_back(fish, sharks);
        density.Add(fish, sharks);
    }
    EXPECT_EQ(density.Total(), visits.size());
    EXPECT_LE(density.FishCellCount(), 64);
    EXPECT_LE(density.SharkCellCount(), 64);
    std::map<std::pair<std::int64_t, std::int64_t>, std::uint64_t> expected;
    // Each visit's cell is recomputed from the grid's final start and cell size: with start 1000
    // and size 4, fish 1010 falls in column 2. Every cell's count must match, and cells no visit
    // reached must hold 0.
    for (const auto& [fish, sharks] : visits) {
        ++expected[{(fish - density.FishCellStart()) / density.FishCellSize(),
                    (sharks - density.SharkCellStart()) / density.SharkCellSize()}];
    }
    for (std::int32_t j = 0; j < density.SharkCellCount(); ++j) {
        for (std::int32_t i = 0; i < density.FishCellCount(); ++i) {
            const auto found = expected.find({i, j});
            EXPECT_EQ(density.Count(i, j), found == expected.end() ? 0u : found->second)
                << i << "," << j;
        }
    }
}

TEST(RunPlot, ALongRunKeepsItsExtremesAndDrawsTheDensityInstead) {
    // 30000 cycles is more than RunDetail::kPathLimit, so the full path is dropped and only the
    // bucketed series and the density remain.
    Plot plot(PlotContext{30000, std::nullopt, "", "", {}});
    auto counts = Wave(30000, 5);
    // Wave never gives fewer than 1300 fish, so a bucket minimum of exactly 1032 can only come
    // from this one cycle. It shows that the trough survives bucketing.
    counts[12345] = {1032, 3};  // one deep trough
    Stream(plot, RunWith(1, {}), counts);
    const RunDetail* detail = plot.Single();
    ASSERT_NE(detail, nullptr);
    EXPECT_FALSE(detail->pathComplete);
    EXPECT_TRUE(detail->path.empty()) << "the whole path is not kept for long runs";
    EXPECT_GT(detail->series.Width(), 1);
    std::int32_t lowest = 1 << 30;
    for (const BucketSpread& b : detail->series.Fish()) {
        lowest = std::min(lowest, b.min);
    }
    EXPECT_EQ(lowest, 1032);
    EXPECT_EQ(detail->density.Total(), 30000u);

    Plot shortRun;
    // A run of exactly kPathLimit cycles still keeps every point of its path.
    Stream(shortRun, RunWith(1, {}), Wave(RunDetail::kPathLimit, 5));
    ASSERT_NE(shortRun.Single(), nullptr);
    EXPECT_TRUE(shortRun.Single()->pathComplete);
    EXPECT_EQ(shortRun.Single()->path.size(), RunDetail::kPathLimit);
}

// Streams a table's text into a plot, as --from does.
void Read(Plot& plot, const std::string& table, const std::string& summary = {}) {
    std::istringstream in(table);
    if (summary.empty()) {
        ReadRunTable(in, "t.csv", plot);
        return;
    }
    // With a summary, the summary is parsed first and its rows are passed along with the table, so
    // the reader can check the table against them. t.csv and s.csv are the names used in its
    // messages.
    std::istringstream summaryIn(summary);
    const auto rows = ReadSummaryTable(summaryIn, "s.csv");
    ReadRunTable(in, "t.csv", plot, &rows, "s.csv");
}

// One row of a long table, in the header's column order. It holds the run, then seed 9, fish 50 %,
// sharks 3 %, the given fish breed, shark breed 12, fasting 3 and variant2 0, then chronon, fish
// and sharks. LongRow(4, 7, 1, 77, 7) gives 4,9,50,3,7,12,3,0,1,77,7.
std::string LongRow(int run, int fishBreed, int chronon, int fish, int sharks) {
    return std::to_string(run) + ",9,50,3," + std::to_string(fishBreed) + ",12,3,0," +
           std::to_string(chronon) + "," + std::to_string(fish) + "," + std::to_string(sharks) +
           "\n";
}

TEST(RunPlot, TheHeadingShowsOnlyWhatTheTableTells) {
    // The three columns alone give no seed or parameters; a summary row of the run does.
    const std::string table = "chronon,fish,sharks\n1,2592,155\n2,2760,166\n";
    struct Case {
        std::string what;
        std::string summary;
        std::vector<std::string> shown;
        std::vector<std::string> notShown;
    };
    const std::vector<Case> cases = {
        {"three columns alone",
         "",
         {"Kelvane run",
          "seed and parameters unknown: a table of one run read without --summary; drawn from "
          "t.csv"},
         {"seed 0", "fish breed 6"}},
        {"three columns with their summary row",
         "run,seed,fish_percent,shark_percent,fish_breed,shark_breed,fasting,variant2,cycles,end,"
         "end_chronon,fish_min,fish_max,fish_mean,sharks_min,sharks_max,sharks_mean\n"
         "1,77,50,3,9,12,3,0,2,ran out,2,,,,,,\n",
         {"Kelvane run 1, seed 77",
          "fish 50 %, sharks 3 %, fish breed 9, shark breed 12, fasting 3, variant 2 off; drawn "
          "from t.csv"},
         {"unknown"}},
    };
    for (const Case& c : cases) {
        // The context gives no horizon and no seed, so whatever the heading says about the run
        // must come from the table or its summary.
        Plot plot(PlotContext{std::nullopt, std::nullopt, "drawn from t.csv", "", {}});
        Read(plot, table, c.summary);
        std::ostringstream out;
        const DrawnPlot drawn = plot.Draw(out, PlotFormat::Svg);
        for (const std::string& text : c.shown) {
            EXPECT_NE(std::find(drawn.texts.begin(), drawn.texts.end(), text), drawn.texts.end())
                << c.what << ": " << text;
        }
        // Forbidden parts are searched for inside every drawn text, so 'unknown' may appear
        // nowhere once the summary row names the seed and parameters.
        for (const std::string& part : c.notShown) {
            for (const std::string& text : drawn.texts) {
                EXPECT_EQ(text.find(part), std::string::npos) << c.what << ": " << text;
            }
        }
    }
}

// A run that ended adds nothing after its end: a run whose fish died out while 35 sharks
// were left is not drawn as an empty ocean (sharks that breed before they starve live on),
// and a full field is not carried either. Each point is the mean of the runs still going.
TEST(SweepPlot, APanelAveragesTheRunsStillGoingAndInventsNoState) {
    const std::int32_t full = LiveCellCount();
    // Three runs of one combination ending three ways: ran out after 6 chronons, fish gone at
    // chronon 3 with 35 sharks left, and the field full at chronon 3.
    const std::vector<std::vector<std::pair<int, int>>> runs = {
        {{100, 10}, {110, 11}, {120, 12}, {130, 13}, {140, 14}, {150, 15}},  // ran out
        {{50, 30}, {20, 40}, {0, 35}},                                       // fish extinct at 3
        {{4000, 5}, {5000, 1}, {full, 0}},                                   // field full at 3
    };
    std::string table =
        "run,seed,fish_percent,shark_percent,fish_breed,shark_breed,fasting,"
        "variant2,chronon,fish,sharks\n";
    for (std::size_t r = 0; r < runs.size(); ++r) {
        for (std::size_t k = 0; k < runs[r].size(); ++k) {
            table += LongRow(static_cast<int>(r + 1), 6, static_cast<int>(k + 1), runs[r][k].first,
                             runs[r][k].second);
        }
    }
    table += LongRow(4, 7, 1, 77, 7);  // another combination
    Plot plot;
    Read(plot, table);
    // The plain Plot was given no horizon, so the horizon is the longest run read, 6 chronons.
    EXPECT_EQ(plot.Horizon(), 6);
    BatchSettings settings;
    // Untouched BatchSettings find the fish-breed-6 combination. This relies on LongRow's fixed
    // values, with fish breed 6, matching the settings' defaults.
    const CombinationTrack& track = plot.Combinations().at(ValuesOf(settings));
    EXPECT_EQ(track.OutcomeText(), "3 runs: 1 fish extinct, 1 field full of fish");
    const auto means = track.mean->Means(plot.Horizon());
    ASSERT_EQ(means.size(), 6u);
    // Each expected mean averages only the runs that reach that chronon. At chronon 1 the fish are
    // (100 + 50 + 4000) / 3 ≈ 1383.3 and the sharks (10 + 30 + 5) / 3 = 15; from chronon 4 only
    // the first run is left.
    for (std::size_t k = 0; k < 6; ++k) {
        double fish = 0, sharks = 0, going = 0;
        for (const auto& run : runs) {
            if (k < run.size()) {
                fish += run[k].first;
                sharks += run[k].second;
                ++going;
            }
        }
        EXPECT_DOUBLE_EQ(means[k].fish, fish / going) << "chronon " << k + 1;
        EXPECT_DOUBLE_EQ(means[k].sharks, sharks / going) << "chronon " << k + 1;
        EXPECT_EQ(means[k].runsGoing, static_cast<std::int64_t>(going)) << "chronon " << k + 1;
    }
    EXPECT_DOUBLE_EQ(means[3].sharks, 13) << "the ended runs' sharks were made up";
    settings.fishBreed = 7;
    EXPECT_EQ(plot.Combinations().at(ValuesOf(settings)).runs, 1);

    // With the runs' length known the panel has its band: around the same points, over the
    // same runs, as far as two of them go; the legend says so.
    Plot banded(PlotContext{6, std::nullopt, "", "", {}});
    Read(banded, table);
    settings.fishBreed = 6;
    const CombinationTrack& bandedTrack = banded.Combinations().at(ValuesOf(settings));
    ASSERT_TRUE(bandedTrack.band);
    const auto band = bandedTrack.band->Intervals();
    // The band has three points, chronons 1 to 3, where all three runs still go; from chronon 4
    // only one run is left, and the band ends.
    ASSERT_EQ(band.size(), 3u);
    for (std::size_t k = 0; k < band.size(); ++k) {
        EXPECT_EQ(band[k].runs, means[k].runsGoing);
        EXPECT_NEAR((band[k].fishLow + band[k].fishHigh) / 2, means[k].fish, 1e-9) << k;
        EXPECT_NEAR((band[k].sharksLow + band[k].sharksHigh) / 2, means[k].sharks, 1e-9) << k;
    }
    std::ostringstream out;
    const DrawnPlot drawn = banded.Draw(out, PlotFormat::Svg);
    for (const std::string text :
         {"bold: mean of the runs still going (dashed once some have ended; n: how many at its "
          "end)",
          "band: 95 % interval of that mean, over the same runs, while two or more go"}) {
        EXPECT_NE(std::find(drawn.texts.begin(), drawn.texts.end(), text), drawn.texts.end())
            << text;
    }
}

// A table read alone cannot tell whether runs were deleted from it: the heading names the
// runs drawn, exactly, and says "all" only where the runs are known to be all (a plan, or
// a summary the table was checked against).
TEST(SweepPlot, TheHeadingSaysExactlyWhichRunsAreDrawn) {
    struct Case {
        std::vector<int> runs;
        bool runsKnown;
        std::string heading;
    };
    // Consecutive run numbers are joined by an en dash, so 3, 4, 5 becomes 3–5. Odd runs get fish
    // breed 7 and even runs 6, so runs 2 and 4 in the last case share a single combination.
    const std::vector<Case> cases = {
        {{1, 3, 4, 5, 7}, false, "runs 1, 3\u20135, 7 drawn, 5 runs: no extinction"},
        {{2, 3}, false, "runs 2\u20133 drawn, 2 runs: no extinction"},
        {{1, 2, 3}, false, "runs 1\u20133 drawn, 3 runs: no extinction"},
        {{1, 2, 3}, true, "all 3 runs: no extinction"},
        {{2, 4}, false, "runs 2, 4 drawn, 2 runs: no extinction"},  // one combination
    };
    for (const Case& c : cases) {
        std::string table =
            "run,seed,fish_percent,shark_percent,fish_breed,shark_breed,fasting,"
            "variant2,chronon,fish,sharks\n";
        for (const int run : c.runs) {
            table += LongRow(run, 6 + run % 2, 1, 100, 10) + LongRow(run, 6 + run % 2, 2, 110, 11);
        }
        PlotContext context;
        // runsKnown stands for a plan or a checked summary; only with it may the heading say all.
        context.runsKnown = c.runsKnown;
        Plot plot(context);
        Read(plot, table);
        std::ostringstream out;
        const DrawnPlot drawn = plot.Draw(out, PlotFormat::Svg);
        EXPECT_NE(std::find(drawn.texts.begin(), drawn.texts.end(), c.heading), drawn.texts.end())
            << c.heading;
        if (!c.runsKnown) {
            for (const std::string& text : drawn.texts) {
                EXPECT_NE(text.rfind("all ", 0), 0u) << text;
            }
        }
    }
}

TEST(OutcomeMap, SharesAndSettledMeansComeFromTheSummary) {
    // 2 x 2 combinations of fish breed and shark breed, three runs each, with their
    // summary: the endings the rows show decide the shares, and the settled means are
    // those of the runs that went past the settling cycles.
    std::string table =
        "run,seed,fish_percent,shark_percent,fish_breed,shark_breed,fasting,"
        "variant2,chronon,fish,sharks\n";
    std::string summary =
        "run,seed,fish_percent,shark_percent,fish_breed,shark_breed,fasting,variant2,cycles,end,"
        "end_chronon,fish_min,fish_max,fish_mean,sharks_min,sharks_max,sharks_mean\n";
    const char* ends[4][3] = {{"ran out", "ran out", "ran out"},
                              {"ran out", "fish extinct", "sharks extinct"},
                              {"fish extinct", "fish extinct", "ran out"},
                              {"field full of fish", "sharks extinct", "fish extinct"}};
    int run = 0;
    for (int c = 0; c < 4; ++c) {
        // c counts the four combinations: fish breed 2 + c / 2 and shark breed 10 + c % 2, so c =
        // 3 is fish breed 3, shark breed 11.
        const std::string breeds = std::to_string(2 + c / 2) + "," + std::to_string(10 + c % 2);
        for (int r = 0; r < 3; ++r) {
            ++run;
            const std::string columns = std::to_string(run) + ",9,50,3," + breeds + ",3,0,";
            const std::string end = ends[c][r];
            // A run that ran out holds the same counts every cycle, so its settled mean is that
            // count: 1000 × (r + 1) fish.
            if (end == "ran out") {
                // 102 cycles, the last two after settling.
                const std::string fish = std::to_string(1000 * (r + 1));
                const std::string sharks = std::to_string(100 * (c + 1));
                for (int k = 1; k <= 102; ++k) {
                    table += columns + std::to_string(k) + "," + fish + "," + sharks + "\n";
                }
                summary += columns + "102,ran out,102," + fish + "," + fish + "," + fish + ".00," +
                           sharks + "," + sharks + "," + sharks + ".00\n";
            } else {
                // Any other ending is a single chronon with counts that fit it, plus a summary row
                // giving its ending and no statistics.
                const std::string counts = end == "fish extinct"     ? "0,5"
                                           : end == "sharks extinct" ? "10,0"
                                                                     : "5184,0";
                table += columns + "1," + counts + "\n";
                summary += columns + "1," + end + ",1,,,,,,\n";
            }
        }
    }
    Plot plot;
    Read(plot, table, summary);
    // Shares count the runs that ran out, and the fish mean averages those runs. Fish 2, shark 10
    // has all three (1000, 2000 and 3000, mean 2000). Fish 2, shark 11 has only its first (1000),
    // fish 3, shark 10 only its third (3000), and fish 3, shark 11 none, so it has no mean.
    const std::vector<std::tuple<int, int, double, std::optional<double>>> expected = {
        {2, 10, 1.0, 2000.0},
        {2, 11, 1.0 / 3, 1000.0},
        {3, 10, 1.0 / 3, 3000.0},
        {3, 11, 0.0, std::nullopt}};
    for (const auto& [fishBreed, sharkBreed, share, fishMean] : expected) {
        BatchSettings s;
        s.fishBreed = fishBreed;
        s.sharkBreed = sharkBreed;
        const CombinationTrack& track = plot.Combinations().at(ValuesOf(s));
        EXPECT_DOUBLE_EQ(track.Coexisting(), share) << fishBreed << "," << sharkBreed;
        EXPECT_EQ(track.FishMean(), fishMean) << fishBreed << "," << sharkBreed;
    }
    // Only fish breed and shark breed vary in these rows, and Swept names both in that order.
    EXPECT_EQ(plot.Swept(), (std::vector<Parameter>{Parameter::FishBreed, Parameter::SharkBreed}));
    std::ostringstream out;
    ExpectCleanLayout(plot.Draw(out, PlotFormat::Png), "panels and a map");
}

TEST(FigureSize, ReadsMillimetresOrANameAndRefusesTooLittleRoomForItsType) {
    // Widths and heights are given in millimetres but compared in points, at kPointsPerMillimetre
    // points per millimetre.
    constexpr double mm = FigureSize::kPointsPerMillimetre;
    struct Case {
        std::string size;
        double font;
        double width, height;  // mm; 0: refused
        std::string problem;   // a part of the refusal
    };
    // A size is WIDTHxHEIGHT, with either case of x and decimals allowed, or one of two names. A
    // figure too small for its type is refused with the least size that fits, 57x40 mm at 8 pt.
    for (const Case& c : {
             Case{"85x60", 7, 85, 60, ""},
             Case{"85.5X60", 7, 85.5, 60, ""},
             Case{"one-column", 7, 85, 64, ""},
             Case{"two-column", 8, 174, 100, ""},
             Case{"85", 7, 0, 0, "WIDTHxHEIGHT in millimetres"},
             Case{"85x", 7, 0, 0, "not '85x'"},
             Case{"x60", 7, 0, 0, "one-column (85x64)"},
             Case{"-85x60", 7, 0, 0, "WIDTHxHEIGHT"},
             Case{"85x60x3", 7, 0, 0, "WIDTHxHEIGHT"},
             Case{"one column", 7, 0, 0, "two-column (174x100)"},
             Case{"85x60", 3, 0, 0, "--font-size takes points from 4 to 36, not 3"},
             Case{"85x60", 40, 0, 0, "--font-size"},
             Case{"40x30", 8, 0, 0, "no room for a chart in 8 pt type: give at least 57x40 mm"},
         }) {
        std::string problem;
        const std::optional<FigureSize> figure = ParseFigureSize(c.size, c.font, problem);
        if (c.width == 0) {
            EXPECT_FALSE(figure) << c.size;
            EXPECT_NE(problem.find(c.problem), std::string::npos) << c.size << ": " << problem;
            continue;
        }
        ASSERT_TRUE(figure) << c.size << ": " << problem;
        EXPECT_NEAR(figure->width, c.width * mm, 1e-9) << c.size;
        EXPECT_NEAR(figure->height, c.height * mm, 1e-9) << c.size;
        EXPECT_EQ(figure->fontSize, c.font) << c.size;
    }
}

TEST(FigureSize, TheChartOptionsGoTogetherWithPlotDir) {
    struct Case {
        std::vector<std::string> arguments;
        std::string error;  // empty: accepted
    };
    // --plot-size and --plot-format need --plot-dir, --font-size needs --plot-size, and
    // --outcome-map needs either plot output. Each case only adds its arguments to --seed 1.
    for (const Case& c : {
             Case{{"--plot-dir", "d", "--plot-size", "one-column", "--font-size", "6.5"}, ""},
             Case{{"--plot-dir", "d", "--plot-format", "svg"}, ""},
             Case{{"--plot-dir", "d", "--plot-format", "eps"},
                  "--plot-format takes png, pdf or svg, not 'eps'"},
             Case{{"--plot", "p.png", "--plot-size", "one-column"}, "--plot-size needs --plot-dir"},
             Case{{"--plot-format", "pdf"}, "--plot-format needs --plot-dir"},
             Case{{"--plot-dir", "d", "--font-size", "8"}, "--font-size needs --plot-size"},
             Case{{"--plot-dir", "d", "--plot-size", "85x60", "--font-size", "big"},
                  "--font-size takes a size in points"},
             Case{{"--plot-dir", "d", "--plot-size", "20x20"}, "leaves no room"},
             Case{{"--plot", "p.svg", "--outcome-map"}, ""},
             Case{{"--outcome-map"}, "--outcome-map needs --plot FILE or --plot-dir DIR"},
         }) {
        std::vector<std::string> arguments = {"--seed", "1"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ParsedArguments parsed = ParseBatchArguments(arguments);
        if (c.error.empty()) {
            EXPECT_EQ(parsed.command, BatchCommand::Run) << parsed.error;
        } else {
            EXPECT_EQ(parsed.command, BatchCommand::Error) << c.error;
            EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
        }
    }
}

// A run, and a sweep of three parameters with runs that end in every way: panels, the
// survival curves and a pair of maps for each value of the third parameter.
Plot ChartedRun() {
    Plot plot(PlotContext{300, 5u, "", "", {}});
    Stream(plot, RunWith(1, BatchSettings{}), Wave(300, 5));
    return plot;
}

Plot ChartedSweep() {
    Plot plot(PlotContext{90, 5u, "", "", {}});
    std::int64_t number = 0;
    // 2 fasting × 3 fish × 2 shark values make 12 combinations of three runs each. In combinations
    // whose fish breed is not 5, run 1 stops after 20 + 3 × fish breed cycles, 26 for breed 2 and
    // 47 for breed 9, with its fish gone.
    for (const std::int32_t fasting : {2, 4}) {
        for (const std::int32_t fish : {2, 5, 9}) {
            for (const std::int32_t shark : {3, 8}) {
                BatchSettings s;
                s.fishBreed = fish;
                s.sharkBreed = shark;
                s.fasting = fasting;
                for (int r = 0; r < 3; ++r) {
                    auto counts = Wave(90, static_cast<std::uint32_t>(number));
                    if (r == 1 && fish != 5) {
                        counts.resize(static_cast<std::size_t>(20 + 3 * fish));
                        counts.back() = {0, 12};  // fish extinct
                    }
                    Stream(plot, RunWith(++number, s), counts);
                }
            }
        }
    }
    return plot;
}

// A sweep of the fish's breeding age alone: at 2 one run of three loses its fish, at 5 all
// three end with both species.
Plot ChartedOneParameter(bool oneRowMap = false) {
    PlotContext context{60, 5u, "", "", {}};
    // oneRowMap is the context flag behind --outcome-map: the one-row map of a single parameter's
    // sweep is drawn only when it is set.
    context.oneRowMap = oneRowMap;
    Plot plot(context);
    std::int64_t number = 0;
    for (const std::int32_t fish : {2, 5}) {
        BatchSettings s;
        s.fishBreed = fish;
        for (int r = 0; r < 3; ++r) {
            auto counts = Wave(60, static_cast<std::uint32_t>(number));
            if (fish == 2 && r == 1) {
                counts.resize(30);
                counts.back() = {0, 12};
            }
            Stream(plot, RunWith(++number, s), counts);
        }
    }
    return plot;
}

// The shares are the runs' and their intervals Wilson's at 95 %: 1 of 3 is 0.0615 .. 0.7923,
// 0 of 3 reaches 0.5615; an outcome no run had is left out.
TEST(OutcomeShares, EachValueHasItsShareAndWilsonInterval) {
    const Plot plot = ChartedOneParameter();
    struct Expected {
        RunEnd end;
        std::int32_t value;
        double share, low, high;
    };
    // Entries are ordered by ending and then by value. The intervals mirror each other: 2 of 3
    // spans 1 − 0.7923 .. 1 − 0.0615, and 3 of 3 has its low end at 1 − 0.5615.
    const std::vector<Expected> expected = {
        {RunEnd::RanOut, 2, 2 / 3.0, 0.2076596008, 0.9385080553},
        {RunEnd::RanOut, 5, 1, 0.4385029682, 1},
        {RunEnd::FishExtinct, 2, 1 / 3.0, 0.0614919447, 0.7923403992},
        {RunEnd::FishExtinct, 5, 0, 0, 0.5614970318}};
    const std::vector<OutcomeShare> shares = OutcomeShares(plot);
    ASSERT_EQ(shares.size(), expected.size());
    for (std::size_t k = 0; k < shares.size(); ++k) {
        EXPECT_EQ(shares[k].end, expected[k].end) << k;
        EXPECT_EQ(shares[k].value, expected[k].value) << k;
        EXPECT_NEAR(shares[k].share, expected[k].share, 1e-9) << k;
        EXPECT_NEAR(shares[k].low, expected[k].low, 1e-9) << k;
        EXPECT_NEAR(shares[k].high, expected[k].high, 1e-9) << k;
    }
    // Drawn on the page and alone; a sweep of two parameters has its maps instead.
    std::ostringstream page;
    const DrawnPlot drawn = plot.Draw(page, PlotFormat::Pdf);
    ExpectCleanLayout(drawn, "a sweep of one parameter");
    const auto title =
        std::find(drawn.texts.begin(), drawn.texts.end(),
                  "Outcomes by fish breed: share of runs, with 95 % Wilson intervals");
    EXPECT_NE(title, drawn.texts.end());
    const auto charts = plot.Charts();
    EXPECT_TRUE(std::any_of(charts.begin(), charts.end(),
                            [](const PlotChart& c) { return c.name == "outcome-shares"; }));
    // ChartedSweep varies three parameters, and OutcomeShares gives it an empty list.
    EXPECT_TRUE(OutcomeShares(ChartedSweep()).empty());

    // Its one-row maps only on request (--outcome-map).
    for (const bool asked : {false, true}) {
        std::ostringstream out;
        const DrawnPlot withMap = ChartedOneParameter(asked).Draw(out, PlotFormat::Pdf);
        ExpectCleanLayout(withMap, asked ? "with its map" : "without its map");
        const bool drewMap =
            std::find(withMap.texts.begin(), withMap.texts.end(),
                      "Outcome map: share of runs in which both species lived to the end") !=
            withMap.texts.end();
        EXPECT_EQ(drewMap, asked);
    }
}

// Each chart drawn alone, at its size on the page, shows the numbers the page shows: its
// ticks, cell values, medians and run counts are the page's, each as often.
TEST(PlotCharts, EachChartAloneShowsTheNumbersOfThePage) {
    for (const Plot& plot : {ChartedRun(), ChartedSweep()}) {
        std::ostringstream page;
        const DrawnPlot whole = plot.Draw(page, PlotFormat::Pdf);
        std::map<std::string, int> onPage;
        for (const std::string& text : whole.texts) {
            ++onPage[text];
        }
        std::set<std::string> names;
        for (const PlotChart& chart : plot.Charts()) {
            // Chart names must be unique; --plot-dir uses them as file names.
            EXPECT_TRUE(names.insert(chart.name).second) << chart.name << " twice";
            std::ostringstream out;
            const DrawnPlot alone = plot.DrawChart(chart, out, PlotFormat::Pdf);
            ExpectCleanLayout(alone, chart.name);
            std::map<std::string, int> inChart;
            // Only texts containing a digit are compared. Each must appear on the page at least as
            // often as in the chart drawn alone.
            for (const std::string& text : alone.texts) {
                if (std::any_of(text.begin(), text.end(),
                                [](char c) { return c >= '0' && c <= '9'; })) {
                    ++inChart[text];
                }
            }
            EXPECT_FALSE(inChart.empty()) << chart.name << " shows no numbers";
            for (const auto& [text, count] : inChart) {
                EXPECT_GE(onPage[text], count) << chart.name << ": '" << text << "'";
            }
        }
        if (plot.Single() == nullptr) {
            for (const std::string name :
                 {"populations-fish-breed-2-shark-breed-3-fasting-2", "survival",
                  "outcome-map-fasting-2", "period-map-fasting-4"}) {
                EXPECT_TRUE(names.count(name) == 1) << name;
            }
            // 12 population panels, the survival chart, and an outcome map and a period map for
            // each of the two fasting values.
            EXPECT_EQ(names.size(), 12u + 1 + 4);
        } else {
            EXPECT_EQ(names, (std::set<std::string>{"populations", "phase-plot"}));
        }
    }
}

// The type sizes of a PDF's words as pdftotext -bbox-layout reads them: a line's height is
// its type's ascent and descent; a line whose words stand one above the other runs upwards,
// and its width is that.
std::vector<std::pair<std::string, double>> TypeSizes(const std::string& pdf, double lineHeight) {
    // pdftotext writes its word boxes to standard output. Standard error is merged in, so a
    // failure yields text with no lines in it and the caller's non-empty check fails.
    const std::string command = "pdftotext -bbox-layout '" + pdf + "' - 2>&1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    std::string text;
    char buffer[4096];
    while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        text += buffer;
    }
    if (pipe != nullptr) {
        ::pclose(pipe);
    }
    static const std::regex kLine(
        R"re(<line xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([\s\S]*?)</line>)re");
    static const std::regex kWord(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    std::vector<std::pair<std::string, double>> sizes;
    for (std::sregex_iterator line(text.begin(), text.end(), kLine), end; line != end; ++line) {
        const std::string words = (*line)[5].str();
        std::vector<std::array<double, 4>> boxes;
        std::string joined;
        for (std::sregex_iterator word(words.begin(), words.end(), kWord); word != end; ++word) {
            boxes.push_back({std::stod((*word)[1]), std::stod((*word)[2]), std::stod((*word)[3]),
                             std::stod((*word)[4])});
            if (!joined.empty()) {
                joined += ' ';
            }
            joined += (*word)[5].str();
        }
        // Two words whose boxes lie one wholly above the other, within 0.01, mark a line that runs
        // upwards. Its type size is then measured across its width, not its height.
        const bool upwards = boxes.size() > 1 && (boxes[1][3] <= boxes[0][1] + 0.01 ||
                                                  boxes[1][1] >= boxes[0][3] - 0.01);
        const double across = upwards ? std::stod((*line)[3]) - std::stod((*line)[1])
                                      : std::stod((*line)[4]) - std::stod((*line)[2]);
        sizes.emplace_back(joined, across / lineHeight);
    }
    return sizes;
}

// Charts for paper at a journal's one and two columns: every text at least the type size
// asked for, read back from the PDF; none overlapping another or leaving the page; the
// fonts embedded.
TEST(PlotCharts, OnPaperEveryTextIsAtLeastTheTypeSizeAndNothingOverlaps) {
    std::ostringstream sink;
    PlotCanvas probe(10, 10, PlotFormat::Pdf, sink);
    // The line height is measured at 100 pt and divided by 100 to get the height for one point of
    // type.
    const double lineHeight = probe.LineHeight({100, false}) / 100;  // DejaVu's, per point
    // The process id keeps test processes running at the same time from sharing one file.
    const std::string pdf = (std::filesystem::temp_directory_path() /
                             ("kelvane-chart-" + std::to_string(::getpid()) + ".pdf"))
                                .string();
    // Without pdftotext the layout is still checked for every chart; only reading the sizes back
    // is skipped.
    const bool reader = std::system("pdftotext -v > /dev/null 2>&1") == 0;
    struct Case {
        std::string size;
        double font;
    };
    for (const Case& c : {Case{"one-column", 6}, Case{"one-column", 8}, Case{"two-column", 7},
                          Case{"two-column", 9}}) {
        std::string problem;
        const std::optional<FigureSize> figure = ParseFigureSize(c.size, c.font, problem);
        ASSERT_TRUE(figure) << problem;
        for (const Plot& plot : {ChartedRun(), ChartedSweep(), ChartedOneParameter()}) {
            for (const PlotChart& chart : plot.Charts()) {
                const std::string what =
                    chart.name + " at " + c.size + ", " + std::to_string(c.font) + " pt";
                {
                    std::ofstream out(pdf, std::ios::binary);
                    ExpectCleanLayout(plot.DrawChart(chart, out, PlotFormat::Pdf, figure), what);
                }
                if (!reader) {
                    continue;
                }
                const auto sizes = TypeSizes(pdf, lineHeight);
                EXPECT_FALSE(sizes.empty()) << what << ": no text read back";
                for (const auto& [text, size] : sizes) {
                    EXPECT_GE(size, c.font - 0.02) << what << ": '" << text << "'";
                }
            }
        }
    }
    if (reader) {
        // Every font the PDF uses is in it.
        std::FILE* pipe = ::popen(("pdffonts '" + pdf + "'").c_str(), "r");
        std::string fonts;
        char buffer[512];
        while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
            fonts += buffer;
        }
        if (pipe != nullptr) {
            ::pclose(pipe);
        }
        std::istringstream rows(fonts);
        std::string row;
        int listed = 0;
        while (std::getline(rows, row)) {
            if (row.find("DejaVu") != std::string::npos) {
                ++listed;
                EXPECT_NE(row.find(" yes "), std::string::npos) << "not embedded: " << row;
            }
        }
        EXPECT_GT(listed, 0) << fonts;
    } else {
        GTEST_SKIP() << "poppler-utils (pdftotext, pdffonts) not installed";
    }
    std::filesystem::remove(pdf);
}

class PlotDirTest : public CommandTest {};

// --plot-dir writes each chart into its file, lists each in the data package and keeps the
// whole page of --plot as it is.
TEST_F(PlotDirTest, WritesEachChartAndListsItInTheDataPackage) {
    // Two fish-breed and two shark-breed values give four combinations, hence four population
    // charts beside the outcome map, the period map and the survival chart. The nested folder
    // charts/new does not exist yet and must be made.
    const Outcome o =
        Run({"--seed", "3", "--chronons", "60", "--fish-breed", "3,6", "--shark-breed", "5,9",
             "--quiet", "-o", "DIR/t.csv", "--plot", "DIR/page.pdf", "--plot-dir", "DIR/charts/new",
             "--plot-format", "svg", "--plot-size", "one-column"});
    ASSERT_EQ(o.exit, 0) << o.err;
    std::vector<std::string> charts;
    for (const auto& entry : fs::directory_iterator(dir_ / "charts" / "new")) {
        charts.push_back(entry.path().filename().string());
    }
    std::sort(charts.begin(), charts.end());
    EXPECT_EQ(charts,
              (std::vector<std::string>{
                  "outcome-map.svg", "period-map.svg", "populations-fish-breed-3-shark-breed-5.svg",
                  "populations-fish-breed-3-shark-breed-9.svg",
                  "populations-fish-breed-6-shark-breed-5.svg",
                  "populations-fish-breed-6-shark-breed-9.svg", "survival.svg"}));
    const std::string package = Read("t.csv.datapackage.json");
    for (const std::string& chart : charts) {
        // Each chart is listed by its path relative to the table's folder.
        EXPECT_NE(package.find("\"path\": \"charts/new/" + chart + "\""), std::string::npos)
            << chart;
    }
    // The options are stored as a JSON string, so the quotes around one-column appear escaped.
    EXPECT_NE(package.find("plot-size = \\\"one-column\\\""), std::string::npos) << package;
    EXPECT_TRUE(fs::exists(dir_ / "page.pdf"));
    // The SVG's text is text: <text> elements in DejaVu Sans, no outlined glyphs.
    const testing::XmlCheck survival(Read("charts/new/survival.svg"));
    ASSERT_TRUE(survival.Ok());
    std::size_t texts = 0;
    for (const testing::XmlElement& element : survival.Elements()) {
        EXPECT_NE(element.name, "symbol") << "a glyph drawn as an outline";
        if (element.name == "text") {
            ++texts;
            EXPECT_NE(element.attributes.at("font-family").find("DejaVu Sans"), std::string::npos);
        }
    }
    EXPECT_GT(texts, 5u);

    // A file where the folder should be refuses the command before any run.
    std::ofstream(dir_ / "taken") << "x";
    // --plot-dir naming an existing file must fail with exit code 2 before the run, so u.csv is
    // never written.
    const Outcome refused = Run({"--seed", "3", "--chronons", "60", "--quiet", "-o", "DIR/u.csv",
                                 "--plot-dir", "DIR/taken"});
    EXPECT_EQ(refused.exit, 2);
    EXPECT_NE(refused.err.find("--plot-dir: cannot make the folder"), std::string::npos)
        << refused.err;
    EXPECT_FALSE(fs::exists(dir_ / "u.csv"));
}

}  // namespace
}  // namespace kelvane
