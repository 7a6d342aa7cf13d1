// The Python module `kelvane`: an ocean to step and read as numpy arrays, single runs and
// sweeps whose rows equal kelvane-batch's, computed with the interpreter lock released.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "CallArguments.h"
#include "Cancellation.h"
#include "ExploreBinding.h"
#include "LiveOcean.h"
#include "MeasureBinding.h"
#include "OceanBinding.h"
#include "PlacementWarning.h"
#include "RecordedRuns.h"
#include "RuleKeywords.h"
#include "RunColumns.h"
#include "RunScheduler.h"
#include "RunSchema.h"
#include "SeedArgument.h"
#include "SettingValues.h"
#include "SnapshotBinding.h"
#include "StatsBinding.h"
#include "SweepProgress.h"
#include "SweepRuns.h"
#include "TableBinding.h"

namespace py = pybind11;
using namespace pybind11::literals;

namespace kelvane {

namespace {

// ---- Tables ---------------------------------------------------------------------------

py::object MakeRunTable(const RunRows& rows, const py::dict& record) {
    auto [chronon, c] = NewColumn<std::int32_t>(rows.size());
    auto [fish, f] = NewColumn<std::int32_t>(rows.size());
    auto [sharks, s] = NewColumn<std::int32_t>(rows.size());
    for (const CycleCounts& counts : rows) {
        *c++ = counts.chronon;
        *f++ = counts.fish;
        *s++ = counts.sharks;
    }
    const std::vector<RunColumn>& names = RunSchema::CycleColumns();
    return MakeTable(TableKind::Run,
                     {{names[0].name, chronon}, {names[1].name, fish}, {names[2].name, sharks}},
                     record);
}

// One row per planned run from `first` on (all of them: 1 and plan.RunCount()): its number,
// seed and settings, as the long table repeats them.
py::dict PlanColumns(const SweepPlan& plan, std::int64_t first, std::int64_t count) {
    RunColumnArrays arrays(static_cast<std::size_t>(count));
    for (std::int64_t k = 0; k < count; ++k) {
        const auto row = static_cast<std::size_t>(k);
        arrays.Fill(row, row + 1, plan.Run(first + k));
    }
    py::dict columns;
    for (const auto& [name, column] : arrays.Columns()) {
        column.attr("flags").attr("writeable") = false;
        columns[py::str(name)] = column;
    }
    return columns;
}

py::object MakeSweepTable(const SweepPlan& plan, const std::vector<RunRows>& runs,
                          const py::dict& record) {
    std::size_t total = 0;
    for (const RunRows& rows : runs) {
        total += rows.size();
    }
    RunColumnArrays arrays(total);
    auto [chronon, c] = NewColumn<std::int32_t>(total);
    auto [fish, f] = NewColumn<std::int32_t>(total);
    auto [sharks, s] = NewColumn<std::int32_t>(total);
    {
        py::gil_scoped_release release;  // the arrays are ours alone until returned
        std::size_t at = 0;
        for (std::size_t k = 0; k < runs.size(); ++k) {
            arrays.Fill(at, at + runs[k].size(), plan.Run(static_cast<std::int64_t>(k) + 1));
            for (const CycleCounts& counts : runs[k]) {
                c[at] = counts.chronon;
                f[at] = counts.fish;
                s[at] = counts.sharks;
                ++at;
            }
        }
    }
    std::vector<NamedColumn> columns = arrays.Columns();
    std::size_t i = 0;
    for (const py::array& column : {chronon, fish, sharks}) {
        columns.emplace_back(RunSchema::CycleColumns()[i++].name, column);
    }
    return MakeTable(TableKind::Sweep, columns, record);
}

// The bytes of one row of a sweep's table: run, seed, the parameters (a switch one byte)
// and the counts, as RunColumnArrays and MakeSweepTable make them.
constexpr std::size_t kSweepRowBytes = [] {
    std::size_t bytes = sizeof(std::int64_t) + sizeof(std::uint32_t) + 3 * sizeof(std::int32_t);
    for (const RuleParameter& p : kRuleParameters) {
        bytes += p.variation == Variation::Switch ? sizeof(bool) : sizeof(std::int32_t);
    }
    return bytes;
}();

// ---- Runs -----------------------------------------------------------------------------

// Whether a sweep's stop token (None, or an object with is_set(), such as a
// threading.Event) asks it to stop, or the interpreter is exiting.
bool StopAsked(const py::object& stop) {
    return EverythingStopped() || (!stop.is_none() && stop.attr("is_set")().cast<bool>());
}

[[noreturn]] void ThrowCancelled(std::int64_t finished, std::int64_t runs) {
    throw Cancelled("the sweep was stopped by its stop token after " + std::to_string(finished) +
                    " of " + std::to_string(runs) + " runs");
}

// Runs the plan's runs from `first` on (all: 1 and plan.RunCount()) on worker threads with
// the interpreter lock released. The calling thread takes the lock back briefly to look for
// signals, so that Ctrl-C (KeyboardInterrupt) or any other exception a signal handler raises
// ends the sweep promptly and is raised here, for the stop token (Cancelled), and to show
// the progress (whose errors end the sweep too). `measuring` measures the runs' fields too;
// `watch` sees them as they go.
std::vector<RunRows> RunWithoutLock(const SweepPlan& plan, std::int64_t first, std::int64_t count,
                                    unsigned threads, SweepProgress& progress,
                                    const py::object& stop, const SweepMeasuring& measuring = {},
                                    const SweepWatch& watch = {}) {
    progress.Start(count);
    std::optional<std::vector<RunRows>> rows;
    bool cancelled = false;
    std::int64_t finishedWhenCancelled = 0;
    const LockGivenUp givenUp;
    {
        py::gil_scoped_release release;
        rows = RunSweepPlan(
            plan, first, count, threads,
            [&](std::int64_t finished) {
                py::gil_scoped_acquire acquire;
                if (PyErr_CheckSignals() != 0) {
                    return true;
                }
                try {
                    if (StopAsked(stop)) {
                        cancelled = true;
                        finishedWhenCancelled = finished;
                        return true;
                    }
                    progress.Show(finished);
                } catch (py::error_already_set& error) {
                    error.restore();
                    return true;
                }
                return false;
            },
            measuring, watch);
    }
    if (!rows) {
        progress.Finish();
        if (cancelled) {
            ThrowCancelled(finishedWhenCancelled, count);
        }
        throw py::error_already_set();  // what the signal handler or the progress raised
    }
    progress.Show(count);
    progress.Finish();
    return std::move(*rows);
}

// The rows of one run as an array of (chronon, fish, sharks), how an executor's task sends
// them back, and the way back.
py::array_t<std::int32_t> RowsArray(const RunRows& rows) {
    py::array_t<std::int32_t> array({static_cast<py::ssize_t>(rows.size()), py::ssize_t{3}});
    std::int32_t* at = array.mutable_data();
    for (const CycleCounts& counts : rows) {
        *at++ = counts.chronon;
        *at++ = counts.fish;
        *at++ = counts.sharks;
    }
    return array;
}

RunRows RowsOf(const py::handle& sent) {
    const auto array =
        py::array_t<std::int32_t, py::array::c_style | py::array::forcecast>::ensure(sent);
    if (!array || array.ndim() != 2 || array.shape(1) != 3) {
        throw py::type_error("an executor's task returned something else than a run's rows");
    }
    RunRows rows(static_cast<std::size_t>(array.shape(0)));
    const std::int32_t* at = array.data();
    for (CycleCounts& counts : rows) {
        counts.chronon = *at++;
        counts.fish = *at++;
        counts.sharks = *at++;
    }
    return rows;
}

// One run of a sweep as a RunTable: what kelvane.run gives for its seed and settings, with
// the run's records (its (chronon, row) pairs, or None) as its records().
py::object RunTableOf(const SweepPlan& plan, std::int64_t run, const RunRows& rows,
                      const py::object& records) {
    const PlannedRun planned = plan.Run(run);
    py::dict record("seed"_a = planned.seed, "chronons"_a = planned.settings.chronons,
                    "stop_at_extinction"_a = planned.settings.stopAtExtinction,
                    "settings"_a = SettingsOf(planned.settings),
                    "plan"_a = PlanColumns(plan, run, 1));
    if (!records.is_none()) {
        record["records"] = MakeRecordsTable(plan, py::make_tuple(records), record, run);
    }
    return MakeRunTable(rows, record);
}

// What a sweep hands out while it runs (sweep()'s record= and on_run=): the record
// function's rows of each run, and each run's table to on_run in run order.
class SweepStream {
public:
    SweepStream(const SweepPlan& plan, const py::object& onRun, const RecordRequest& recording)
        : plan_(plan), onRun_(onRun), recording_(recording) {
        if (!onRun_.is_none() && !PyCallable_Check(onRun_.ptr())) {
            throw py::type_error(
                "on_run must be None or a function of (run, table), not " +
                std::string(py::str(py::type::handle_of(onRun_).attr("__name__"))));
        }
    }

