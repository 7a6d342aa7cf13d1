#include "RecordedRuns.h"

#include <pybind11/numpy.h>

#include <memory>
#include <utility>

#include "LiveOcean.h"
#include "MeasuresTable.h"
#include "Ocean.h"
#include "PythonOcean.h"
#include "RunColumns.h"
#include "RunSchema.h"
#include "SettingValues.h"

namespace py = pybind11;

namespace kelvane {

namespace {

constexpr SettingRange kRecordEveryRange{"record_every", 1, kInt32Max};

std::string TypeName(const py::handle& value) {
    return std::string(py::str(py::type::handle_of(value).attr("__name__")));
}

}  // namespace

RecordRequest ReadRecording(const py::object& record, const py::object& every, const char* call) {
    RecordRequest request;
    if (record.is_none()) {
        if (!every.is_none()) {
            throw py::type_error(std::string(call) + "(record_every=...) goes with record=...");
        }
        return request;
    }
    if (!PyCallable_Check(record.ptr())) {
        throw py::type_error("record must be a function of the ocean, not " + TypeName(record));
    }
    request.function = record;
    request.every = every.is_none() ? 1 : ReadWhole(every, kRecordEveryRange);
    return request;
}

py::dict RecordedRow(const py::object& values, const py::object& before, const std::string& where) {
    // A mapping as dict() takes one: with keys() (a list would pass PyMapping_Check).
    if (!py::hasattr(values, "keys") || py::isinstance<py::str>(values)) {
        throw py::type_error(
            "record must return a mapping of column names to numbers, such as "
            "{\"old_fish\": ...}, not " +
            TypeName(values));
    }
    py::dict row(values);
    for (const auto& name : row) {
        if (!py::isinstance<py::str>(name.first)) {
            throw py::type_error("record must return names that are str, not " +
                                 std::string(py::repr(name.first)));
        }
    }
    if (!before.is_none() && !row.attr("keys")().equal(before.attr("keys")())) {
        throw py::value_error("record returned other names" + where + ": " +
                              std::string(py::repr(py::list(row))) + " instead of " +
                              std::string(py::repr(py::list(before))));
    }
    return row;
}

void AppendRecordedColumns(std::vector<NamedColumn>& columns, const py::list& rows) {
    if (rows.empty()) {
        return;
    }
    const py::object asarray = py::module_::import("numpy").attr("asarray");
    for (const auto& name : rows[0].cast<py::dict>()) {
        const std::string text = py::str(name.first);
        for (const NamedColumn& column : columns) {
            if (column.first == text) {
                throw py::value_error("record returned the name '" + text +
                                      "', a column the table has already: name it otherwise");
            }
        }
        py::list values;
        for (const py::handle row : rows) {
            values.append(row[name.first]);
        }
        columns.emplace_back(text, asarray(values));
    }
}

SweepRecords::SweepRecords(const RecordRequest& request, std::int64_t first, std::int64_t count)
    : request_(request), first_(first) {
    for (std::int64_t k = 0; k < count; ++k) {
        runs_.append(py::list());
    }
}

namespace {

// The interpreter lock on one of a sweep's worker threads (threads Python did not start).
// The thread's Python state is made at its first call and kept until the thread ends (its
// sweep waits for that with the lock released): made and dropped for each call, as a plain
// acquire does on such a thread, it maps and unmaps memory every time, which costs several
// times a small record function.
class WorkerLock {
public:
    WorkerLock() { PyEval_RestoreThread(Kept().state); }
    ~WorkerLock() { PyEval_SaveThread(); }
    WorkerLock(const WorkerLock&) = delete;
    WorkerLock& operator=(const WorkerLock&) = delete;

private:
    struct KeptState {
        PyGILState_STATE gil = PyGILState_Ensure();
        PyThreadState* state = PyEval_SaveThread();
        ~KeptState() {
            PyEval_RestoreThread(state);
            PyGILState_Release(gil);
        }
    };
    static KeptState& Kept() {
        thread_local KeptState kept;
        return kept;
    }
};

// The kelvane.Ocean a run's record function is shown, kept from one call to the next (and
// made to show the run anew each time) while nobody else holds it: a record function that
// keeps the ocean it was given gets a new one next time. Dropped with the run, on its worker.
struct ShownOcean {
    PyObject* object = nullptr;  // a reference of ours, or none yet

    ShownOcean() = default;
    ShownOcean(const ShownOcean&) = delete;
    ShownOcean& operator=(const ShownOcean&) = delete;
    ~ShownOcean() {
        if (object != nullptr) {
            py::gil_scoped_acquire acquire;
            Py_DECREF(object);
        }
    }

    // With the interpreter lock: the ocean to show the run's `ocean` in.
    py::handle Showing(const PlannedRun& run, const Ocean& ocean, const MersenneRandom& random) {
        if (object != nullptr && Py_REFCNT(object) > 1) {
            Py_DECREF(object);
            object = nullptr;
        }
        if (object == nullptr) {
            object = py::cast(std::make_unique<PythonOcean>(
                                  std::make_unique<LiveOcean>(run.seed, run.settings)))
                         .release()
                         .ptr();
        }
        py::handle(object).cast<PythonOcean&>().Use().ShowRun(ocean, random, run.seed);
        return object;
    }
};

}  // namespace

std::function<void(const Ocean&, const MersenneRandom&)> SweepRecords::Watch(
    const PlannedRun& run) {
    const auto index = static_cast<std::size_t>(run.number - first_);
    return [this, run, index, cycles = RecordedCycles(request_.every, run.settings),
            shown = std::make_shared<ShownOcean>()](const Ocean& ocean,
                                                    const MersenneRandom& random) mutable {
        if (!cycles.Next(ocean)) {
            return;
        }
        const WorkerLock lock;
        const py::object values = request_.function(shown->Showing(run, ocean, random));
        runs_[index].cast<py::list>().append(
            py::make_tuple(ocean.Chronon(), RecordedRow(values, py::none(), "")));
    };
}

py::object MakeRecordsTable(const SweepPlan& plan, const py::sequence& runs, const py::dict& record,
                            std::int64_t first) {
    std::size_t total = 0;
    for (const py::handle run : runs) {
        total += py::len(run);
    }
    RunColumnArrays arrays(total);
    auto [chronon, c] = NewColumn<std::int32_t>(total);
    py::list rows;
    py::object firstRow = py::none();
    std::string firstAt;  // " in run 1 at chronon 1"
    std::size_t at = 0;
    for (std::size_t k = 0; k < runs.size(); ++k) {
        const PlannedRun planned = plan.Run(first + static_cast<std::int64_t>(k));
        const py::list pairs = runs[k];  // a list made here or sent back by a task
        arrays.Fill(at, at + pairs.size(), planned);
        for (const py::handle pair : pairs) {
            const auto chrononOf = pair[py::int_(0)].cast<std::int32_t>();
            const std::string where = " in run " + std::to_string(planned.number) + " at chronon " +
                                      std::to_string(chrononOf);
            rows.append(RecordedRow(pair[py::int_(1)], firstRow, where + " than" + firstAt));
            if (firstRow.is_none()) {
                firstRow = rows[0];
                firstAt = where;
            }
            c[at++] = chrononOf;
        }
    }
    std::vector<NamedColumn> columns = arrays.Columns();
    columns.emplace_back(RunSchema::CycleColumns()[0].name, chronon);
    AppendRecordedColumns(columns, rows);
    return MakeTable(TableKind::Columns, columns, record);
}

}  // namespace kelvane
