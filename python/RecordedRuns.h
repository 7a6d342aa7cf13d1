#pragma once

// Measures of one's own: run's, sweep's and Ocean.step's record=f, a Python function of the
// ocean called at chronon 1, every record_every-th chronon after it and a run's last, whose
// returned mappings become the columns of a records table.

#include <pybind11/pybind11.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "SweepPlan.h"
#include "TableBinding.h"

namespace kelvane {

class Ocean;
class MersenneRandom;

// What record= and record_every= of `call` ask for: `function` None when nothing is
// recorded. TypeError for a record that is not callable or record_every without record,
// ValueError for an every below 1, before any run.
struct RecordRequest {
    pybind11::object function = pybind11::none();
    std::int64_t every = 1;

    bool Any() const { return !function.is_none(); }
};
RecordRequest ReadRecording(const pybind11::object& record, const pybind11::object& every,
                            const char* call);

// A record function's result as a row of its own: a dict of the mapping it returned.
// TypeError when it returned no mapping; with `before` (a row recorded before, or None),
// ValueError when the names differ from its names, saying `where` (" at chronon 5 than
// at chronon 1").
pybind11::dict RecordedRow(const pybind11::object& values, const pybind11::object& before,
                           const std::string& where);

// Adds the columns of recorded rows (dicts of the same names) to a table's `columns`: one
// numpy array of each name's values, as numpy.asarray makes it of them (integers stay
// integers). ValueError for a name the columns have already (such as "chronon").
void AppendRecordedColumns(std::vector<NamedColumn>& columns, const pybind11::list& rows);

// What the record function returned for the runs first .. first + count - 1 of a sweep,
// filled as they run: for each run a list of (chronon, row) pairs, in chronon order.
class SweepRecords {
public:
    SweepRecords(const RecordRequest& request, std::int64_t first, std::int64_t count);

    // The function that records `run` from its settled worlds (SweepWatch::settled). It is
    // called on the worker computing the run without the interpreter lock, which it takes
    // while the record function runs; the function gets a kelvane.Ocean showing a copy of
    // the run's ocean, so that whatever it does to it leaves the run as it is.
    std::function<void(const Ocean&, const MersenneRandom&)> Watch(const PlannedRun& run);

    // Run first + k's pairs at index k.
    const pybind11::list& Runs() const { return runs_; }
    // The pairs of one run of them.
    pybind11::object Run(std::int64_t run) const { return runs_[run - first_]; }

private:
    RecordRequest request_;
    std::int64_t first_;
    pybind11::list runs_;
};

// The records table of a sweep or a run: one row per run and recorded chronon, the run's
// columns as the long table has them (run, seed, the parameters), the chronon and the
// recorded columns. `runs` holds the (chronon, row) pairs of the plan's runs from `first`
// on, in run order, all of the same names (else ValueError naming the run and the chronon).
pybind11::object MakeRecordsTable(const SweepPlan& plan, const pybind11::sequence& runs,
                                  const pybind11::dict& record, std::int64_t first = 1);

}  // namespace kelvane
