#include "BatchCommand.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <sstream>

#include "BatchOptions.h"
#include "BatchRun.h"
#include "Interruption.h"
#include "Ocean.h"
#include "OutputFiles.h"
#include "PlotCommand.h"
#include "RuleArithmetic.h"
#include "RunPlot.h"
#include "RunScheduler.h"
#include "ShardJoin.h"
#include "SweepCsv.h"
#include "SweepFolder.h"
#include "SweepPlan.h"
#include "SweepWork.h"

namespace kelvane {

namespace {

unsigned ThreadCount(const BatchRequest& request) {
    return request.threads.value_or(0) > 0 ? *request.threads : UsableCores();
}

// One line when the percentages ask for more animals than the field has cells: the model
// then places fewer (PlacedPopulation), and the runs go on with what was placed.
std::string PlacementWarning(const BatchRequest& request) {
    const int edge = StandardFieldEdge;
    const std::int64_t cells = static_cast<std::int64_t>(edge) * edge;
    std::int64_t pairs = 0;
    std::int64_t overAsking = 0;
    std::string example;
    for (const std::int32_t fishPercent : request.fishPercent) {
        for (const std::int32_t sharkPercent : request.sharkPercent) {
            ++pairs;
            const std::int64_t fishAsked = PopulationCount(edge, fishPercent);
            const std::int64_t sharksAsked = PopulationCount(edge, sharkPercent);
            const auto [fish, sharks] = PlacedPopulation(edge, fishPercent, sharkPercent);
            if (fish == fishAsked && sharks == sharksAsked) {
                continue;
            }
            if (++overAsking == 1) {
                example = "--fish-percent " + std::to_string(fishPercent) +
                          " and --shark-percent " + std::to_string(sharkPercent) + " ask for " +
                          std::to_string(fishAsked) + " fish and " + std::to_string(sharksAsked) +
                          " sharks on " + std::to_string(cells) +
                          " cells: " + std::to_string(fish) + " fish and " +
                          std::to_string(sharks) + " sharks are placed";
            }
        }
    }
    if (overAsking == 0) {
        return {};
    }
    std::string line = "kelvane-batch: warning: " + example;
    if (overAsking > 1) {
        line += " (" + std::to_string(overAsking - 1) + " more of the " + std::to_string(pairs) +
                " percentage pairs also place fewer than asked)";
    }
    return line + '\n';
}

std::string Joined(const std::vector<std::int32_t>& values) {
    std::string text;
    for (const std::int32_t v : values) {
        if (!text.empty()) {
            text += ',';
        }
        text += std::to_string(v);
    }
    return text;
}

const char* OnOff(bool on) {
    return on ? "on" : "off";
}

// What decides the content of the files, one "option value" a line: the record a resumed
// sweep is compared with.
std::string PlanRecord(const SweepPlan& plan, const BatchRequest& r) {
    std::ostringstream text;
    text << "seed " << plan.BaseSeed() << "\nchronons " << r.chronons << '\n';
    for (const RuleParameter& p : kRuleParameters) {
        const std::vector<std::int32_t> values = r.Values(p.parameter);
        text << p.flag << ' ';
        if (p.variation == Variation::Switch) {
            text << (values.size() > 1 ? "both" : OnOff(values.front() != 0));
        } else {
            text << Joined(values);
        }
        text << '\n';
    }
    text << "no-stop " << OnOff(r.noStop) << "\nruns " << r.runs << "\nshard " << r.shard.index
         << '/' << r.shard.count << "\nlong " << OnOff(r.longTable) << "\nsummary "
         << OnOff(!r.summaryPath.empty()) << '\n';
    if (plan.IsSweep()) {
        text << "run-seeds " << kRunSeedDerivation << '\n';
    }
    return text.str();
}

std::optional<std::uint32_t> RecordedSeed(const std::string& record) {
    std::istringstream in(record);
    std::string name;
    std::uint32_t seed = 0;
    if (in >> name >> seed && name == "seed") {
        return seed;
    }
    return std::nullopt;
}

// "--chronons 2000 there, 3000 here" for the first option in which two records differ.
std::string FirstDifference(const std::string& kept, const std::string& asked) {
    std::istringstream there(kept);
    std::istringstream here(asked);
    std::string a, b;
    while (std::getline(here, b)) {
        if (!std::getline(there, a)) {
            a.clear();
        }
        if (a != b) {
            const std::string name = b.substr(0, b.find(' '));
            const std::string keptValue =
                a.rfind(name + " ", 0) == 0 ? a.substr(name.size() + 1) : "'" + a + "'";
            return "--" + name + " " + keptValue + " there, " + b.substr(name.size() + 1) + " here";
        }
    }
    return "the record differs";
}

// The plan and the files, printed by --dry-run.
void PrintPlan(std::ostream& out, const SweepPlan& plan, const BatchRequest& r,
               const std::optional<Checkpoint>& kept, const std::string& keptPath) {
    out << "combinations: " << plan.CombinationCount() << '\n'
        << "runs: " << plan.RunCount() << " (" << r.runs << (r.runs == 1 ? " run" : " replicates")
        << " of each combination)\n";
    if (r.shard.count > 1) {
        out << "this shard: " << plan.ShardRunCount() << " runs (shard " << r.shard.index << '/'
            << r.shard.count << ")\n";
    }
    std::int64_t toRun = plan.ShardRunCount();
    if (kept) {
        out << "kept: " << kept->runs << " runs in '" << keptPath << "'\n";
        toRun -= kept->runs;
    }
    out << "cycles: at most " << toRun * r.chronons << " (" << toRun << " runs of at most "
        << r.chronons << " chronons)\n";
    for (const NamedOutput& output : RequestedOutputs(r)) {
        out << "writes: " << Shown(output) << " (" << output.flag << ")\n";
    }
    out << "nothing was run or written (--dry-run)\n";
}

bool IsRegularOrNew(const std::string& path) {
    struct stat status {};
    return path != "-" && (::stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode));
}

std::unique_ptr<Output> OpenOutput(const std::string& flag, const std::string& path,
                                   std::ostream& standardOutput, const SweepFolder& folder,
                                   const std::string& working, std::int64_t keepBytes) {
    if (path == "-") {
        return std::make_unique<Output>(flag, standardOutput);
    }
    if (folder.IsKept() && !working.empty()) {
        return std::make_unique<Output>(
            flag, std::make_unique<StagedFile>(
                      path, StagedFile::Working{folder.File(working), keepBytes}));
    }
    return std::make_unique<Output>(flag, std::make_unique<StagedFile>(path));
}

// The refusal before any run: the line, exit code 2.
int Refuse(std::ostream& err, const std::string& line) {
    err << "kelvane-batch: " << line << '\n';
    return kBatchBadInput;
}

// Checks the parts against the plan and writes the joined table and summary; a refusal
// (exit 2) names the first problem, and then nothing is written.
int JoinParts(const SweepPlan& plan, const BatchRequest& request, std::ostream& out,
              std::ostream& err) {
    if (!WritesLongTable(plan, request)) {
        return Refuse(
            err,
            "--join needs the options of a sweep (a list or a range, --runs or --variant2 both) "
            "or --long: a single run's table has no run columns to check");
    }
    ShardJoin join(plan);
    if (const auto problem = join.Check(request.joinParts)) {
        return Refuse(err, "--join: " + *problem);
    }
    // Each kind of part needs its output, and each output named needs its parts.
    if (join.HasSummary() && request.summaryPath.empty()) {
        return Refuse(err,
                      "--join: there are summary parts; name their joined file with --summary");
    }
    if (!join.HasSummary() && !request.summaryPath.empty()) {
        return Refuse(err, "--summary: none of the --join parts is a summary");
    }
    if (!join.HasTable() && request.outputPath != "-") {
        return Refuse(err, "-o: none of the --join parts is a table");
    }

    const SweepFolder noFolder;  // a join keeps nothing: its outputs are only staged
    std::vector<std::unique_ptr<Output>> files;
    std::vector<std::function<void(std::ostream&)>> writers;
    if (join.HasTable()) {
        files.push_back(OpenOutput("-o", request.outputPath, out, noFolder, "", 0));
        writers.emplace_back([&join](std::ostream& o) { join.WriteTable(o); });
    }
    if (join.HasSummary()) {
        files.push_back(OpenOutput("--summary", request.summaryPath, out, noFolder, "", 0));
        writers.emplace_back([&join](std::ostream& o) { join.WriteSummary(o); });
    }
    try {
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (!files[i]->IsOpen()) {
                return Refuse(err, files[i]->Problem());
            }
            writers[i](files[i]->Stream());
            files[i]->Check();
            files[i]->Close();
        }
        for (const auto& file : files) {
            file->Commit();
        }
    } catch (const std::exception& failure) {
        err << "kelvane-batch: " << failure.what() << '\n';
        return kBatchWriteFailed;
    }
    return kBatchOk;
}

