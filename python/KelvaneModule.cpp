// The Python module `kelvane`: an ocean to step and read as numpy arrays, single runs and
// sweeps whose rows equal kelvane-batch's, computed with the interpreter lock released.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "CallArguments.h"
#include "Cancellation.h"
#include "ExploreBinding.h"
#include "LiveOcean.h"
#include "MeasureBinding.h"
#include "OceanBinding.h"
#include "PlacementWarning.h"
#include "RuleKeywords.h"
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

template <typename T>
std::pair<py::array, T*> NewColumn(std::size_t rows) {
    py::array_t<T> column(static_cast<py::ssize_t>(rows));
    T* data = column.mutable_data();
    return {std::move(column), data};
}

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

// The run columns of a table (RunSchema: run, seed, the parameters), each run's values
// over a range of rows, filled with the interpreter lock released: the arrays are ours
// alone until returned.
class RunColumnArrays {
public:
    explicit RunColumnArrays(std::size_t rows) {
        std::tie(run_, runs_) = NewColumn<std::int64_t>(rows);
        std::tie(seed_, seeds_) = NewColumn<std::uint32_t>(rows);
        for (const RuleParameter& p : kRuleParameters) {
            if (p.variation == Variation::Switch) {
                auto [column, data] = NewColumn<bool>(rows);
                parameters_.push_back({std::move(column), nullptr, data});
            } else {
                auto [column, data] = NewColumn<std::int32_t>(rows);
                parameters_.push_back({std::move(column), data, nullptr});
            }
        }
    }
    void Fill(std::size_t begin, std::size_t end, const PlannedRun& run) {
        std::fill(runs_ + begin, runs_ + end, run.number);
        std::fill(seeds_ + begin, seeds_ + end, run.seed);
        for (std::size_t i = 0; i < kParameterCount; ++i) {
            const std::int32_t value = kRuleParameters[i].get(run.settings);
            ParameterColumn& p = parameters_[i];
            if (p.switches != nullptr) {
                std::fill(p.switches + begin, p.switches + end, value != 0);
            } else {
                std::fill(p.numbers + begin, p.numbers + end, value);
            }
        }
    }
    // The columns by name, in the schema's order.
    std::vector<NamedColumn> Columns() const {
        std::vector<NamedColumn> columns;
        const std::vector<RunColumn>& names = RunSchema::RunColumns();
        columns.emplace_back(names[0].name, run_);
        columns.emplace_back(names[1].name, seed_);
        for (std::size_t i = 0; i < kParameterCount; ++i) {
            columns.emplace_back(names[2 + i].name, parameters_[i].array);
        }
        return columns;
    }

private:
    struct ParameterColumn {
        py::array array;
        std::int32_t* numbers;
        bool* switches;
    };
    py::array run_;
    std::int64_t* runs_ = nullptr;
    py::array seed_;
    std::uint32_t* seeds_ = nullptr;
    std::vector<ParameterColumn> parameters_;
};