    const RecordRequest& Recording() const { return recording_; }

    // The watch of the runs from `first` on computed on local threads (the records go to
    // records, made for those runs).
    SweepWatch Watch(SweepRecords* records) const {
        SweepWatch watch;
        if (records != nullptr) {
            watch.settled = [records](const PlannedRun& run) { return records->Watch(run); };
        }
        if (!onRun_.is_none()) {
            watch.delivered = [this, records](std::int64_t run, const RunRows& rows) {
                py::gil_scoped_acquire acquire;
                Delivered(run, rows, records != nullptr ? records->Run(run) : py::none());
            };
        }
        return watch;
    }

    // Hands a finished run's rows to on_run, with its records (its (chronon, row) pairs, or
    // None) as the table's records(); with the interpreter lock.
    void Delivered(std::int64_t run, const RunRows& rows, const py::object& records) const {
        if (!onRun_.is_none()) {
            onRun_(run, RunTableOf(plan_, run, rows, records));
        }
    }

private:
    const SweepPlan& plan_;
    py::object onRun_;
    RecordRequest recording_;
};

// The measures of one run as bytes, how an executor's task sends them back, and the way
// back. The workers run this same module (the package's version is checked by the
// executor's user, as for the rows), so the values' layout is the same at both ends.
static_assert(std::is_trivially_copyable_v<MeasuredChronon>);

py::bytes MeasuredBytes(const std::vector<MeasuredChronon>& measured) {
    return {reinterpret_cast<const char*>(measured.data()),
            measured.size() * sizeof(MeasuredChronon)};
}

std::vector<MeasuredChronon> MeasuredOf(const py::handle& sent) {
    if (!py::isinstance<py::bytes>(sent)) {
        throw py::type_error("an executor's task returned something else than a run's measures");
    }
    const std::string bytes = sent.cast<std::string>();
    if (bytes.size() % sizeof(MeasuredChronon) != 0) {
        throw py::value_error(
            "an executor's task returned measures of another layout: do its workers run "
            "kelvane " KELVANE_VERSION "?");
    }
    std::vector<MeasuredChronon> measured(bytes.size() / sizeof(MeasuredChronon));
    std::memcpy(measured.data(), bytes.data(), bytes.size());
    return measured;
}

// Runs the plan as tasks on a concurrent.futures executor (kelvane._executors says how);
// each task re-plans the sweep from `arguments` (sweep()'s, seed drawn) and computes its
// part of the runs with SweepPart, recording them as `stream` asks and measuring them as
// `arguments` do; their records are appended to `recorded` and their measures to
// `measured`, one list per run.
std::vector<RunRows> RunOnExecutor(const py::object& executor, const py::dict& arguments,
                                   std::int64_t runCount, SweepProgress& progress,
                                   const py::object& stop, const SweepStream& stream,
                                   py::list& recorded,
                                   std::vector<std::vector<MeasuredChronon>>& measured) {
    const RecordRequest& recording = stream.Recording();
    const py::module_ executors = py::module_::import("kelvane._executors");
    if (recording.Any()) {
        executors.attr("check_picklable")(executor, recording.function);
    }
    progress.Start(runCount);
    const py::cpp_function show([&progress](std::int64_t finished) { progress.Show(finished); });
    const py::cpp_function stopAsked([&stop] { return StopAsked(stop); });
    std::vector<RunRows> rows;
    rows.reserve(static_cast<std::size_t>(runCount));
    const py::cpp_function receive([&](const py::handle& part) {
        if (!py::isinstance<py::tuple>(part) || py::len(part) != 3) {
            throw py::type_error("an executor's task returned something else than a sweep's part");
        }
        const py::list records = recording.Any() ? py::list(part[py::int_(1)]) : py::list();
        std::size_t k = 0;
        for (const py::handle run : part[py::int_(0)]) {
            rows.push_back(RowsOf(run));
            py::object runRecords = py::none();
            if (recording.Any()) {
                runRecords = records[k];
                recorded.append(runRecords);
            }
            stream.Delivered(static_cast<std::int64_t>(rows.size()), rows.back(), runRecords);
            ++k;
        }
        if (!part[py::int_(2)].is_none()) {
            for (const py::handle run : part[py::int_(2)]) {
                measured.push_back(MeasuredOf(run));
            }
        }
    });
    try {
        executors.attr("run_on")(
            executor, arguments, runCount, recording.function,
            recording.Any() ? py::object(py::int_(recording.every)) : py::none(), receive, show,
            stopAsked);
    } catch (py::error_already_set& error) {
        progress.Finish();
        if (error.matches(executors.attr("Stopped"))) {
            ThrowCancelled(error.value().attr("finished").cast<std::int64_t>(), runCount);
        }
        throw;
    }
    progress.Show(runCount);
    progress.Finish();
    return rows;
}

unsigned ReadThreads(const py::object& threads) {
    const std::int64_t count = threads.is_none() ? 0 : ReadWhole(threads, kThreadsRange);
    return count == 0 ? UsableCores() : static_cast<unsigned>(count);
}

// Refuses a sweep whose run numbers would not fit the 32 bits that seeds are derived from.
void CheckRunCount(const SweepRequest& request) {
    long double runs = 0;
    if (request.design.empty()) {
        runs = static_cast<long double>(request.runs);
        for (const Parameter parameter : kParameters) {
            runs *= static_cast<long double>(request.Values(parameter).size());
        }
    }
    for (const DesignRow& row : request.design) {
        runs += static_cast<long double>(row.runs > 0 ? row.runs : request.runs);
    }
    if (runs > static_cast<long double>(kUint32Max)) {
        throw py::value_error("the sweep has more than " + std::to_string(kUint32Max) +
                              " runs (runs times the number of combinations)");
    }
}

// The address space this process may still take under its limit (ulimit -v, RLIMIT_AS):
// the limit less what it has mapped already; none when there is no limit.
std::optional<long double> AddressSpaceLeft() {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return std::nullopt;
    }
    unsigned long long mappedPages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%llu", &mappedPages) != 1) {
            mappedPages = 0;
        }
        std::fclose(statm);
    }
    const long double mapped =
        static_cast<long double>(mappedPages) * static_cast<long double>(sysconf(_SC_PAGE_SIZE));
    return std::max(0.0L, static_cast<long double>(limit.rlim_cur) - mapped);
}

