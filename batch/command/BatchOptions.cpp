/*
 * Declares every option of kelvane-batch on a CLI11 parser, parses the command line and an
 * optional config text into a BatchRequest, and refuses any request it cannot run. Each option
 * with a value goes through AddValue, whose callback reads the typed text and either stores it in
 * the request or throws a CLI::ValidationError carrying the user's line. Parse runs the parser and
 * fills in the options the command line left out from the config. It then refuses unknown words,
 * repeated options, options that --from cannot use and cross-option contradictions, in that order,
 * so the first refusal found is the one shown. The same declarations also produce the help text.
 */
#include "BatchOptions.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <set>
#include <tuple>

#include "Compression.h"
#include "ConfigFile.h"
#include "Design.h"
#include "FieldMeasures.h"
#include "Movie.h"
#include "PlotFormat.h"
#include "ReplicateStop.h"
#include "SweepCsv.h"
#include "TableFormat.h"

namespace kelvane {

namespace {

// The upper bound of the chronon and interval options and of a plan's total number of runs.
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

// A command that cannot run: the one line the user sees, naming the flag. Thrown from an
// option's reader, it leaves the parser like any error of the parser itself.
[[noreturn]] void Refuse(std::string line) {
    // CLI::ValidationError is a CLI::ParseError, so Parse's catch turns it into an Error result
    // that carries this line.
    throw CLI::ValidationError(std::move(line));
}

// The whole text must be the number: an optional leading minus and digits only, with no '+',
// spaces or trailing characters. "12a", "" and a value beyond int64 all give nullopt.
std::optional<std::int64_t> ParseWholeNumber(std::string_view text) {
    std::int64_t value = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    const auto [end, ec] = std::from_chars(first, last, value);
    if (text.empty() || ec != std::errc() || end != last) {
        return std::nullopt;
    }
    return value;
}

std::string Accepts(std::int64_t low, std::int64_t high) {
    return "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
}

// The name errors use: the long one ("--output" of "-o,--output").
std::string LongName(const std::string& names) {
    // When there is no comma, rfind gives npos, and npos + 1 wraps to 0, so the whole string is
    // returned: "-o,--output" gives "--output", and "--seed" stays "--seed".
    return names.substr(names.rfind(',') + 1);
}

// A list typed with spaces after its commas ("2, 3, 4", or "[2, 3, 4]") reads as the list
// it is ("2,3,4").
std::string ListText(std::string text) {
    // Brackets are dropped only as a pair. Each match erases the space after the comma and the
    // search resumes at that comma, so a run of spaces goes too: "[2,  3, 4]" becomes "2,3,4".
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
        text = text.substr(1, text.size() - 2);
    }
    for (std::size_t at = text.find(", "); at != std::string::npos; at = text.find(", ", at)) {
        text.erase(at + 1, 1);
    }
    return text;
}

// Every option with a value takes exactly one, and reads it with `read`, which stores it or
// refuses it. The value may be missing for the parser so that `read` can name what is
// expected; an option given twice is refused once the whole command line is read.
CLI::Option* AddValue(CLI::App& app, const std::string& names, const std::string& valueName,
                      const std::string& help, std::function<void(const std::string&)> read) {
    // expected(0, 1) lets the flag stand without a value, so that `read` gets an empty string and
    // can say what is missing. TakeLast keeps the last value, and Parse refuses the repeat
    // afterwards by the option's count.
    return app.add_option_function<std::string>(names, std::move(read), help)
        ->type_name(valueName)
        ->expected(0, 1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

void AddNumber(CLI::App& app, const std::string& names, const char* valueName, std::int64_t low,
               std::int64_t high, const std::string& help,
               std::function<void(std::int64_t)> store) {
    // The help text gains the range, e.g. "; 1..8", and errors use the long name.
    const std::string flag = LongName(names);
    AddValue(app, names, valueName, help + "; " + std::to_string(low) + ".." + std::to_string(high),
             [flag, low, high, store](const std::string& text) {
                 if (text.empty()) {
                     Refuse(flag + " needs a value: " + Accepts(low, high));
                 }
                 const auto number = ParseWholeNumber(text);
                 // A text that is not a whole number and one outside low..high get the same line,
                 // which quotes what was typed.
                 if (!number || *number < low || *number > high) {
                     Refuse(flag + " takes " + Accepts(low, high) + ", not '" + text + "'");
                 }
                 store(*number);
             });
}

// A value, a list or a range of values of a rule, swept over.
void AddValues(CLI::App& app, const std::string& names, const std::string& valueName,
               std::int64_t low, std::int64_t high, const std::string& help,
               std::function<void(std::vector<std::int32_t>)> store) {
    const std::string flag = LongName(names);
    AddValue(app, names, valueName,
             help + "; " + std::to_string(low) + ".." + std::to_string(high) +
                 ", a list a,b,c or a range from:to[:step] (each value once)",
             [flag, low, high, store](const std::string& typed) {
                 const std::string accepts =
                     Accepts(low, high) + " (or a list a,b,c or a range from:to[:step] of them)";
                 if (typed.empty()) {
                     Refuse(flag + " needs a value: " + accepts);
                 }
                 // Spaces after commas and enclosing brackets are removed before the list is read,
                 // while messages quote the text as it was typed.
                 const std::string text = ListText(typed);
                 std::string problem;
                 const auto numbers = ParseValueList(text, low, high, problem);
                 if (!numbers) {
                     Refuse(flag + " takes " + accepts + ", not '" + typed + "': " + problem);
                 }
                 const std::vector<std::int32_t> values(numbers->begin(), numbers->end());
                 // A value given twice, whether as in "2,3,2" or through an overlap as in "1:5,3",
                 // is refused.
                 if (const auto repeated = RepeatedValue(values)) {
                     Refuse(flag + " lists " + std::to_string(*repeated) + " more than once in '" +
                            typed + "'; give each value once (--runs makes replicates)");
                 }
                 store(values);
             });
}

void AddPath(CLI::App& app, const std::string& names, const char* valueName,
             const std::string& help, bool standardOutput, std::string& path) {
    const std::string flag = LongName(names);
    // `path` is captured by reference, so the request must outlive the parser, as it does in
    // Parse. "-" is taken as a name only where standardOutput is set, and only -o sets it.
    AddValue(app, names, valueName, help, [flag, standardOutput, &path](const std::string& text) {
        if (text.empty()) {
            Refuse(flag + " needs a file name");
        }
        if (text == "-" && !standardOutput) {
            Refuse(flag + " needs a file name; only -o writes to standard output");
        }
        path = text;
    });
}

// A method and its number of points, "lhs:200", one of `methods`.
void AddChoice(CLI::App& app, const std::string& flag, const char* valueName,
               const std::string& help, std::vector<std::string> methods, ExploreChoice& choice) {
    // The count is parsed only when the text has exactly one ':', and the method is looked up only
    // after a count was found, so parts[0] is read only then. "lhs:200" gives {"lhs", 200}, while
    // "lhs", "lhs:1" and "grid:50" are refused.
    AddValue(app, flag, valueName, help,
             [flag, valueName, methods, &choice](const std::string& text) {
                 const std::vector<std::string_view> parts = SplitFields(text, ':');
                 const auto count = parts.size() == 2 ? ParseWholeNumber(parts[1]) : std::nullopt;
                 if (!count || *count < 2 || *count > 1000000 ||
                     std::find(methods.begin(), methods.end(), parts[0]) == methods.end()) {
                     Refuse(flag + " takes " + valueName + " with N from 2 to 1000000, not '" +
                            text + "'");
                 }
                 // Reached only with a valid count and method, since Refuse never returns.
                 choice = {std::string(parts[0]), *count};
             });
}

// "a, b, c", for the names an option takes.
std::string NameList(const std::vector<std::string>& names) {
    // {"lhs", "sobol"} gives "lhs, sobol"; an empty list gives an empty text.
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "" : ", ") + name;
    }
    return text;
}

// E.g. " (default 4)", which is appended to a help text.
std::string DefaultText(std::int64_t value) {
    return " (default " + std::to_string(value) + ")";
}

// Every option of kelvane-batch, in the order the help lists them: the one place to add
// one. The parser and the help are both made from these declarations.
void DeclareOptions(CLI::App& app, BatchRequest& r) {
    // The value is read as int64 so that the whole uint32 range fits, then narrowed. Storing it is
    // what later lets --shard and --join see a seed as given.
    AddNumber(app, "--seed", "N", 0, std::numeric_limits<std::uint32_t>::max(),
              "seed of the random generator (default: drawn from the system's entropy source "
              "and printed on standard error); in a sweep the seed of every run is derived "
              "from it",
              [&r](std::int64_t v) { r.seed = static_cast<std::uint32_t>(v); });
    AddNumber(app, "--chronons", "K", 0, kInt32Max,
              "number of cycles of every run" + DefaultText(BatchSettings{}.chronons),
              [&r](std::int64_t v) { r.chronons = v; });
    // Each rule parameter gets its flag from the table. Numeric ones take a value, a list or a
    // range. The others are switches that take nothing, true, false or both, where both gives {0,
    // 1} and so doubles the combinations.
    for (const RuleParameter& p : kRuleParameters) {
        const std::string flag = "--" + std::string(p.flag);
        // The parameter is captured by value, since `p` is only the loop's reference.
        auto store = [&r, parameter = p.parameter](std::vector<std::int32_t> values) {
            r.SetValues(parameter, std::move(values));
        };
        if (p.variation == Variation::Numbers) {
            AddValues(app, flag, std::string(p.valueName), p.low, p.high,
                      std::string(p.help) + DefaultText(p.Default()), store);
            continue;
        }
        AddValue(app, flag, std::string(p.valueName), std::string(p.help),
                 [flag, store](const std::string& text) {
                     // The bare flag means on, as it does for a plain switch.
                     if (text.empty() || text == "true") {
                         store({1});
                     } else if (text == "both") {
                         store({0, 1});
                     } else if (text == "false") {
                         store({0});
                     } else {
                         Refuse(flag + " takes no value or 'both', not '" + text + "'");
                     }
                 });
    }
    app.add_flag("--no-stop", r.noStop, "do not stop when the fish die out or fill the field");
    // At least one replicate. kMaxRuns bounds this option alone, while the total-runs check in
    // Contradiction bounds its product with the combinations.
    AddNumber(app, "--runs", "R", 1, kMaxRuns,
              "replicates of every combination, each with its own seed (default 1)",
              [&r](std::int64_t v) { r.runs = v; });
    AddValue(app, "--runs-until", "WIDTH",
             "replicates until the answer is sure, --runs R the most a combination takes: its "
             "runs are numbered and seeded as if every combination took R, are taken in "
             "batches of " +
                 std::to_string(kUntilBatch) +
                 " in run order, and after the first batch at whose end the 95 % interval of "
                 "--until-outcome is narrower than WIDTH the rest are skipped, never run; so the "
                 "runs taken are the same for any --threads, across --resume, and in --shard, "
                 "whose shards then hold whole combinations; --stats' runs column tells how many "
                 "each combination took",
             [&r](const std::string& text) {
                 // The whole text must be a decimal number. !(width > 0) also refuses NaN, and
                 // isfinite refuses inf: "0.1" passes, while "0", "-1", "nan" and "inf" do not.
                 double width = 0;
                 const auto [end, error] =
                     std::from_chars(text.data(), text.data() + text.size(), width);
                 if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
                     !(width > 0) || !std::isfinite(width)) {
                     Refuse(
                         "--runs-until takes the interval's width, a number above 0 (0.1: "
                         "a share known to within 10 points), not '" +
                         text + "'");
                 }
                 r.runsUntil = width;
             });
    AddValue(app, "--until-outcome", "NAME",
             "the outcome --runs-until waits for, a column of --stats with an interval: " +
                 NameList(explore::StopOutcomes()) +
                 " (default fish_extinct: the share of runs "
                 "whose fish died out, Wilson's interval; a mean's is Student's)",
             [&r](const std::string& text) {
                 // Only the name is checked here; whether --runs-until was given too is left to
                 // Contradiction.
                 const std::vector<std::string> outcomes = explore::StopOutcomes();
                 if (std::find(outcomes.begin(), outcomes.end(), text) == outcomes.end()) {
                     Refuse("--until-outcome takes one of " + NameList(outcomes) + ", not '" +
                            text + "'");
                 }
                 r.untilOutcome = text;
             });
    AddPath(app, "--design", "FILE",
            "run the combinations of FILE instead of every combination of the values: a CSV "
            "with a header of parameter columns as the tables name them (fish_percent, ..., "
            "variant2; a parameter without one takes its option's single value) and an "
            "optional runs column (replicates of that row, else --runs), one combination per "
            "row, each once",
            false, r.designPath);
    AddChoice(app, "--sample", "lhs:N|sobol:N",
              "run N combinations spread over the values given (e.g. --fish-breed 2:30 "
              "--fasting 1:10) instead of all of them: a Latin hypercube drawn from the sweep's "
              "seed, or the first N points of the Sobol sequence. A point's coordinate u in "
              "[0,1) takes the value at place floor(u x count) of a parameter's values, so each "
              "value of a range is equally likely; points on one combination run it once",
              {"lhs", "sobol"}, r.sample);
    AddChoice(app, "--sensitivity", "sobol:N|morris:N",
              "which parameters given as ranges decide the outcomes of the statistics table: "
              "sobol runs Saltelli's N (d + 2) points for first-order and total Sobol indices "
              "with 95 % bootstrap intervals, morris N trajectories of d + 1 points (4 levels) "
              "for the elementary effects' mu, mu* and sigma; values taken as by --sample; with "
              "--plot FILE drawn as a bar chart; "
              "needs --indices",
              {"sobol", "morris"}, r.sensitivity);
    AddPath(app, "--indices", "FILE",
            "write the --sensitivity indices, one row per outcome and parameter: "
            "outcome,parameter,S1,S1_low,S1_high,ST,ST_low,ST_high (sobol) or "
            "outcome,parameter,mu,mu_star,sigma (morris)",
            false, r.indicesPath);
    AddPath(app, "--write-design", "FILE",
            "write the combinations that --design, --sample or --sensitivity run as a design "
            "file (--design FILE runs them again)",
            false, r.designOutPath);
    // The only path option that passes true for standardOutput, so "-o -" reaches the request as
    // "-".
    AddPath(app, "-o,--output", "FILE",
            "write the CSV to FILE instead of standard output ('-': standard output), and "
            "beside it its data package (FILE.datapackage.json), which lists the "
            "outputs and records the options that make them again",
            true, r.outputPath);
    AddPath(app, "--summary", "FILE",
            "write one row per run: parameters, seed, how it ended, population statistics", false,
            r.summaryPath);
    AddPath(app, "--plot", "FILE",
            "draw the populations; the extension chooses the format: .png, .pdf or .svg. One "
            "run: over time and as a phase plot; a sweep: a panel per combination and, when "
            "two or more parameters vary, maps of how often both species lived to the end",
            false, r.plotPath);
    AddPath(app, "--plot-dir", "DIR",
            "draw each chart of the plot into a file of its own in DIR (made when missing), "
            "named for what it shows: a run's populations.png and phase-plot.png; a sweep's "
            "populations-<combination>.png for each panel, survival.png, outcome-shares.png "
            "(one parameter varied), and "
            "outcome-map[-<group>].png and period-map[-<group>].png for each map; each is "
            "listed in the data package",
            false, r.plotDir);
    // Stored as typed; Contradiction checks the format and the size, the latter through
    // ParseFigureSize.
    AddValue(app, "--plot-format", "png|pdf|svg",
             "the format of --plot-dir's charts (default png); PDF and SVG keep their text as "
             "text, the PDF's fonts embedded",
             [&r](const std::string& text) { r.plotFormat = text; });
    AddValue(app, "--plot-size", "WxH|one-column|two-column",
             "draw --plot-dir's charts for a paper: WIDTHxHEIGHT in millimetres, or "
             "one-column (85x64) or two-column (174x100); every text is at least --font-size, "
             "the ticks, legends and map labels fitted to the room (default: each chart at "
             "its size on the page, for the screen)",
             [&r](const std::string& text) { r.plotSize = text; });
    AddValue(app, "--font-size", "PT",
             "the smallest type of --plot-size's charts in points (default 7; 4..36), the "
             "rest of their type in proportion",
             [&r](const std::string& text) {
                 // Any decimal number is kept here. Its range is left to ParseFigureSize in
                 // Contradiction, which also requires --plot-size.
                 double points = 0;
                 const char* end = text.data() + text.size();
                 const auto [stop, error] = std::from_chars(text.data(), end, points);
                 if (text.empty() || error != std::errc() || stop != end) {
                     Refuse("--font-size takes a size in points, e.g. 7, not '" + text + "'");
                 }
                 r.fontSize = points;
             });
    app.add_flag("--outcome-map", r.outcomeMap,
                 "a sweep of one parameter draws its outcome shares as lines with Wilson "
                 "intervals; with --outcome-map also its outcome and period maps of one row, "
                 "as a sweep of more than 100 combinations always does (--plot, --plot-dir)");
    AddPath(app, "--stats", "FILE",
            "write the statistics of the replicates, one row per combination: outcome "
            "probabilities with Wilson intervals, settled means with t intervals, the fish's "
            "median survival, the period, amplitude and lag of the cycles",
            false, r.statsPath);
    AddPath(app, "--from", "TABLE",
            "run nothing: draw --plot or write --stats from a table written before (one run's "
            "three columns, a sweep's long table or joined shards); --summary then names the "
            "summary to read with it, and --measures the runs' measures table, which "
            "--measures-plot draws and --stats adds",
            false, r.fromPath);
    app.add_flag("--long", r.longTable,
                 "write the long table (run, seed and parameters on every row) also for a "
                 "single run, so that every plan gives one layout");
    AddNumber(app, "--every", "K", 1, kInt32Max,
              "the table keeps chronon 1, every K-th chronon after it and each run's last "
              "(default 1: every chronon); the summary and the plot still see every chronon. "
              "With --join: the K the parts were written with (--from refuses a thinned table: "
              "its plot and statistics need every chronon)",
              [&r](std::int64_t v) { r.every = v; });
    AddPath(app, "--snapshots", "FILE.h5",
            "write the field of every run to FILE (HDF5, a group per run): the kind of each "
            "cell, ages, fasting counters and the generator's state at chronon 1, every "
            "--snapshot-every K-th chronon after it and the run's last chronon",
            false, r.snapshotPath);
    AddNumber(app, "--snapshot-every", "K", 1, kInt32Max,
              "chronons between two snapshots (default 1)",
              [&r](std::int64_t v) { r.snapshotEvery = v; });
    AddPath(app, "--movie", "FILE",
            "draw the field of a single run (a sweep is refused) as the window does, with the "
            "chronon and the counts, into FILE: .gif, or .webm for long runs",
            false, r.moviePath);
    AddNumber(app, "--movie-every", "K", 1, kInt32Max,
              "chronons between two frames of the movie (default 1)",
              [&r](std::int64_t v) { r.movieEvery = v; });
    AddPath(app, "--measures", "FILE",
            "write the spatial measures of every run's field to FILE, one row per run and "
            "measured chronon (chronon 1, every --measure-every K-th after it and the run's "
            "last) with the run's columns as the long table has them; --stats adds their "
            "settled means. With --from: the measures table to read; with --join: the joined "
            "measures (give --measure and --measure-every as the shards had them)",
            false, r.measuresPath);
    AddValue(app, "--measure", "LIST",
             "the measures --measures computes, a comma-separated list of patches (groups of "
             "fish and of sharks), pairs (pair correlation g(r), r = 1..36 in square shells) "
             "and interface (fish-shark neighbour pairs per shark), or all (the default)",
             [&r](const std::string& text) { r.measureList = text; });
    AddNumber(app, "--measure-every", "K", 1, kInt32Max,
              "chronons between two measured chronons (default 1)",
              [&r](std::int64_t v) { r.measureEvery = v; });
    AddPath(app, "--measures-plot", "FILE",
            "draw the patch-size distributions and g(r) of every combination over the settled "
            "stretch, with 95 % bands across its runs, into FILE (.png, .pdf or .svg; needs "
            "--measures with patches and pairs)",
            false, r.measuresPlotPath);
    // 0 stands for every core the process may use rather than none.
    AddNumber(app, "--threads", "N", 0, kMaxThreads,
              "runs in parallel (default and 0: every core this process may use)",
              [&r](std::int64_t v) { r.threads = static_cast<unsigned>(v); });
    AddValue(app, "--shard", "i/n",
             "run only every n-th run from run i on (runs i, i+n, i+2n, ...), with the numbers "
             "and seeds they have in the whole sweep (needs --seed)",
             [&r](const std::string& text) {
                 const std::string accepts = "i/n with 1 <= i <= n, e.g. 2/8";
                 if (text.empty()) {
                     Refuse("--shard needs a value: " + accepts);
                 }
                 // "2/8" gives index 2 of 8, while "0/8", "9/8", "2" and "2/8/1" are refused.
                 // "1/1" is accepted, and the later checks, which test count > 1, treat it as no
                 // sharding.
                 const std::vector<std::string_view> parts = SplitFields(text, '/');
                 const auto index = parts.size() == 2 ? ParseWholeNumber(parts[0]) : std::nullopt;
                 const auto count = parts.size() == 2 ? ParseWholeNumber(parts[1]) : std::nullopt;
                 if (!index || !count || *count < 1 || *count > kInt32Max || *index < 1 ||
                     *index > *count) {
                     Refuse("--shard takes " + accepts + ", not '" + text + "'");
                 }
                 r.shard = ShardChoice{*index, *count};
             });
    app.add_flag("--resume", r.resume,
                 "continue an interrupted sweep with the runs kept beside -o FILE; the command "
                 "must ask for the same plan");
    app.add_flag("--dry-run", r.dryRun,
                 "print the plan (combinations, runs, most cycles, files) and write nothing");
    app.add_flag("-q,--quiet", r.quiet, "no progress line on a terminal (errors are still shown)");
    AddNumber(app, "--progress", "N", 1, 86400,
              "where standard error is not a terminal (a cluster job's log), a plain progress "
              "line every N seconds and one at the end",
              [&r](std::int64_t v) { r.progressSeconds = v; });
    // Several parts follow the flag, as a shell's pattern gives them; a second --join adds
    // more.
    app.add_option("--join", r.joinParts,
                   "check the parts that the shards of the sweep these options describe wrote "
                   "(tables and summaries) and join them in run order into -o and --summary, "
                   "as one machine would have written them; refused naming the first missing, "
                   "repeated or foreign run")
        ->type_name("PART...")
        ->expected(1, -1);
    AddPath(app, "--config", "FILE",
            "read options from FILE (INI or TOML: one 'name = value' per line, names without "
            "dashes; '#' and ';' comments and [sections] allowed); options on the command line "
            "win",
            false, r.configPath);
    // Both flags make the parser throw CallForVersion or CallForHelp, which Parse turns into the
    // Version and Help commands.
    app.set_version_flag("--version", "kelvane-batch " KELVANE_VERSION, "show the version");
    app.set_help_flag("-h,--help", "show this help");
}