// Where standard error is a terminal, the line rewritten in place (unless --quiet); where
// it is not, plain lines when --progress asks for them.
ProgressStyle ProgressFor(const BatchRequest& request, bool errIsTerminal) {
    // Rows going to the terminal too would be glued to the line rewritten in place: there
    // the rows themselves show the progress.
    if (errIsTerminal && request.outputPath == "-" && ::isatty(STDOUT_FILENO) == 1) {
        return {};
    }
    if (errIsTerminal) {
        return {request.quiet ? ProgressStyle::Off : ProgressStyle::Terminal};
    }
    if (request.progressSeconds > 0) {
        return {ProgressStyle::Log, std::chrono::seconds(request.progressSeconds)};
    }
    return {};
}

}  // namespace

int BatchMain(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
              bool errIsTerminal) {
    const ParsedArguments parsed = ParseBatchArguments(arguments);
    switch (parsed.command) {
        case BatchCommand::Help:
            PrintBatchHelp(out);
            return kBatchOk;
        case BatchCommand::Version:
            out << "kelvane-batch " KELVANE_VERSION "\n";
            return kBatchOk;
        case BatchCommand::Error:
            return Refuse(err, parsed.error);
        case BatchCommand::Run:
            break;
    }
    const BatchRequest& request = parsed.request;
    if (!request.fromPath.empty()) {
        return PlotFromTable(request, err);
    }
    if (const auto refused = RefusedOutputs(RequestedOutputs(request))) {
        return Refuse(err, *refused);
    }
    if (!request.joinParts.empty()) {
        return JoinParts(SweepPlan(request, *request.seed), request, out,
                         err);  // --join needs --seed
    }

    // A table in a file keeps the finished runs beside it until the sweep is complete.
    const bool keepsRuns = IsRegularOrNew(request.outputPath);
    if (request.resume && !keepsRuns) {
        return Refuse(err, "--resume needs -o FILE: the finished runs are kept beside the table");
    }
    const std::string keptPath = keepsRuns ? SweepFolder::KeptPathFor(request.outputPath) : "";
    std::optional<std::string> keptRecord;
    struct stat keptStatus {};
    if (keepsRuns && ::stat(keptPath.c_str(), &keptStatus) == 0) {
        if (!request.resume) {
            return Refuse(err, "-o: '" + keptPath +
                                   "' holds the runs of an unfinished sweep: add --resume to "
                                   "go on with them, or remove it to start over");
        }
        keptRecord = SweepFolder::ReadPlan(keptPath);
    }

    std::uint32_t seed = 0;
    if (request.seed) {
        seed = *request.seed;
    } else {
        // The seed is part of the result: without it an interesting run cannot be repeated.
        const auto recorded = keptRecord ? RecordedSeed(*keptRecord) : std::nullopt;
        seed = recorded ? *recorded : std::random_device{}();
        err << "kelvane-batch: seed " + std::to_string(seed) + '\n';  // one write
    }
    const SweepPlan plan(request, seed);
    const std::string record = PlanRecord(plan, request);
    if (keptRecord && plan.IsSweep() && keptRecord->find("\nrun-seeds ") == std::string::npos) {
        return Refuse(err, "--resume: the runs kept in '" + keptPath +
                               "' were made by an earlier kelvane-batch, whose run seeds could "
                               "repeat within a sweep; the runs still to do would get other "
                               "seeds, so they cannot be continued (remove it to start over)");
    }
    if (keptRecord && *keptRecord != record) {
        return Refuse(err, "--resume: the runs kept in '" + keptPath +
                               "' belong to another plan: " + FirstDifference(*keptRecord, record) +
                               " (remove it to start over)");
    }
    err << PlacementWarning(request);

    SweepFolder folder;
    if (request.dryRun) {
        std::optional<Checkpoint> kept;
        if (keptRecord) {
            kept = SweepFolder::ReadCheckpoint(keptPath);
        }
        PrintPlan(out, plan, request, kept, keptPath);
        return kBatchOk;
    }

    // From here on files are written.
    Checkpoint start;
    if (keepsRuns) {
        if (const int error = folder.OpenKept(keptPath)) {
            return Refuse(err, error == EWOULDBLOCK
                                   ? "-o: '" + keptPath + "' is in use by another kelvane-batch"
                                   : "-o: cannot write " + FileProblem(keptPath, error));
        }
        if (keptRecord) {
            start = SweepFolder::ReadCheckpoint(keptPath);
            if (!folder.Holds(
                    start, !request.summaryPath.empty() && IsRegularOrNew(request.summaryPath))) {
                start = {};  // files shorter than counted: nothing of them can be trusted
            }
            err << "kelvane-batch: resuming: " << start.runs << " of " << plan.ShardRunCount()
                << " runs are done\n";
        } else if (request.resume) {
            err << "kelvane-batch: nothing to resume in '" << keptPath
                << "'; the sweep starts from its first run\n";
        }
        folder.RemoveWorthless(start, [&plan](std::int64_t k) { return plan.ShardRun(k); });
        if (const int error = folder.Replace("plan", record)) {
            return Refuse(err, "-o: cannot write " + FileProblem(folder.File("plan"), error));
        }
    } else if (const int error = folder.CreateTemporary()) {
        return Refuse(err,
                      "cannot make a folder for the runs' rows: " + FileProblem("$TMPDIR", error));
    }

    if (request.resume) {
        for (const NamedOutput& output : RequestedOutputs(request)) {
            StagedFile::RemoveLeftovers(output.path);
        }
    }
    const std::unique_ptr<Output> table =
        OpenOutput("-o", request.outputPath, out, folder, "table", start.tableBytes);
    std::unique_ptr<Output> summary;
    if (!request.summaryPath.empty()) {
        summary = OpenOutput("--summary", request.summaryPath, out, folder, "summary",
                             start.summaryBytes);
    }
    std::unique_ptr<Output> plotFile;
    std::unique_ptr<RunPlot> plot;
    if (!request.plotPath.empty()) {
        plotFile = OpenOutput("--plot", request.plotPath, out, folder, "", 0);
        plot = RunPlot::For(plan, request.plotPath);
    }
    for (const Output* file : {table.get(), summary.get(), plotFile.get()}) {
        if (file != nullptr && !file->IsOpen()) {
            return Refuse(err, file->Problem());
        }
    }

    const unsigned threads = ThreadCount(request);
    ProgressLine progress(err, ProgressFor(request, errIsTerminal), request.chronons, threads);
    // From here on an interruption is only recorded: during the runs RunWork notices it and
    // keeps the finished runs; once they are done the outputs are finished and committed,
    // which ending the process at once could leave half-made.
    const StopsHonoured honoured;
    try {
        // A kept file holds at least its header.
        if (start.tableBytes == 0) {
            table->Stream() << (WritesLongTable(plan, request) ? SweepCsv::LongHeader()
                                                               : SweepCsv::RunHeader());
        }
        if (summary && start.summaryBytes == 0) {
            summary->Stream() << SweepCsv::SummaryHeader();
        }
        if (plot && start.runs > 0) {
            if (const int error = ReplayTable(plan, start, folder.File("table"), *plot)) {
                throw WriteFailure("-o: cannot read " + FileProblem(folder.File("table"), error));
            }
        }
        RunWork(plan, folder, start,
                {table.get(), WritesLongTable(plan, request), summary.get(), plot.get()}, threads,
                progress);
        if (plot) {
            plot->WriteTo(plotFile->Stream());
        }
        const std::vector<Output*> all = {table.get(), summary.get(), plotFile.get()};
        for (Output* file : all) {
            if (file != nullptr) {
                file->Close();
            }
        }
        for (Output* file : all) {
            if (file != nullptr) {
                file->Commit();
            }
        }
    } catch (const Interrupted& stop) {
        progress.Break();
        err << "kelvane-batch: interrupted";
        if (folder.IsKept()) {
            const Checkpoint done = SweepFolder::ReadCheckpoint(keptPath);
            err << ": " << done.runs << " of " << plan.ShardRunCount() << " runs are kept in '"
                << keptPath << "'; the same command with --resume goes on from there";
        }
        err << '\n';
        return 128 + stop.Signal();
    } catch (const std::exception& failure) {
        // The staged files are dropped: nothing incomplete appears under their names.
        progress.Break();
        err << "kelvane-batch: " << failure.what();
        if (folder.IsKept()) {
            err << " (" << SweepFolder::ReadCheckpoint(keptPath).runs << " of "
                << plan.ShardRunCount() << " runs are kept in '" << keptPath << "' for --resume)";
        }
        err << '\n';
        return kBatchWriteFailed;
    }
    folder.Remove();
    return kBatchOk;
}

}  // namespace kelvane