// The memory a sweep's table may need at most: every run to its last chronon, each row
// kept as the runs deliver it and then in the table's columns. A plan that needs more than
// the machine has, or than the process's address space limit leaves, is refused before it
// starts (rather than failing with MemoryError after the computation).
void CheckTableSize(std::int64_t runs, std::int64_t chronons, std::size_t rowBytes) {
    const long double rows = static_cast<long double>(runs) * static_cast<long double>(chronons);
    const long double bytes = rows * static_cast<long double>(rowBytes + sizeof(CycleCounts));
    long double memory = static_cast<long double>(sysconf(_SC_PHYS_PAGES)) *
                         static_cast<long double>(sysconf(_SC_PAGE_SIZE));
    std::string where = "this machine has";
    const std::optional<long double> left = AddressSpaceLeft();
    if (left && (memory <= 0 || *left < memory)) {
        memory = *left;
        where = "this process may take";
    }
    if (memory <= 0 || bytes <= memory) {
        return;
    }
    auto gigabytes = [](long double value) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(value / 1e9));
        return std::string(text);
    };
    throw py::value_error(
        "the table would take up to " + gigabytes(bytes) + " (" + std::to_string(runs) +
        (runs == 1 ? " run" : " runs") + " of up to " + std::to_string(chronons) +
        " chronons) and " + where + " " + gigabytes(memory) +
        (where == "this machine has" ? " of memory" : " more under its limit (ulimit -v)") +
        ": ask for fewer runs or chronons, or let kelvane-batch write the rows to a "
        "file as they come (-o sweep.csv, and --summary summary.csv for one row per run)");
}

