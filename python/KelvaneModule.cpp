// The Python module `kelvane`: an ocean to step and read as numpy arrays, single runs and
// sweeps whose rows equal kelvane-batch's, computed with the interpreter lock released.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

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
#include "LiveOcean.h"
#include "OceanBinding.h"
#include "PlacementWarning.h"
#include "RuleKeywords.h"
#include "RunScheduler.h"
#include "RunSchema.h"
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

// Runs the plan on worker threads with the interpreter lock released. The calling thread
// takes the lock back briefly to look for signals, so that Ctrl-C (KeyboardInterrupt) or
// any other exception a signal handler raises ends the sweep promptly and is raised here,
// and to show the progress (whose errors end the sweep too).
std::vector<RunRows> RunWithoutLock(const SweepPlan& plan, unsigned threads,
                                    SweepProgress& progress) {
    progress.Start(plan.RunCount());
    std::optional<std::vector<RunRows>> rows;
    {
        py::gil_scoped_release release;
        rows = RunSweepPlan(plan, threads, [&progress](std::int64_t finished) {
            py::gil_scoped_acquire acquire;
            if (PyErr_CheckSignals() != 0) {
                return true;
            }
            try {
                progress.Show(finished);
            } catch (py::error_already_set& error) {
                error.restore();
                return true;
            }
            return false;
        });
    }
    if (!rows) {
        py::error_already_set stopped;  // what the signal handler or the progress raised
        progress.Finish();
        throw stopped;
    }
    progress.Show(plan.RunCount());
    progress.Finish();
    return std::move(*rows);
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

// The memory a sweep's table may need at most: every run to its last chronon, each row
// kept as the runs deliver it and then in the table's columns. A plan that needs more than
// the machine has is refused before it starts.
void CheckTableSize(std::int64_t runs, std::int64_t chronons, std::size_t rowBytes) {
    const long double rows = static_cast<long double>(runs) * static_cast<long double>(chronons);
    const long double bytes = rows * static_cast<long double>(rowBytes + sizeof(CycleCounts));
    const long double memory = static_cast<long double>(sysconf(_SC_PHYS_PAGES)) *
                               static_cast<long double>(sysconf(_SC_PAGE_SIZE));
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
        " chronons) and this machine has " + gigabytes(memory) +
        " of memory: ask for fewer runs or chronons, or let kelvane-batch write the rows to a "
        "file as they come (-o sweep.csv, and --summary summary.csv for one row per run)");
}

bool ReadStop(const py::object& value) {
    return value.is_none() ? Rules{}.stopAtExtinction : ReadSwitch(value, "stop_at_extinction");
}

py::object Run(const CallArguments& a) {
    const Rules rules = ReadRules(RuleArgumentsOf(a), Rules{});
    const auto baseSeed = static_cast<std::uint32_t>(ReadWhole(a["seed"], kSeedRange));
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
    const std::vector<RunRows> rows = RunWithoutLock(plan, 1, quiet);
    return MakeRunTable(rows.front(),
                        py::dict("seed"_a = baseSeed, "chronons"_a = request.chronons,
                                 "stop_at_extinction"_a = stop, "settings"_a = SettingsOf(rules),
                                 "plan"_a = PlanColumns(plan)));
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

py::object Sweep(const CallArguments& a) {
    SweepRequest request;
    const auto baseSeed = static_cast<std::uint32_t>(ReadWhole(a["seed"], kSeedRange));
    request.chronons = ReadWhole(a["chronons"], kChrononsRange);
    request.runs = a["runs"].is_none() ? 1 : ReadWhole(a["runs"], kRunsRange);
    const unsigned threadCount = ReadThreads(a["threads"]);
    const bool stop = ReadStop(a["stop_at_extinction"]);
    request.noStop = !stop;
    SweepProgress progress(a["progress"]);
    // Each parameter of the table by its keyword; the record keeps the values as tuples, so
    // that it cannot be changed through them, a switch's as True and False.
    py::dict settings;
    for (const RuleParameter& p : kRuleParameters) {
        request.SetValues(p.parameter, ReadSweptValues(a[std::string(p.column)], p));
        py::list items;
        for (const std::int32_t value : request.Values(p.parameter)) {
            items.append(p.variation == Variation::Switch ? py::object(py::bool_(value != 0))
                                                          : py::object(py::int_(value)));
        }
        settings[py::str(std::string(p.column))] = py::tuple(items);
    }
    CheckRunCount(request);
    const SweepPlan plan(request, baseSeed);
    CheckTableSize(plan.RunCount(), request.chronons, kSweepRowBytes);
    WarnOfPlacement(request.Values(Parameter::FishPercent),
                    request.Values(Parameter::SharkPercent));
    return MakeSweepTable(plan, RunWithoutLock(plan, threadCount, progress),
                          py::dict("base_seed"_a = baseSeed, "runs"_a = request.runs,
                                   "chronons"_a = request.chronons, "stop_at_extinction"_a = stop,
                                   "settings"_a = settings, "plan"_a = PlanColumns(plan)));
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
--no-stop). A setting given as None takes its default. The interpreter lock is released
while the run is computed; Ctrl-C raises KeyboardInterrupt.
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
whose table would not fit in the machine's memory is refused before any run.
)doc";

}  // namespace

}  // namespace kelvane

PYBIND11_MODULE(kelvane, m) {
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

    BindTables(m);
    BindOcean(m);
    BindSnapshots(m);
    RegisterStats(m);

    static const CallForm runForm{
        "run", {"seed", "chronons"}, 2, Joined(RuleKeywords(), {"stop_at_extinction"}), 0};
    m.def(
        "run",
        [](const py::args& args, const py::kwargs& kwargs) {
            return Run(CallArguments(runForm, args, kwargs));
        },
        WithSignature("run(seed, chronons, *, " + ruleParameters + ", " + stop + ")", kRunDoc)
            .c_str());

    // runs, threads and stop_at_extinction were once taken by position too.
    static const CallForm sweepForm{
        "sweep",
        {"seed", "chronons"},
        2,
        Joined(Joined({"runs", "threads", "stop_at_extinction"}, RuleKeywords()), {"progress"}),
        3};
    m.def(
        "sweep",
        [](const py::args& args, const py::kwargs& kwargs) {
            return Sweep(CallArguments(sweepForm, args, kwargs));
        },
        WithSignature("sweep(seed, chronons, *, runs=1, threads=None, " + stop + ", " +
                          ruleParameters + ", progress=None)",
                      kSweepDoc)
            .c_str());
}