// The command's own checks once every option is read.
std::optional<std::string> Contradiction(const BatchRequest& r) {
    // The checks run in a fixed order, and the first that applies is the message shown, so an
    // earlier check hides later ones.
    if (!r.plotPath.empty() && !PlotFormatOf(r.plotPath)) {
        return "--plot takes a file ending in .png, .pdf or .svg, not '" + r.plotPath + "'";
    }
    if (!r.plotFormat.empty() && r.plotFormat != "png" && r.plotFormat != "pdf" &&
        r.plotFormat != "svg") {
        return "--plot-format takes png, pdf or svg, not '" + r.plotFormat + "'";
    }
    for (const auto& [flag, given] : {std::pair{"--plot-format", !r.plotFormat.empty()},
                                      std::pair{"--plot-size", !r.plotSize.empty()},
                                      std::pair{"--font-size", r.fontSize.has_value()}}) {
        if (given && r.plotDir.empty()) {
            return std::string(flag) +
                   " needs --plot-dir DIR: it is for the charts written one to a file "
                   "(--plot draws the whole page for the screen)";
        }
    }
    if (r.outcomeMap && r.plotPath.empty() && r.plotDir.empty()) {
        return "--outcome-map needs --plot FILE or --plot-dir DIR to draw the map into";
    }
    if (r.fontSize && r.plotSize.empty()) {
        return "--font-size needs --plot-size: without one each chart keeps its size and type "
               "from the page";
    }
    // Without --font-size the size is checked against the default type size.
    if (std::string problem;
        !r.plotSize.empty() &&
        !ParseFigureSize(r.plotSize, r.fontSize.value_or(FigureSize::kDefaultFontSize), problem)) {
        return problem;
    }
    if (!r.plotDir.empty() && !r.sensitivity.method.empty()) {
        return "--plot-dir draws the charts of runs; a --sensitivity study's one chart is --plot "
               "FILE";
    }
    // Each table output's name must pass CompressionForName, whose refusal is quoted together with
    // the flag and the path.
    for (const auto& [flag, path] :
         {std::pair{"-o", r.outputPath}, std::pair{"--summary", r.summaryPath},
          std::pair{"--stats", r.statsPath}, std::pair{"--measures", r.measuresPath}}) {
        std::string refusal;
        if (!CompressionForName(path, refusal)) {
            return std::string(flag) + ": '" + path + "': " + refusal;
        }
    }
    // A value above 0 means the option was given, since AddNumber refuses anything below 1.
    for (const auto& [flag, every, output, outputFlag] :
         {std::tuple{"--snapshot-every", r.snapshotEvery, r.snapshotPath, "--snapshots FILE.h5"},
          std::tuple{"--movie-every", r.movieEvery, r.moviePath, "--movie FILE"}}) {
        if (every > 0 && output.empty()) {
            return std::string(flag) + " needs " + outputFlag;
        }
    }
    for (const auto& [flag, given] : {std::pair{"--measure", !r.measureList.empty()},
                                      std::pair{"--measure-every", r.measureEvery > 0}}) {
        if (given && r.measuresPath.empty()) {
            return std::string(flag) + " needs --measures FILE";
        }
    }
    // Checked before --measures-plot below reads the same list.
    if (std::string problem; !r.measureList.empty() && !ParseMeasureList(r.measureList, problem)) {
        return "--measure: " + problem;
    }
    if (!r.measuresPlotPath.empty()) {
        std::string problem;
        // An empty --measure means all three measures. Otherwise the list already parsed in the
        // check above, so `measured` holds a value here.
        const auto measured = r.measureList.empty() ? MeasureSelection{true, true, true}
                                                    : ParseMeasureList(r.measureList, problem);
        if (r.measuresPath.empty() || !measured->patches || !measured->pairs) {
            return "--measures-plot needs --measures FILE with the patches and pairs measures";
        }
        if (!PlotFormatOf(r.measuresPlotPath)) {
            return "--measures-plot takes a file ending in .png, .pdf or .svg, not '" +
                   r.measuresPlotPath + "'";
        }
    }
    if (!r.snapshotPath.empty() && !r.snapshotPath.ends_with(".h5") &&
        !r.snapshotPath.ends_with(".hdf5")) {
        return "--snapshots takes a file ending in .h5 or .hdf5, not '" + r.snapshotPath + "'";
    }
    if (std::string refusal; !r.moviePath.empty() && !MovieFormatForName(r.moviePath, refusal)) {
        return "--movie: " + refusal;
    }
    // --from runs nothing, so it must be asked to produce something.
    if (!r.fromPath.empty() && r.plotPath.empty() && r.plotDir.empty() && r.statsPath.empty() &&
        r.measuresPlotPath.empty()) {
        return "--from needs --plot FILE (.png, .pdf or .svg) or --plot-dir DIR to draw into, "
               "--stats FILE or --measures-plot FILE";
    }
    if (!r.fromPath.empty() && !r.measuresPath.empty() && r.measuresPlotPath.empty() &&
        r.statsPath.empty()) {
        // With --from, --measures names a table to read: the runs are not run again.
        return "--measures with --from names the measures table to read: give --measures-plot "
               "FILE or --stats FILE to make of it";
    }
    // A count of 1, as from "1/1", needs no seed.
    if (r.shard.count > 1 && !r.seed) {
        return "--shard needs --seed, so that every shard derives the same run seeds";
    }
    if (r.runsUntil > 0 && r.runs < 2) {
        return "--runs-until needs --runs R, the most replicates a combination takes (2 or more)";
    }
    if (r.runsUntil > 0 && (!r.measuresPath.empty() || !r.snapshotPath.empty())) {
        // Their files are made for every run of the plan, and a skipped run has none.
        return "--runs-until skips runs, which --measures and --snapshots cannot yet leave out: "
               "run those on the combinations' runs without --runs-until";
    }
    // Comparing with the default is how the request tells whether --until-outcome was given.
    if (r.untilOutcome != SweepRequest{}.untilOutcome && !(r.runsUntil > 0)) {
        return "--until-outcome needs --runs-until WIDTH";
    }
    // Counts how many of the three ways of choosing combinations were given; more than one is
    // refused.
    const int designs = (r.designPath.empty() ? 0 : 1) + (r.sample.method.empty() ? 0 : 1) +
                        (r.sensitivity.method.empty() ? 0 : 1);
    if (designs > 1) {
        return "--design, --sample and --sensitivity each choose the combinations: give one";
    }
    // --sensitivity and --indices come together or not at all.
    if (r.sensitivity.method.empty() != r.indicesPath.empty()) {
        return r.indicesPath.empty() ? "--sensitivity needs --indices FILE to write them to"
                                     : "--indices needs --sensitivity sobol:N or morris:N";
    }
    if (!r.indicesPath.empty() && r.shard.count > 1) {
        // A shard holds only some of the study's points: its indices would be of nothing.
        return "--indices needs the whole study: run it without --shard";
    }
    if (!r.designOutPath.empty() && designs == 0) {
        return "--write-design needs --design, --sample or --sensitivity";
    }
    // Run numbers are written as 32-bit integers and every run has its own seed. A design's
    // rows are counted when it is read.
    long double total = static_cast<long double>(r.runs);
    // long double keeps the product from overflowing. A full grid multiplies --runs by each
    // parameter's number of values, so 10 runs with 100 fish and 100 shark values give 100000. A
    // sample multiplies by N, sobol by N (d + 2) and morris by N (d + 1), with d the number of
    // varied parameters: sobol:1000 over 3 parameters with one run gives 5000.
    for (const Parameter p : kParameters) {
        total *= designs == 0 ? static_cast<long double>(r.Values(p).size()) : 1.0L;
    }
    const long double dimensions = static_cast<long double>(explore::VariedParameters(r).size());
    total *= !r.sample.method.empty() ? static_cast<long double>(r.sample.count)
             : r.sensitivity.method == "sobol"
                 ? static_cast<long double>(r.sensitivity.count) * (dimensions + 2)
             : r.sensitivity.method == "morris"
                 ? static_cast<long double>(r.sensitivity.count) * (dimensions + 1)
                 : 1.0L;
    if (total > static_cast<long double>(kInt32Max)) {
        return "--runs: the sweep would have more than " + std::to_string(kInt32Max) + " runs";
    }
    if (!r.moviePath.empty() && total > 1) {
        return "--movie draws a single run, and these options make " +
               std::to_string(static_cast<std::int64_t>(total)) +
               " runs: give the seed and the parameters of the run to draw";
    }
    if (!r.joinParts.empty()) {
        // The parts are checked against the plan the options describe: all of it.
        if (!r.seed) {
            return "--join needs the sweep's --seed, so that the parts' run seeds can be checked";
        }
        if (r.shard.count > 1) {
            return "--join joins the whole sweep: give its options without --shard";
        }
        // Every option that would run, draw or resume something is refused beside --join.
        for (const auto& [given, flag] :
             {std::pair{!r.plotPath.empty(), "--plot"}, std::pair{!r.plotDir.empty(), "--plot-dir"},
              std::pair{!r.statsPath.empty(), "--stats"}, std::pair{r.resume, "--resume"},
              std::pair{r.dryRun, "--dry-run"}, std::pair{!r.snapshotPath.empty(), "--snapshots"},
              std::pair{!r.moviePath.empty(), "--movie"},
              std::pair{!r.measuresPlotPath.empty(), "--measures-plot"}}) {
            if (given) {
                return std::string(flag) + " does not go with --join, which only joins parts";
            }
        }
    }
    return std::nullopt;
}