bool ReadStop(const py::object& value) {
    return value.is_none() ? Rules{}.stopAtExtinction : ReadSwitch(value, "stop_at_extinction");
}

py::object Run(const CallArguments& a) {
    const Rules rules = ReadRules(RuleArgumentsOf(a), Rules{});
    const std::uint32_t baseSeed = ReadSeed(a["seed"]);
    SweepRequest request;
    request.chronons = ReadWhole(a["chronons"], kChrononsRange);
    const bool stop = ReadStop(a["stop_at_extinction"]);
    request.noStop = !stop;
    for (const RuleParameter& p : kRuleParameters) {
        request.SetValues(p.parameter, {p.get(rules)});
    }
    CheckTableSize(1, request.chronons, 3 * sizeof(std::int32_t));
    WarnOfPlacement(request.Values(Parameter::FishPercent),
                    request.Values(Parameter::SharkPercent));
    const SweepPlan plan(request, baseSeed);
    SweepProgress quiet{py::none()};
    std::vector<std::vector<MeasuredChronon>> measured;
    SweepMeasuring measuring = ReadMeasuring(a["measure"], a["measure_every"], "run");
    measuring.measured = &measured;
    const RecordRequest recording = ReadRecording(a["record"], a["record_every"], "run");
    SweepRecords records(recording, 1, 1);
    const SweepStream stream(plan, py::none(), recording);
    const std::vector<RunRows> rows =
        RunWithoutLock(plan, 1, 1, 1, quiet, py::none(), measuring,
                       stream.Watch(recording.Any() ? &records : nullptr));
    py::dict record("seed"_a = baseSeed, "chronons"_a = request.chronons,
                    "stop_at_extinction"_a = stop, "settings"_a = SettingsOf(rules),
                    "plan"_a = PlanColumns(plan, 1, plan.RunCount()));
    if (measuring.selection.Any()) {
        record["measures"] = MakeMeasuresTable(plan, measured, measuring.selection, record);
    }
    if (recording.Any()) {
        record["records"] = MakeRecordsTable(plan, records.Runs(), record);
    }
    return MakeRunTable(rows.front(), record);
}

