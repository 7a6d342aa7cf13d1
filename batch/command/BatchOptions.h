#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "FigureSize.h"
#include "OutputFiles.h"
#include "SweepRequest.h"

namespace kelvane {

// A method and its number of points, as --sample and --sensitivity take them ("lhs:200").
struct ExploreChoice {
    std::string method;  // empty: not asked for
    std::int64_t count = 0;
};

// Everything the command line (and a --config file) asks for: the sweep, and what the
// command does with it.
struct BatchRequest : SweepRequest {
    std::optional<std::uint32_t> seed;  // none: drawn from the system's entropy source
    std::optional<unsigned> threads;    // none or 0: every core this process may use
    std::string outputPath = "-";       // "-": standard output
    std::string summaryPath;            // empty: no summary
    std::string plotPath;               // empty: no plot; .png, .pdf or .svg
    std::string plotDir;                // empty: no charts one to a file
    std::string plotFormat;             // the charts' format: empty (png), png, pdf or svg
    std::string plotSize;               // the charts' size: empty (as on the page), WxH, a name
    std::optional<double> fontSize;     // the charts' smallest type in points (with plotSize)
    bool outcomeMap = false;            // a sweep of one parameter gets its map too
    std::string statsPath;              // empty: no statistics of the replicates
    std::string fromPath;               // a table to plot instead of running anything
    bool longTable = false;             // the long table (with run and seed) even for a single run
    bool quiet = false;
    std::int64_t progressSeconds = 0;    // 0: no progress lines where stderr is no terminal
    std::vector<std::string> joinParts;  // check and join these parts instead of running
    bool dryRun = false;                 // print the plan, run nothing, write nothing
    bool resume = false;                 // continue an interrupted sweep from its kept runs
    std::int64_t every = 1;              // the table: chronon 1, every K-th after it, the last
    std::string snapshotPath;            // empty: no snapshots; .h5 or .hdf5
    std::int64_t snapshotEvery = 0;      // 0: not given (1 with snapshots)
    std::string moviePath;               // empty: no movie; .gif or .webm
    std::int64_t movieEvery = 0;         // 0: not given (1 with a movie)
    std::string configPath;              // the --config file the options were read from
    std::string measuresPath;            // empty: no measures table
    std::string measureList;             // empty: not given (all measures with a table)
    std::int64_t measureEvery = 0;       // 0: not given (1 with a measures table)
    std::string measuresPlotPath;        // empty: no plot of the measures; .png, .pdf or .svg
    std::string designPath;              // the combinations to run, from a CSV file
    ExploreChoice sample;                // lhs or sobol points over the values given
    ExploreChoice sensitivity;           // a sobol or morris study over the values given
    std::string designOutPath;           // empty: the design is not written out
    std::string indicesPath;             // the study's indices (with --sensitivity)
};

enum class BatchCommand { Run, Help, Version, Error };

struct ParsedArguments {
    BatchCommand command = BatchCommand::Run;
    BatchRequest request;
    std::string error;  // one line naming the flag and what it accepts
};

// Reads the command line; `--config FILE` adds the options in FILE (ConfigFile: INI or
// TOML, one `name = value` per line, names without the dashes) where the command line does
// not give them. An option given twice is refused; so is a bad line of the file, naming the
// file and the line.
ParsedArguments ParseBatchArguments(const std::vector<std::string>& arguments);
// The options of a --config text (a data package's) alone, as a file of that text would
// give them; `where` names the text in messages.
ParsedArguments ParseConfigText(const std::string& text, const std::string& where);

// Reads a value, a list ("3,4,5") or a range ("8:16" or "8:16:2", from:to[:step], the end
// included when the steps meet it) or a list of values and ranges, every value within
// low..high. Returns the values in order, or nothing with the reason in `problem`.
std::optional<std::vector<std::int64_t>> ParseValueList(const std::string& text, std::int64_t low,
                                                        std::int64_t high, std::string& problem);

// The files the request writes, in the order of the flags: the one list a new output
// joins, so that it is checked with the others before any run.
std::vector<NamedOutput> RequestedOutputs(const BatchRequest& request);

// The figure size --plot-size and --font-size ask for (checked when the options were read):
// nothing for charts at the size they have on the page.
std::optional<FigureSize> FigureOf(const BatchRequest& request);

// The help text, made from the same declarations the parser reads.
void PrintBatchHelp(std::ostream& out);

}  // namespace kelvane