// One row per planned run: its number, seed and settings, as the long table repeats them.
py::dict PlanColumns(const SweepPlan& plan) {
    const auto runs = static_cast<std::size_t>(plan.RunCount());
    RunColumnArrays arrays(runs);
    for (std::size_t k = 0; k < runs; ++k) {
        arrays.Fill(k, k + 1, plan.Run(static_cast<std::int64_t>(k) + 1));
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
// the progress (whose errors end the sweep too). `measuring` measures the runs' fields too.
std::vector<RunRows> RunWithoutLock(const SweepPlan& plan, std::int64_t first, std::int64_t count,
                                    unsigned threads, SweepProgress& progress,
                                    const py::object& stop, const SweepMeasuring& measuring = {}) {
    progress.Start(count);
    std::optional<std::vector<RunRows>> rows;
    bool cancelled = false;
    std::int64_t finishedWhenCancelled = 0;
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
            measuring);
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

// Runs the plan as tasks on a concurrent.futures executor (kelvane._executors says how);
// each task re-plans the sweep from `arguments` (sweep()'s, seed drawn) and computes its
// part of the runs with SweepPart.
std::vector<RunRows> RunOnExecutor(const py::object& executor, const py::dict& arguments,
                                   std::int64_t runCount, SweepProgress& progress,
                                   const py::object& stop) {
    progress.Start(runCount);
    const py::cpp_function show([&progress](std::int64_t finished) { progress.Show(finished); });
    const py::cpp_function stopAsked([&stop] { return StopAsked(stop); });
    py::list sent;
    try {
        sent = py::module_::import("kelvane._executors")
                   .attr("run_on")(executor, arguments, runCount, show, stopAsked);
    } catch (py::error_already_set& error) {
        progress.Finish();
        if (error.matches(py::module_::import("kelvane._executors").attr("Stopped"))) {
            ThrowCancelled(error.value().attr("finished").cast<std::int64_t>(), runCount);
        }
        throw;
    }
    std::vector<RunRows> rows;
    rows.reserve(sent.size());
    for (const py::handle run : sent) {
        rows.push_back(RowsOf(run));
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
    long double runs = static_cast<long double>(request.runs);
    for (const Parameter parameter : kParameters) {
        runs *= static_cast<long double>(request.Values(parameter).size());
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
    const std::vector<RunRows> rows = RunWithoutLock(plan, 1, 1, 1, quiet, py::none(), measuring);
    py::dict record("seed"_a = baseSeed, "chronons"_a = request.chronons,
                    "stop_at_extinction"_a = stop, "settings"_a = SettingsOf(rules),
                    "plan"_a = PlanColumns(plan));
    if (measuring.selection.Any()) {
        record["measures"] = MakeMeasuresTable(plan, measured, measuring.selection, record);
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
    for (const RuleParameter& p : kRuleParameters) {
        request.SetValues(p.parameter, ReadSweptValues(a[std::string(p.column)], p));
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
        for (const std::int32_t value : request.Values(p.parameter)) {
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
    for (const auto& [name, values] : SweptSettings(r)) {
        arguments[name] = values;
    }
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
    if (!executor.is_none() && measuring.selection.Any()) {
        throw py::value_error(
            "measure is computed on local threads only: give it without executor");
    }
    const std::vector<RunRows> rows =
        executor.is_none()
            ? RunWithoutLock(plan, 1, plan.RunCount(), threadCount, progress, stop, measuring)
            : RunOnExecutor(executor, PlanArguments(request, baseSeed), plan.RunCount(), progress,
                            stop);
    py::dict record("base_seed"_a = baseSeed, "runs"_a = request.runs,
                    "chronons"_a = request.chronons, "stop_at_extinction"_a = !request.noStop,
                    "settings"_a = settings, "plan"_a = PlanColumns(plan));
    if (measuring.selection.Any()) {
        record["measures"] = MakeMeasuresTable(plan, measured, measuring.selection, record);
    }
    return MakeSweepTable(plan, rows, record);
}

// An executor's task: the rows of `count` runs from run `first` on of the sweep that
// `arguments` (PlanArguments) make, each run an array of (chronon, fish, sharks), computed
// on one thread: the executor runs its tasks side by side.
py::list SweepPart(const py::dict& arguments, std::int64_t first, std::int64_t count) {
    static const CallForm partForm{
        "sweep part",
        {},
        0,
        Joined({"seed", "chronons", "runs", "stop_at_extinction"}, RuleKeywords()),
        0};
    const auto [request, baseSeed] =
        ReadSweepRequest(CallArguments(partForm, py::reinterpret_borrow<py::args>(py::tuple()),
                                       py::reinterpret_borrow<py::kwargs>(arguments)));
    const SweepPlan plan(request, baseSeed);
    if (first < 1 || count < 0 || first + count - 1 > plan.RunCount()) {
        throw py::value_error("the sweep has no runs " + std::to_string(first) + " to " +
                              std::to_string(first + count - 1));
    }
    SweepProgress quiet{py::none()};
    py::list runs;
    for (const RunRows& rows : RunWithoutLock(plan, first, count, 1, quiet, py::none())) {
        runs.append(RowsArray(rows));
    }
    return runs;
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

measure and measure_every measure every run's field as kelvane.run does:
table.measures(); they are computed on local threads, so not with an executor.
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
        Joined(RuleKeywords(), {"stop_at_extinction", "measure", "measure_every"}),
        0};
    m.def(
        "run",
        [](const py::args& args, const py::kwargs& kwargs) {
            return Run(CallArguments(runForm, args, kwargs));
        },
        WithSignature("run(seed, chronons, *, " + ruleParameters + ", " + stop +
                          ", measure=None, measure_every=None)",
                      kRunDoc)
            .c_str());

    // runs, threads and stop_at_extinction were once taken by position too.
    static const CallForm sweepForm{
        "sweep",
        {"seed", "chronons"},
        2,
        Joined(Joined({"runs", "threads", "stop_at_extinction"}, RuleKeywords()),
               {"progress", "stop", "executor", "measure", "measure_every"}),
        3};
    m.def(
        "sweep",
        [](const py::args& args, const py::kwargs& kwargs) {
            return Sweep(CallArguments(sweepForm, args, kwargs));
        },
        WithSignature("sweep(seed, chronons, *, runs=1, threads=None, " + stop + ", " +
                          ruleParameters +
                          ", progress=None, stop=None, executor=None, measure=None, "
                          "measure_every=None)",
                      kSweepDoc)
            .c_str());
    m.def("_sweep_part", &SweepPart, "arguments"_a, "first"_a, "count"_a,
          "_sweep_part(arguments, first, count)\n\nAn executor's task of sweep(executor=...): "
          "the rows of runs first .. first + count - 1, one (chronon, fish, sharks) array each.");
}