// A parameter's values in a sweep, as 0 and 1 for a switch: None for its default; a
// switch, a sequence of switches, or "both" (False, then True) as the batch runner's
// --variant2 both; a number or a sequence of numbers within the parameter's limits.
std::vector<std::int32_t> ReadSweptValues(const py::object& value, const RuleParameter& p) {
    if (value.is_none()) {
        return {p.Default()};
    }
    if (p.variation == Variation::Numbers) {
        return ReadWholeValues(value, RangeOf(p.parameter));
    }
    if (py::isinstance<py::str>(value)) {
        if (value.cast<std::string>() == "both") {
            return {0, 1};
        }
        throw py::value_error(std::string(p.column) +
                              " must be True, False, \"both\" or a sequence of True and "
                              "False, not " +
                              std::string(py::repr(value)));
    }
    const std::vector<bool> switches = ReadSwitchValues(value, std::string(p.column).c_str());
    return {switches.begin(), switches.end()};
}

// The request of sweep()'s arguments, with its base seed (drawn when None).
std::pair<SweepRequest, std::uint32_t> ReadSweepRequest(const CallArguments& a) {
    SweepRequest request;
    const std::uint32_t baseSeed = ReadSeed(a["seed"]);
    request.chronons = ReadWhole(a["chronons"], kChrononsRange);
    request.runs = a["runs"].is_none() ? 1 : ReadWhole(a["runs"], kRunsRange);
    request.noStop = !ReadStop(a["stop_at_extinction"]);
    const py::object design = a["design"];
    for (const RuleParameter& p : kRuleParameters) {
        const py::object given = a[std::string(p.column)];
        request.SetValues(p.parameter, ReadSweptValues(given, p));
        if (design.is_none() || given.is_none()) {
            continue;
        }
        const std::string name(p.column);
        if (py::hasattr(design, "__contains__") && design.attr("__contains__")(name).cast<bool>()) {
            throw py::value_error(name +
                                  " is given both by design= and as a keyword: the design's "
                                  "column sets its values, a keyword one value for every row");
        }
        if (request.Values(p.parameter).size() > 1) {
            throw py::value_error(name + " gives several values and design= has no column " + name +
                                  ": give one value or the column");
        }
    }
    if (!design.is_none()) {
        request.design = ReadDesignArgument(design, request);
    }
    CheckRunCount(request);
    return {std::move(request), baseSeed};
}

// The values a request sweeps, by each parameter's keyword, as tuples (the record cannot be
// changed through them), a switch's as True and False: the table's record of its settings,
// and the arguments that make the same plan again in an executor's task.
py::dict SweptSettings(const SweepRequest& request) {
    py::dict settings;
    for (const RuleParameter& p : kRuleParameters) {
        py::list items;
        // A design's values in the order of their first row.
        std::vector<std::int32_t> values = request.Values(p.parameter);
        if (!request.design.empty()) {
            values.clear();
            for (const DesignRow& row : request.design) {
                const std::int32_t value = row.values[static_cast<std::size_t>(p.parameter)];
                if (std::find(values.begin(), values.end(), value) == values.end()) {
                    values.push_back(value);
                }
            }
        }
        for (const std::int32_t value : values) {
            items.append(p.variation == Variation::Switch ? py::object(py::bool_(value != 0))
                                                          : py::object(py::int_(value)));
        }
        settings[py::str(std::string(p.column))] = py::tuple(items);
    }
    return settings;
}

// The arguments that make the same plan again in an executor's task: the request's values
// as plain Python numbers (picklable whatever the caller passed), the seed as drawn.
py::dict PlanArguments(const SweepRequest& r, std::uint32_t baseSeed) {
    py::dict arguments("seed"_a = baseSeed, "chronons"_a = r.chronons, "runs"_a = r.runs,
                       "stop_at_extinction"_a = !r.noStop);
    if (!r.design.empty()) {
        arguments["design"] = DesignColumns(r.design);  // every parameter's values
        return arguments;
    }
    for (const auto& [name, values] : SweptSettings(r)) {
        arguments[name] = values;
    }
    return arguments;
}

// What an executor's task is given of a sweep's arguments: those of its plan, and its
// measure and measure_every as given.
py::dict PartArguments(const SweepRequest& r, std::uint32_t baseSeed, const CallArguments& a) {
    py::dict arguments = PlanArguments(r, baseSeed);
    arguments["measure"] = a["measure"];
    arguments["measure_every"] = a["measure_every"];
    return arguments;
}

