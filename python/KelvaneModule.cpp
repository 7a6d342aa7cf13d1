// The Python module `kelvane`: an ocean to step and read as numpy arrays, single runs and
// sweeps whose rows equal kelvane-batch's, computed with the interpreter lock released.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "LiveOcean.h"
#include "RunScheduler.h"
#include "SettingValues.h"
#include "SweepRuns.h"

namespace py = pybind11;
using namespace pybind11::literals;

namespace kelvane {

namespace {

// ---- Tables ---------------------------------------------------------------------------

// Named numpy columns of equal length, in the order kelvane-batch writes them.
class Table {
public:
    Table(std::vector<std::string> names, std::vector<py::array> columns)
        : names_(std::move(names)), columns_(std::move(columns)) {}

    const std::vector<std::string>& Names() const { return names_; }
    const py::array& Column(std::size_t i) const { return columns_[i]; }
    py::array Column(const std::string& name) const {
        const auto found = std::find(names_.begin(), names_.end(), name);
        if (found == names_.end()) {
            throw py::key_error("no column '" + name + "'");
        }
        return columns_[static_cast<std::size_t>(found - names_.begin())];
    }
    py::ssize_t Rows() const { return columns_.empty() ? 0 : columns_.front().shape(0); }

    py::dict ToDict() const {
        py::dict columns;
        for (std::size_t i = 0; i < names_.size(); ++i) {
            columns[py::str(names_[i])] = columns_[i];
        }
        return columns;
    }
    py::object ToPandas() const {
        py::module_ pandas;
        try {
            pandas = py::module_::import("pandas");
        } catch (py::error_already_set& missing) {
            if (!missing.matches(PyExc_ImportError)) {
                throw;
            }
            throw py::import_error("to_pandas needs pandas (Debian: python3-pandas)");
        }
        return pandas.attr("DataFrame")(ToDict());
    }

private:
    std::vector<std::string> names_;
    std::vector<py::array> columns_;
};

// The two shapes of table, distinct types so that each names its columns.
class RunTable : public Table {
public:
    using Table::Table;
};
class SweepTable : public Table {
public:
    using Table::Table;
};

struct ColumnDoc {
    const char* name;
    const char* doc;
};

constexpr ColumnDoc kCycleColumns[] = {
    {"chronon", "The chronon shown in each cycle (int32)."},
    {"fish", "The number of fish in each cycle (int32)."},
    {"sharks", "The number of sharks in each cycle (int32)."},
};
constexpr ColumnDoc kRunColumns[] = {
    {"run", "The run number, from 1, in the batch runner's order (int64)."},
    {"seed",
     "The run's seed: kelvane.run with it and the row's settings repeats the run (uint32)."},
    {"fish_percent", "The run's initial fish share of the field in percent (int32)."},
    {"shark_percent", "The run's initial shark share of the field in percent (int32)."},
    {"fish_breed", "The run's breeding age of fish (int32)."},
    {"shark_breed", "The run's breeding age of sharks (int32)."},
    {"fasting", "The run's fasting time of sharks (int32)."},
    {"variant2", "Whether a meal lowers the fasting counter by 4 in the run (bool)."},
};

template <typename T>
std::pair<py::array, T*> NewColumn(std::size_t rows) {
    py::array_t<T> column(static_cast<py::ssize_t>(rows));
    T* data = column.mutable_data();
    return {std::move(column), data};
}

RunTable MakeRunTable(const RunRows& rows) {
    auto [chronon, c] = NewColumn<std::int32_t>(rows.size());
    auto [fish, f] = NewColumn<std::int32_t>(rows.size());
    auto [sharks, s] = NewColumn<std::int32_t>(rows.size());
    for (const CycleCounts& counts : rows) {
        *c++ = counts.chronon;
        *f++ = counts.fish;
        *s++ = counts.sharks;
    }
    return RunTable({"chronon", "fish", "sharks"}, {chronon, fish, sharks});
}

SweepTable MakeSweepTable(const SweepPlan& plan, const std::vector<RunRows>& runs) {
    std::size_t total = 0;
    for (const RunRows& rows : runs) {
        total += rows.size();
    }
    auto [run, r] = NewColumn<std::int64_t>(total);
    auto [seed, sd] = NewColumn<std::uint32_t>(total);
    auto [fishPercent, fp] = NewColumn<std::int32_t>(total);
    auto [sharkPercent, sp] = NewColumn<std::int32_t>(total);
    auto [fishBreed, fb] = NewColumn<std::int32_t>(total);
    auto [sharkBreed, sb] = NewColumn<std::int32_t>(total);
    auto [fasting, ft] = NewColumn<std::int32_t>(total);
    auto [variant2, v2] = NewColumn<bool>(total);
    auto [chronon, c] = NewColumn<std::int32_t>(total);
    auto [fish, f] = NewColumn<std::int32_t>(total);
    auto [sharks, s] = NewColumn<std::int32_t>(total);
    {
        py::gil_scoped_release release;  // the arrays are ours alone until returned
        std::size_t at = 0;
        for (std::size_t k = 0; k < runs.size(); ++k) {
            const PlannedRun planned = plan.Run(static_cast<std::int64_t>(k) + 1);
            const BatchSettings& settings = planned.settings;
            const std::size_t end = at + runs[k].size();
            std::fill(r + at, r + end, planned.number);
            std::fill(sd + at, sd + end, planned.seed);
            std::fill(fp + at, fp + end, settings.fishPercent);
            std::fill(sp + at, sp + end, settings.sharkPercent);
            std::fill(fb + at, fb + end, settings.fishBreed);
            std::fill(sb + at, sb + end, settings.sharkBreed);
            std::fill(ft + at, ft + end, settings.fasting);
            std::fill(v2 + at, v2 + end, settings.variant2);
            for (const CycleCounts& counts : runs[k]) {
                c[at] = counts.chronon;
                f[at] = counts.fish;
                s[at] = counts.sharks;
                ++at;
            }
        }
    }
    std::vector<std::string> names;
    for (const ColumnDoc& column : kRunColumns) {
        names.emplace_back(column.name);
    }
    for (const ColumnDoc& column : kCycleColumns) {
        names.emplace_back(column.name);
    }
    return SweepTable(std::move(names), {run, seed, fishPercent, sharkPercent, fishBreed,
                                         sharkBreed, fasting, variant2, chronon, fish, sharks});
}

// ---- Runs -----------------------------------------------------------------------------

// Runs the plan on worker threads with the interpreter lock released. The calling thread
// takes the lock back briefly to look for signals, so that Ctrl-C (KeyboardInterrupt) or
// any other exception a signal handler raises ends the sweep promptly and is raised here.
std::vector<RunRows> RunWithoutLock(const SweepPlan& plan, unsigned threads) {
    std::optional<std::vector<RunRows>> rows;
    {
        py::gil_scoped_release release;
        rows = RunSweepPlan(plan, threads, [] {
            py::gil_scoped_acquire acquire;
            return PyErr_CheckSignals() != 0;
        });
    }
    if (!rows) {
        throw py::error_already_set();  // the exception the signal handler raised
    }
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

RunTable Run(const py::object& seed, const py::object& chronons, const RuleArguments& arguments,
             const py::object& stopAtExtinction) {
    const Rules rules = ReadRules(arguments, Rules{});
    const auto baseSeed = static_cast<std::uint32_t>(ReadWhole(seed, kSeedRange));
    SweepRequest request;
    request.chronons = ReadWhole(chronons, kChrononsRange);
    request.noStop = !ReadSwitch(stopAtExtinction, "stop_at_extinction");
    for (const RuleParameter& p : kRuleParameters) {
        request.SetValues(p.parameter, {p.get(rules)});
    }
    const std::vector<RunRows> rows = RunWithoutLock(SweepPlan(request, baseSeed), 1);
    return MakeRunTable(rows.front());
}

SweepTable Sweep(const py::object& seed, const py::object& chronons, const py::object& runs,
                 const py::object& threads, const py::object& stopAtExtinction,
                 const RuleArguments& arguments) {
    SweepRequest request;
    const auto baseSeed = static_cast<std::uint32_t>(ReadWhole(seed, kSeedRange));
    request.chronons = ReadWhole(chronons, kChrononsRange);
    request.runs = ReadWhole(runs, kRunsRange);
    const unsigned threadCount = ReadThreads(threads);
    request.noStop = !ReadSwitch(stopAtExtinction, "stop_at_extinction");
    const Rules defaults;
    auto values = [](const py::object& value, const SettingRange& range, std::int32_t fallback) {
        return value.is_none() ? std::vector<std::int32_t>{fallback}
                               : ReadWholeValues(value, range);
    };
    SweepRequest& r = request;
    r.fishPercent = values(arguments.fishPercent, kFishPercentRange, defaults.fishPercent);
    r.sharkPercent = values(arguments.sharkPercent, kSharkPercentRange, defaults.sharkPercent);
    r.fishBreed = values(arguments.fishBreed, kFishBreedRange, defaults.fishBreed);
    r.sharkBreed = values(arguments.sharkBreed, kSharkBreedRange, defaults.sharkBreed);
    r.fasting = values(arguments.fasting, kFastingRange, defaults.fasting);
    r.variant2 = arguments.variant2.is_none() ? std::vector<bool>{defaults.variant2}
                                              : ReadSwitchValues(arguments.variant2, "variant2");
    CheckRunCount(request);
    const SweepPlan plan(request, baseSeed);
    return MakeSweepTable(plan, RunWithoutLock(plan, threadCount));
}

// ---- The ocean ------------------------------------------------------------------------

template <typename T>
py::array_t<T> Layer(const LiveOcean& ocean, void (LiveOcean::*copy)(T*) const) {
    py::array_t<T> layer({LiveOcean::Edge, LiveOcean::Edge});
    (ocean.*copy)(layer.mutable_data());
    return layer;
}

py::dict SettingsOf(const Rules& rules) {
    return py::dict("fish_percent"_a = rules.fishPercent, "shark_percent"_a = rules.sharkPercent,
                    "fish_breed"_a = rules.fishBreed, "shark_breed"_a = rules.sharkBreed,
                    "fasting"_a = rules.fasting, "variant2"_a = rules.variant2);
}

void Step(LiveOcean& ocean, const py::object& count) {
    const std::int64_t steps = ReadWhole(count, kStepCountRange);
    for (std::int64_t done = 0; done < steps; ++done) {
        // A long stepping loop answers Ctrl-C; the ocean stays at the chronon it reached.
        if (done % 256 == 255 && PyErr_CheckSignals() != 0) {
            throw py::error_already_set();
        }
        ocean.Step();
    }
}

// ---- Docstrings -----------------------------------------------------------------------

// A docstring that starts with the call's signature in the form Python's inspect reads
// (name(arguments), a line "--", an empty line), so that help(), editors and notebooks show
// the arguments with their defaults.
std::string WithSignature(const std::string& signature, const char* text) {
    return signature + "\n--\n\n" + text;
}

// The rules' keyword arguments with their defaults, as a signature lists them.
std::string RuleParameters(const Rules& d) {
    auto b = [](bool value) { return value ? "True" : "False"; };
    return "fish_percent=" + std::to_string(d.fishPercent) +
           ", shark_percent=" + std::to_string(d.sharkPercent) +
           ", fish_breed=" + std::to_string(d.fishBreed) +
           ", shark_breed=" + std::to_string(d.sharkBreed) +
           ", fasting=" + std::to_string(d.fasting) + ", variant2=" + b(d.variant2);
}

constexpr const char* kModuleDoc =
    R"doc(The Kelvane ocean for Python: fish and sharks on a 72 x 72 field whose edges wrap around.

- Ocean: one world to step chronon by chronon and look at as numpy arrays.
- run: one run's counts per cycle, as kelvane-batch prints them.
- sweep: many runs over settings and replicates, row for row kelvane-batch's long table,
  computed on all cores with the interpreter lock released.

The same seed and settings give the same numbers on every machine and in every host.
Settings: fish_percent and shark_percent (initial shares of the field, from 1), fish_breed
and shark_breed (breeding ages, 2..255), fasting (the fasting counter at which a shark
starves, 1..255) and variant2 (a meal lowers the fasting counter by 4 instead of resetting
it). A bad value raises ValueError naming the setting and its range; a value of the wrong
type raises TypeError.
)doc";

constexpr const char* kOceanDoc = R"doc(An ocean with its population placed, at chronon 1.

The population and every later chronon are drawn from a generator seeded with seed
(0..4294967295). After k calls of step(), (chronon, fish_count, shark_count) equals row k + 1
of `kelvane-batch --no-stop` with the same seed and settings. The settings can be changed
between steps with set(), as in the window.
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
variant2: True, False or a sequence of them such as (False, True)). Runs are numbered from 1
with fish_percent varying slowest, then shark_percent, fish_breed, shark_breed, fasting,
variant2, and the replicate fastest; run i gets the seed kelvane-batch derives from seed and
i (a sweep of one run uses seed itself). The rows equal `kelvane-batch --long` with the same
options, whatever the number of threads (None or 0: every core this process may use).

The runs go on worker threads with the interpreter lock released, so other Python threads
keep running; Ctrl-C stops the sweep within a fraction of a second with KeyboardInterrupt.
)doc";