// A config text already read (a data package's), and the name messages give it.
struct ConfigText {
    std::string text;
    std::string where;
};

// The options of the --config file (or of `given`) that the command line does not give,
// each read by its option as if typed; a refusal names the file and the line (ConfigFile).
void ReadConfig(CLI::App& app, const std::string& path, const std::optional<ConfigText>& given) {
    // Every long name except config, help and version may appear in the file, so a file cannot
    // name another config file, ask for help or print the version.
    std::vector<std::string> known;
    for (const CLI::Option* option : app.get_options()) {
        const std::string name = option->get_lnames().front();
        if (name != "config" && name != "help" && name != "version") {
            known.push_back(name);
        }
    }
    // Given text, as from ParseConfigText, is parsed under its own name; otherwise the file at
    // `path` is read.
    const ConfigFile file =
        given ? ConfigFile::Parse(given->text, given->where, known) : ConfigFile::Read(path, known);
    for (const ConfigEntry& entry : file.Entries()) {
        CLI::Option* option = app.get_option("--" + entry.name);
        // An option that the command line already gave is skipped, which is how the command line
        // wins.
        if (option->count() > 0) {
            continue;
        }
        try {
            // add_result followed by run_callback makes the option counted as given once, so
            // Parse's check for repeated options sees it a single time.
            option->add_result(entry.value);
            option->run_callback();
        } catch (const CLI::ConversionError&) {  // a switch's value (the others say theirs)
            throw ConfigFileError(file.Where(entry) + ": --" + entry.name +
                                  " takes true or false, not '" + entry.value + "'");
        } catch (const CLI::Error& error) {
            throw ConfigFileError(file.Where(entry) + ": " + error.what());
        }
    }
}

}  // namespace