py::object Sweep(const CallArguments& a) {
    const auto [request, baseSeed] = ReadSweepRequest(a);
    const unsigned threadCount = ReadThreads(a["threads"]);
    const py::object stop = a["stop"];
    if (!stop.is_none() && !py::hasattr(stop, "is_set")) {
        throw py::type_error(
            "stop must be None or an object with is_set(), such as a "
            "threading.Event, not " +
            std::string(py::str(py::type::handle_of(stop).attr("__name__"))));
    }
    const py::object executor = a["executor"];
    if (!executor.is_none() && !py::hasattr(executor, "submit")) {
        throw py::type_error(
            "executor must be None or a concurrent.futures.Executor (with submit()), not " +
            std::string(py::str(py::type::handle_of(executor).attr("__name__"))));
    }
    SweepProgress progress(a["progress"]);
    const SweepPlan plan(request, baseSeed);
    CheckTableSize(plan.RunCount(), request.chronons, kSweepRowBytes);
    WarnOfPlacement(request.Values(Parameter::FishPercent),
                    request.Values(Parameter::SharkPercent));
    const py::dict settings = SweptSettings(request);
    std::vector<std::vector<MeasuredChronon>> measured;
    SweepMeasuring measuring = ReadMeasuring(a["measure"], a["measure_every"], "sweep");
    measuring.measured = &measured;
    const RecordRequest recording = ReadRecording(a["record"], a["record_every"], "sweep");
    const SweepStream stream(plan, a["on_run"], recording);
    SweepRecords records(recording, 1, recording.Any() && executor.is_none() ? plan.RunCount() : 0);
    py::list recorded = records.Runs();  // an executor's parts add theirs
    const std::vector<RunRows> rows =
        executor.is_none()
            ? RunWithoutLock(plan, 1, plan.RunCount(), threadCount, progress, stop, measuring,
                             stream.Watch(recording.Any() ? &records : nullptr))
            : RunOnExecutor(executor, PartArguments(request, baseSeed, a), plan.RunCount(),
                            progress, stop, stream, recorded, measured);
    py::dict record("base_seed"_a = baseSeed, "runs"_a = request.runs,
                    "chronons"_a = request.chronons, "stop_at_extinction"_a = !request.noStop,
                    "settings"_a = settings, "plan"_a = PlanColumns(plan, 1, plan.RunCount()));
    if (measuring.selection.Any()) {
        record["measures"] = MakeMeasuresTable(plan, measured, measuring.selection, record);
    }
    if (recording.Any()) {
        record["records"] = MakeRecordsTable(plan, recorded, record);
    }
    return MakeSweepTable(plan, rows, record);
}

// An executor's task: the rows of `count` runs from run `first` on of the sweep that
// `arguments` (PartArguments) make, each run an array of (chronon, fish, sharks); what
// `record` (None or a record function) recorded of each run every `recordEvery` chronons
// (a list of (chronon, row) pairs per run, or None); and each run's measures as bytes (or
// None without measure), computed on one thread: the executor runs its tasks side by side.
py::tuple SweepPart(const py::dict& arguments, std::int64_t first, std::int64_t count,
                    const py::object& record, const py::object& recordEvery) {
    static const CallForm partForm{"sweep part",
                                   {},
                                   0,
                                   Joined({"seed", "chronons", "runs", "stop_at_extinction",
                                           "measure", "measure_every", "design"},
                                          RuleKeywords()),
                                   0};
    const CallArguments a(partForm, py::reinterpret_borrow<py::args>(py::tuple()),
                          py::reinterpret_borrow<py::kwargs>(arguments));
    const auto [request, baseSeed] = ReadSweepRequest(a);
    const SweepPlan plan(request, baseSeed);
    if (first < 1 || count < 0 || first + count - 1 > plan.RunCount()) {
        throw py::value_error("the sweep has no runs " + std::to_string(first) + " to " +
                              std::to_string(first + count - 1));
    }
    const RecordRequest recording = ReadRecording(record, recordEvery, "sweep");
    SweepRecords records(recording, first, count);
    const SweepStream stream(plan, py::none(), recording);
    std::vector<std::vector<MeasuredChronon>> measured;
    SweepMeasuring measuring = ReadMeasuring(a["measure"], a["measure_every"], "sweep");
    measuring.measured = &measured;
    SweepProgress quiet{py::none()};
    py::list runs;
    for (const RunRows& rows : RunWithoutLock(plan, first, count, 1, quiet, py::none(), measuring,
                                              stream.Watch(recording.Any() ? &records : nullptr))) {
        runs.append(RowsArray(rows));
    }
    py::object measures = py::none();
    if (measuring.selection.Any()) {
        py::list sent;
        for (const std::vector<MeasuredChronon>& run : measured) {
            sent.append(MeasuredBytes(run));
        }
        measures = sent;
    }
    return py::make_tuple(runs, recording.Any() ? py::object(records.Runs()) : py::none(),
                          measures);
}