constexpr const char* kTableDoc =
    R"doc(Named numpy columns of equal length, in kelvane-batch's column order.

len(table) is the number of rows, table["fish"] or table.fish a column, table.columns the
names in order; to_pandas() makes a pandas DataFrame, to_dict() a dict of the arrays.
)doc";

}  // namespace

}  // namespace kelvane

PYBIND11_MODULE(kelvane, m) {
    using namespace kelvane;
    py::options options;
    options.disable_function_signatures();  // every docstring starts with its own
    m.doc() = kModuleDoc;
    m.attr("__version__") = KELVANE_VERSION;
    m.attr("FIELD_EDGE") = LiveOcean::Edge;
    const Rules defaults;
    const std::string ruleParameters = RuleParameters(defaults);
    const std::string stop =
        std::string("stop_at_extinction=") + (defaults.stopAtExtinction ? "True" : "False");

    py::class_<Table> table(m, "Table", kTableDoc);
    table
        .def_property_readonly(
            "columns",
            [](const Table& t) {
                py::tuple names(t.Names().size());
                for (std::size_t i = 0; i < t.Names().size(); ++i) {
                    names[i] = py::str(t.Names()[i]);
                }
                return names;
            },
            "The column names, in order.")
        .def("__len__", &Table::Rows, "__len__($self)\n--\n\nThe number of rows.")
        .def(
            "__getitem__", [](const Table& t, const std::string& name) { return t.Column(name); },
            py::arg("name"),
            "__getitem__($self, name)\n--\n\nThe column with that name; KeyError for an "
            "unknown name.")
        .def("to_pandas", &Table::ToPandas,
             "to_pandas($self)\n--\n\nThe table as a pandas DataFrame (needs pandas; the "
             "columns are copied).")
        .def("to_dict", &Table::ToDict,
             "to_dict($self)\n--\n\nThe columns as a dict of numpy arrays, in order.")
        .def("__repr__", [](const py::object& self) {
            const auto& t = self.cast<const Table&>();
            std::string names;
            for (const std::string& name : t.Names()) {
                names += (names.empty() ? "" : ", ") + name;
            }
            const std::string type = py::str(self.get_type().attr("__name__"));
            return "<kelvane." + type + " of " + std::to_string(t.Rows()) + " rows: " + names + ">";
        });

    py::class_<RunTable, Table> runTable(m, "RunTable",
                                         "One run's counts per cycle: chronon, fish, sharks.");
    py::class_<SweepTable, Table> sweepTable(
        m, "SweepTable",
        "A sweep's long table: run, seed, fish_percent, shark_percent, fish_breed, "
        "shark_breed, fasting, variant2, chronon, fish, sharks; one row per run and cycle.");
    std::size_t index = 0;
    for (const ColumnDoc& column : kRunColumns) {
        sweepTable.def_property_readonly(
            column.name, [index](const Table& t) { return t.Column(index); }, column.doc);
        ++index;
    }
    for (const ColumnDoc& column : kCycleColumns) {
        sweepTable.def_property_readonly(
            column.name, [index](const Table& t) { return t.Column(index); }, column.doc);
        runTable.def_property_readonly(
            column.name,
            [index](const Table& t) { return t.Column(index - std::size(kRunColumns)); },
            column.doc);
        ++index;
    }

    py::class_<LiveOcean>(m, "Ocean", kOceanDoc)
        .def(py::init([](const py::object& seed, const py::object& fishPercent,
                         const py::object& sharkPercent, const py::object& fishBreed,
                         const py::object& sharkBreed, const py::object& fasting,
                         const py::object& variant2) {
                 const auto s = static_cast<std::uint32_t>(ReadWhole(seed, kSeedRange));
                 const Rules rules = ReadRules(
                     {fishPercent, sharkPercent, fishBreed, sharkBreed, fasting, variant2},
                     Rules{});
                 return std::make_unique<LiveOcean>(s, rules);
             }),
             py::arg("seed"), py::arg("fish_percent") = defaults.fishPercent,
             py::arg("shark_percent") = defaults.sharkPercent,
             py::arg("fish_breed") = defaults.fishBreed,
             py::arg("shark_breed") = defaults.sharkBreed, py::arg("fasting") = defaults.fasting,
             py::arg("variant2") = defaults.variant2,
             WithSignature("__init__(self, seed, " + ruleParameters + ")", kOceanDoc).c_str())
        .def("step", &Step, py::arg("count") = 1,
             "step($self, count=1)\n--\n\nComputes `count` chronons (0..2147483647). Ctrl-C "
             "ends a long call between two chronons with KeyboardInterrupt.")
        .def(
            "place",
            [](LiveOcean& ocean, const py::object& seed) {
                if (seed.is_none()) {
                    ocean.Place();
                } else {
                    ocean.Place(static_cast<std::uint32_t>(ReadWhole(seed, kSeedRange)));
                }
            },
            py::arg("seed") = py::none(),
            "place($self, seed=None)\n--\n\nPlaces a fresh population with the current settings, "
            "at chronon 1: drawn from "
            "the ocean's generator as it stands (the window's \"Initial situation\"), or from "
            "a new one seeded with `seed`. Ocean(s, ...) equals Ocean(any, ...).place(s).")
        .def(
            "set",
            [](LiveOcean& ocean, const py::object& fishPercent, const py::object& sharkPercent,
               const py::object& fishBreed, const py::object& sharkBreed, const py::object& fasting,
               const py::object& variant2) {
                ocean.SetRules(
                    ReadRules({fishPercent, sharkPercent, fishBreed, sharkBreed, fasting, variant2},
                              ocean.CurrentRules()));
            },
            py::kw_only(), py::arg("fish_percent") = py::none(),
            py::arg("shark_percent") = py::none(), py::arg("fish_breed") = py::none(),
            py::arg("shark_breed") = py::none(), py::arg("fasting") = py::none(),
            py::arg("variant2") = py::none(),
            "set($self, *, fish_percent=None, shark_percent=None, fish_breed=None, "
            "shark_breed=None, fasting=None, variant2=None)\n--\n\n"
            "Changes the settings given (the others stay); they act from the next step on, "
            "the percentages at the next place(). All are checked before any changes.")
        .def_property_readonly(
            "settings", [](const LiveOcean& ocean) { return SettingsOf(ocean.CurrentRules()); },
            "The current settings as a dict, keyed like the constructor's arguments.")
        .def_property_readonly("chronon", &LiveOcean::Chronon, "The number of the chronon shown.")
        .def_property_readonly("fish_count", &LiveOcean::FishCount, "The number of fish.")
        .def_property_readonly("shark_count", &LiveOcean::SharkCount,
                               "The number of sharks (a fish wins a cell it shares with one).")
        .def_property_readonly("extinct", &LiveOcean::FishExtinctOrFull,
                               "True when no fish are left or fish fill the field: a run with "
                               "stop_at_extinction ends at such a chronon.")
        .def_property_readonly(
            "fish_ages",
            [](const LiveOcean& ocean) { return Layer(ocean, &LiveOcean::CopyFishAges); },
            "A new 72 x 72 uint8 array of the fish's ages, indexed [y, x] like an image (row 0 "
            "at the top); 0 where there is no fish.")
        .def_property_readonly(
            "shark_ages",
            [](const LiveOcean& ocean) { return Layer(ocean, &LiveOcean::CopySharkAges); },
            "A new 72 x 72 uint8 array of the sharks' ages, indexed [y, x]; 0 where no shark "
            "is shown (a fish wins a cell it shares with a shark).")
        .def_property_readonly(
            "fasting", [](const LiveOcean& ocean) { return Layer(ocean, &LiveOcean::CopyFasting); },
            "A new 72 x 72 int32 array of the sharks' fasting counters, indexed [y, x]; 0 where "
            "no shark is shown.")
        .def("__repr__", [](const LiveOcean& ocean) {
            return "<kelvane.Ocean chronon=" + std::to_string(ocean.Chronon()) +
                   " fish=" + std::to_string(ocean.FishCount()) +
                   " sharks=" + std::to_string(ocean.SharkCount()) + ">";
        });

    m.def(
        "run",
        [](const py::object& seed, const py::object& chronons, const py::object& fishPercent,
           const py::object& sharkPercent, const py::object& fishBreed,
           const py::object& sharkBreed, const py::object& fasting, const py::object& variant2,
           const py::object& stopAtExtinction) {
            return Run(seed, chronons,
                       {fishPercent, sharkPercent, fishBreed, sharkBreed, fasting, variant2},
                       stopAtExtinction);
        },
        py::arg("seed"), py::arg("chronons"), py::kw_only(),
        py::arg("fish_percent") = defaults.fishPercent,
        py::arg("shark_percent") = defaults.sharkPercent,
        py::arg("fish_breed") = defaults.fishBreed, py::arg("shark_breed") = defaults.sharkBreed,
        py::arg("fasting") = defaults.fasting, py::arg("variant2") = defaults.variant2,
        py::arg("stop_at_extinction") = defaults.stopAtExtinction,
        WithSignature("run(seed, chronons, *, " + ruleParameters + ", " + stop + ")", kRunDoc)
            .c_str());

    m.def(
        "sweep",
        [](const py::object& seed, const py::object& chronons, const py::object& runs,
           const py::object& threads, const py::object& stopAtExtinction,
           const py::object& fishPercent, const py::object& sharkPercent,
           const py::object& fishBreed, const py::object& sharkBreed, const py::object& fasting,
           const py::object& variant2) {
            return Sweep(seed, chronons, runs, threads, stopAtExtinction,
                         {fishPercent, sharkPercent, fishBreed, sharkBreed, fasting, variant2});
        },
        py::arg("seed"), py::arg("chronons"), py::arg("runs") = 1, py::arg("threads") = py::none(),
        py::arg("stop_at_extinction") = defaults.stopAtExtinction, py::kw_only(),
        py::arg("fish_percent") = defaults.fishPercent,
        py::arg("shark_percent") = defaults.sharkPercent,
        py::arg("fish_breed") = defaults.fishBreed, py::arg("shark_breed") = defaults.sharkBreed,
        py::arg("fasting") = defaults.fasting, py::arg("variant2") = defaults.variant2,
        WithSignature(
            "sweep(seed, chronons, runs=1, threads=None, " + stop + ", *, " + ruleParameters + ")",
            kSweepDoc)
            .c_str());
}