// Each comma-separated item is a value, from:to or from:to:step, and the items' values are
// appended in the order given: "1,3:5" gives 1, 3, 4, 5, and "1:10:4" gives 1, 5, 9. On failure it
// returns nullopt and sets `problem`.
std::optional<std::vector<std::int64_t>> ParseValueList(const std::string& text, std::int64_t low,
                                                        std::int64_t high, std::string& problem) {
    // A sweep beyond this many values of one parameter is a typing error, not a plan.
    constexpr std::int64_t kMaxValues = 1000000;
    std::vector<std::int64_t> values;
    for (const std::string_view item : SplitFields(text, ',')) {
        const std::vector<std::string_view> bounds = SplitFields(item, ':');
        if (bounds.size() > 3) {
            problem = "a range is from:to or from:to:step";
            return std::nullopt;
        }
        std::vector<std::int64_t> numbers;
        for (const std::string_view bound : bounds) {
            const auto number = ParseWholeNumber(bound);
            if (!number) {
                problem = bound.empty() ? std::string("a value is missing")
                                        : std::string(bound).append(" is not a whole number");
                return std::nullopt;
            }
            numbers.push_back(*number);
        }
        // A single value is read as the range v:v with step 1, so "5" gives just 5.
        const std::int64_t from = numbers[0];
        const std::int64_t to = numbers.size() > 1 ? numbers[1] : from;
        const std::int64_t step = numbers.size() > 2 ? numbers[2] : 1;
        // The expanding loop below advances only with a step of at least 1.
        if (step <= 0) {
            problem = "the step of a range must be at least 1";
            return std::nullopt;
        }
        // "30:2" is refused rather than read backwards.
        if (from > to) {
            problem = std::string("the range ").append(item).append(" is empty");
            return std::nullopt;
        }
        // Only the range's ends are checked against low..high; every value between them then lies
        // inside too.
        if (from < low || to > high) {
            problem = "out of range";
            return std::nullopt;
        }
        // The count is checked before anything is expanded: (to - from) / step + 1 new values join
        // those already collected, so "1:2000000" is refused at once.
        if ((to - from) / step + 1 + static_cast<std::int64_t>(values.size()) > kMaxValues) {
            problem = "more than " + std::to_string(kMaxValues) + " values";
            return std::nullopt;
        }
        // from <= to here; the next value is taken only when it does not pass the end, so a
        // step near the type's limit cannot overflow.
        for (std::int64_t v = from;; v += step) {
            values.push_back(v);
            // For "1:10:4": 1 is pushed; 10 - 1 = 9 is at least 4, so 5 follows; 10 - 5 = 5 is at
            // least 4, so 9 follows; 10 - 9 = 1 is below 4, so the loop stops.
            if (to - v < step) {
                break;
            }
        }
    }
    return values;
}