// ---- Docstrings -----------------------------------------------------------------------

constexpr const char* kModuleDoc =
    R"doc(The Kelvane ocean for Python: fish and sharks on a 72 x 72 field whose edges wrap around.

- Ocean: one world to step chronon by chronon and look at as numpy arrays.
- run: one run's counts per cycle, as kelvane-batch prints them.
- sweep: many runs over settings and replicates, row for row kelvane-batch's long table,
  computed on all cores with the interpreter lock released.

Tables are read-only mappings of numpy columns (pandas.DataFrame(table) takes them) that
know their seeds and settings; summary() gives kelvane-batch's summary rows.

The same seed and settings give the same numbers on every machine and in every host.
Settings: fish_percent and shark_percent (initial shares of the field, from 1), fish_breed
and shark_breed (breeding ages, 2..255), fasting (the fasting counter at which a shark
starves, 1..255) and variant2 (a meal lowers the fasting counter by 4 instead of resetting
it). A bad value raises ValueError naming the setting and its range; a value of the wrong
type raises TypeError.
)doc";

constexpr const char* kRunDoc = R"doc(Runs one ocean and returns its counts per cycle (a RunTable).

The rows are those of `kelvane-batch --seed SEED --chronons CHRONONS ...`: one per cycle,
the first showing the placed population at chronon 1. With stop_at_extinction the run ends
at the first cycle that shows no fish or a field full of fish (kelvane-batch without
--no-stop). A setting given as None takes its default; seed None draws a seed from the
system's entropy source, as kelvane-batch without --seed (table.seed tells it). The
interpreter lock is released while the run is computed; Ctrl-C raises KeyboardInterrupt.
measure ('patches', 'pairs', 'interface', a comma-separated list of them or 'all') and
measure_every (K, default 1) also measure the field at chronon 1, every K-th after it and
the last: table.measures() returns them, as kelvane-batch --measures writes them (all
measures when only measure_every is given).
record=f records measures of one's own: f(ocean) is called with a copy of the run's ocean
(a kelvane.Ocean) at chronon 1, every record_every-th chronon after it (default 1) and the
last, and returns a dict of names to numbers, the same names each time, e.g.
{"old_fish": (ocean.fish_ages > 3).sum()}; table.records() gives them as a table of the
run's columns (run, seed, the settings), the chronon and those names.
)doc";

constexpr const char* kSweepDoc =
    R"doc(Runs every combination of the settings, each `runs` times, and returns kelvane-batch's long
table (a SweepTable): one row per run and cycle.

Each setting is a number or a sequence of numbers (a list, tuple, range or numpy array;
variant2: True, False, "both" or a sequence of them such as (False, True)). Runs are numbered from 1
with fish_percent varying slowest, then shark_percent, fish_breed, shark_breed, fasting,
variant2, and the replicate fastest; run i gets the seed kelvane-batch derives from seed and
i (a sweep of one run uses seed itself). The rows equal `kelvane-batch --long` with the same
options, whatever the number of threads (None or 0: every core this process may use).

The runs go on worker threads with the interpreter lock released, so other Python threads
keep running; Ctrl-C stops the sweep within a fraction of a second with KeyboardInterrupt.
progress=True shows a tqdm bar; a function is called with (runs finished, runs). A sweep
whose table would not fit in the machine's memory is refused before any run. seed None
draws a base seed (table.base_seed tells it).

stop, a threading.Event (or anything with is_set()), stops the sweep when set from any
thread, within a fraction of a second, with kelvane.Cancelled.

executor, any concurrent.futures.Executor, computes the runs as its tasks instead of on
local threads: a process pool, or a dask.distributed cluster through
Client.get_executor(). The sweep is cut into parts of consecutive runs (at most 200), each
a task that plans the sweep again and computes its runs; the rows are put together in run
order, so the table equals the local sweep's. A task lost with its worker is the
executor's to run again (dask.distributed does); a task's error ends the sweep with it.

executor runs whose worker died are run again: dask.distributed runs a lost task again by
itself; a ProcessPoolExecutor breaks for good when one of its processes dies, so the sweep
computes the runs not yet done on a fresh process pool of the same size (up to three
times), which it shuts down at its end; the pool given stays broken.

measure and measure_every measure every run's field as kelvane.run does:
table.measures(), the same on local threads and on an executor.

