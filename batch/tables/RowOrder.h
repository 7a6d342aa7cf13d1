#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace kelvane {

// The order every reader of a table of runs holds its rows to (kelvane-batch --from, the
// Python module's statistics of a mapping or a DataFrame), one row at a time: the rows of a
// run together and each run once; its chronons from 1 and one apart, or, for a table
// written with --every K, chronon 1, every K-th after it and the run's last, which may
// come sooner. Each problem is its cause alone, worded alike for every host (e.g. "chronon
// 169, expected 1 (a run starts at chronon 1)"); the caller says where: file and line, or
// the row.
class RowOrder {
public:
    explicit RowOrder(std::int64_t every = 1) : every_(every) {}

    // A row of run `run` when the run before was another (a three-column table's one run
    // is run 0): the cause when the run had rows already.
    std::optional<std::string> BeginRun(std::int64_t run);
    // The chronon of the current run's next row: the cause when it is not the one expected.
    std::optional<std::string> Chronon(std::int64_t chronon);
    // The chronon of the current run's latest row (0 before its first).
    std::int64_t LastChronon() const { return previous_; }
    bool Holds(std::int64_t run) const { return seen_.contains(run); }

private:
    std::int64_t every_;
    std::set<std::int64_t> seen_;
    std::int64_t expected_ = 1;  // the next chronon the table keeps of the current run
    std::int64_t previous_ = 0;  // the chronon of the current run's latest row
    bool lastRowRead_ = false;   // the current run had a row off the kept chronons: its last
};

// A table of every chronon, read without its summary or plan: a run that ends without an
// end event before the longest run ends was cut (rows filtered out, the table cut short).
// Fed each run's length and whether its last row showed an end event that stops a run.
class RunLengths {
public:
    void EndRun(std::int64_t run, std::int64_t lastChronon, bool endEvent);
    // The cause when a run ended too soon, naming it and the longest run.
    std::optional<std::string> Problem() const;

private:
    std::int64_t longestRun_ = 0;
    std::int64_t longest_ = 0;
    std::int64_t shortRun_ = 0;  // the first run that ended without an event, the shortest
    std::int64_t short_ = 0;
};

}  // namespace kelvane