namespace {

ParsedArguments Parse(const std::vector<std::string>& arguments,
                      const std::optional<ConfigText>& config) {
    ParsedArguments parsed;
    // Marks the result as an Error carrying the message and returns a copy, so each refusal below
    // is a single return.
    auto fail = [&parsed](std::string message) {
        parsed.command = BatchCommand::Error;
        parsed.error = std::move(message);
        return parsed;
    };
    CLI::App app;
    DeclareOptions(app, parsed.request);
    // Unknown words are collected rather than thrown so that the line can name them.
    app.allow_extras();
    // CLI11's vector overload of parse takes the arguments in reverse order, last first.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    try {
        app.parse(reversed);
        // The config is read after the command line, so that option counts show which options were
        // typed. ParseConfigText passes config text with no arguments.
        if (config || !parsed.request.configPath.empty()) {
            ReadConfig(app, parsed.request.configPath, config);
        }
    } catch (const CLI::CallForHelp&) {
        parsed.command = BatchCommand::Help;
        return parsed;
    } catch (const CLI::CallForVersion&) {
        parsed.command = BatchCommand::Version;
        return parsed;
    } catch (const ConfigFileError& error) {
        // A config error gets the --config prefix. The parser's own errors, including refusals
        // thrown by the options' readers, keep their text.
        return fail("--config: " + std::string(error.what()));
    } catch (const CLI::ParseError& error) {
        return fail(error.what());
    }
    // allow_extras leaves unknown words in remaining(), and the first of them is named.
    if (!app.remaining().empty()) {
        return fail("unknown option '" + app.remaining().front() + "' (see --help)");
    }
    for (const CLI::Option* option : app.get_options()) {
        // A repeated --join adds more parts, so it is the only option that may be given more than
        // once.
        if (option->count() > 1 && option->get_name() != "--join") {
            return fail(option->get_name() + " is given " + std::to_string(option->count()) +
                        " times; give it once");
        }
    }
    if (!parsed.request.fromPath.empty()) {
        // Drawing from a table runs nothing: the options of a run would be ignored.
        for (const CLI::Option* option : app.get_options()) {
            const std::string name = option->get_name();
            // The --plot- prefix admits --plot-dir, --plot-format and --plot-size. Any other
            // option that was given, including one filled in from the config, is refused.
            if (option->count() > 0 && name != "--from" && name != "--plot" && name != "--stats" &&
                name != "--summary" && name != "--quiet" && name != "--config" &&
                name != "--every" && name != "--measures" && name != "--measures-plot" &&
                !name.starts_with("--plot-") && name != "--font-size" && name != "--outcome-map") {
                return fail(name +
                            " does not go with --from, which draws a table and runs "
                            "nothing");
            }
        }
    }
    // The cross-option checks come last, so the messages above take precedence over them.
    if (const auto problem = Contradiction(parsed.request)) {
        return fail(*problem);
    }
    return parsed;
}

}  // namespace