record and record_every record measures of one's own of every run, as kelvane.run does:
table.records() has one row per run and recorded chronon. The record function runs on the
worker computing the run, with the interpreter lock (the run computes without it between
two calls), on a copy of the run's ocean. With an executor it is sent to the workers: it
must be picklable as the executor pickles (a function defined with def at the top level of
a module for a process pool; dask also takes lambdas), else TypeError before any run.

on_run, a function of (run, table), is called with each run's number and its RunTable
(what kelvane.run gives for that run's seed and settings, with its records() when record
is given) in run order, as soon as the run
and every run before it are done, from the thread that called the sweep, with local
threads and with an executor alike: the results arrive while the sweep goes on. An
exception it raises ends the sweep with it.

design, a mapping of columns (a dict of sequences or numpy arrays, a pandas.DataFrame, or
what kelvane.sample returns), runs the combinations of its rows, in their order, instead of
every combination of the settings: one column per setting as the tables name them
(variant2 as bools or 0 and 1) and an optional runs column, a row's replicates (runs= for
the rows without). The plan, seeds and table are those of kelvane-batch --design FILE with
the same rows; a setting without a column keeps one value (its keyword's or its default).
Its rows are checked as a design file's, and a fault raises ValueError naming the row,
counted from 0 (an unknown column, a value outside its setting's limits or not whole, a
combination given twice). A setting given both by a column and by its keyword, or a
keyword with several values, is refused too. executor, stop, progress, measure, record and
on_run work with a design as without one.
)doc";

}  // namespace

}  // namespace kelvane

PYBIND11_MODULE(_kelvane, m) {
    using namespace kelvane;
    py::options options;
    options.disable_function_signatures();  // every docstring starts with its own
    m.doc() = kModuleDoc;
    // Memory running out while a table is made says so in the module's words, not as
    // "std::bad_alloc".
    py::register_exception_translator([](std::exception_ptr error) {
        try {
            if (error) {
                std::rethrow_exception(error);
            }
        } catch (const std::bad_alloc&) {
            PyErr_SetString(PyExc_MemoryError,
                            "kelvane ran out of memory: ask for fewer runs or chronons, or let "
                            "kelvane-batch write the rows to a file as they come (-o sweep.csv)");
        }
    });
    m.attr("__version__") = KELVANE_VERSION;
    m.attr("FIELD_EDGE") = LiveOcean::Edge;
    const Rules defaults;
    const std::string ruleParameters = RuleParameters();
    const std::string stop =
        std::string("stop_at_extinction=") + (defaults.stopAtExtinction ? "True" : "False");

    BindCancellation(m);
    BindTables(m);
    BindOcean(m);
    BindSnapshots(m);
    BindMeasures(m);
    RegisterStats(m);
    RegisterExplore(m);

    static const CallForm runForm{
        "run",
        {"seed", "chronons"},
        2,
        Joined(RuleKeywords(),
               {"stop_at_extinction", "measure", "measure_every", "record", "record_every"}),
        0};
    m.def(
        "run",
        [](const py::args& args, const py::kwargs& kwargs) {
            return Run(CallArguments(runForm, args, kwargs));
        },
        WithSignature("run(seed, chronons, *, " + ruleParameters + ", " + stop +
                          ", measure=None, measure_every=None, record=None, record_every=None)",
                      kRunDoc)
            .c_str());

    // runs, threads and stop_at_extinction were once taken by position too.
    static const CallForm sweepForm{
        "sweep",
        {"seed", "chronons"},
        2,
        Joined(Joined({"runs", "threads", "stop_at_extinction"}, RuleKeywords()),
               {"progress", "stop", "executor", "measure", "measure_every", "record",
                "record_every", "on_run", "design"}),
        3};
    m.def(
        "sweep",
        [](const py::args& args, const py::kwargs& kwargs) {
            return Sweep(CallArguments(sweepForm, args, kwargs));
        },
        WithSignature("sweep(seed, chronons, *, runs=1, threads=None, " + stop + ", " +
                          ruleParameters +
                          ", progress=None, stop=None, executor=None, measure=None, "
                          "measure_every=None, record=None, record_every=None, on_run=None, "
                          "design=None)",
                      kSweepDoc)
            .c_str());
    m.def("_sweep_part", &SweepPart, "arguments"_a, "first"_a, "count"_a, "record"_a = py::none(),
          "record_every"_a = py::none(),
          "_sweep_part(arguments, first, count, record=None, record_every=None)\n\nAn "
          "executor's task of sweep(executor=...): the rows of runs first .. first + count - 1, "
          "one (chronon, fish, sharks) array each, their records (None without record) and "
          "their measures (None without measure).");
}