ParsedArguments ParseBatchArguments(const std::vector<std::string>& arguments) {
    return Parse(arguments, std::nullopt);
}

// Parses no command line at all: every option comes from `text`, e.g. a data package's recorded
// options, and `where` names it in messages.
ParsedArguments ParseConfigText(const std::string& text, const std::string& where) {
    return Parse({}, ConfigText{text, where});
}

// Lists the file outputs in a fixed order and skips those not asked for. --plot-dir names a
// directory and is not among them.
std::vector<NamedOutput> RequestedOutputs(const BatchRequest& request) {
    std::vector<NamedOutput> outputs;
    for (NamedOutput output :
         {NamedOutput{"-o", request.outputPath}, NamedOutput{"--summary", request.summaryPath},
          NamedOutput{"--plot", request.plotPath}, NamedOutput{"--stats", request.statsPath},
          NamedOutput{"--snapshots", request.snapshotPath},
          NamedOutput{"--movie", request.moviePath},
          NamedOutput{"--measures", request.measuresPath},
          NamedOutput{"--measures-plot", request.measuresPlotPath},
          NamedOutput{"--indices", request.indicesPath},
          NamedOutput{"--write-design", request.designOutPath}}) {
        if (!output.path.empty()) {
            outputs.push_back(std::move(output));
        }
    }
    return outputs;
}

// The problem text is dropped here; in a request that passed Contradiction, the size has already
// parsed once.
std::optional<FigureSize> FigureOf(const BatchRequest& request) {
    std::string problem;
    return request.plotSize.empty()
               ? std::nullopt
               : ParseFigureSize(request.plotSize,
                                 request.fontSize.value_or(FigureSize::kDefaultFontSize), problem);
}

void PrintBatchHelp(std::ostream& out) {
    out << "Usage: kelvane-batch [options]\n"
           "Runs the ocean without a window. One run prints chronon,fish,sharks as CSV, one\n"
           "row per cycle, as the window's labels would show them. A list or a range for a\n"
           "parameter, --runs or --variant2 both make a sweep: every combination times every\n"
           "replicate is one run, and the CSV gets one row per run and cycle:\n"
        << SweepCsv::LongHeader() << "\nOptions:\n";
    static constexpr std::size_t kHeadWidth = 22;
    static constexpr std::size_t kLineWidth = 79;
    // Writes one entry: its head, then its text wrapped at word boundaries.
    auto entry = [&out](std::string head, const std::string& text) {
        // A head is padded to 22 columns, or given a single space when it is longer. Words are
        // added while the line stays within 79 characters; otherwise the line is written and the
        // next starts with 22 spaces. A word is always placed on a fresh line, even when it alone
        // is too wide.
        head.resize(std::max(head.size() + 1, kHeadWidth), ' ');
        std::string line = head;
        std::size_t start = 0;
        bool first = true;
        while (start < text.size()) {
            std::size_t end = text.find(' ', start);
            end = end == std::string::npos ? text.size() : end;
            const std::string word = text.substr(start, end - start);
            if (!first && line.size() + 1 + word.size() > kLineWidth) {
                out << line << '\n';
                line = std::string(kHeadWidth, ' ');
                first = true;
            }
            line += (first ? "" : " ") + word;
            first = false;
            start = end + 1;
        }
        out << line << '\n';
    };
    // A throwaway parser and request give the options in declaration order together with their
    // help texts.
    CLI::App app;
    BatchRequest request;
    DeclareOptions(app, request);
    for (const CLI::Option* option : app.get_options()) {
        std::string head = "  ";
        // Short names come first, as in "  -o, --output FILE".
        for (const std::string& name : option->get_snames()) {
            head += "-" + name + ", ";
        }
        head += "--" + option->get_lnames().front();
        if (!option->get_type_name().empty()) {
            head += " " + option->get_type_name();
        }
        entry(head, option->get_description());
    }
    out << "\nExit codes:\n";
    entry("  0", "every run finished and every file is written (also --dry-run, --help)");
    entry("  1",
          "a run or a write failed during the work (a full disk, a closed pipe); the message names "
          "the file and the "
          "cause, and the runs finished so far are kept for --resume");
    entry("  2",
          "the command was refused before any run (a bad option, outputs that name one "
          "file, an output that cannot be written); nothing was written or removed");
}

}  // namespace kelvane
