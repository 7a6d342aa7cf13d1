#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "SweepPlan.h"

namespace kelvane {

// Joins the parts that the shards of a sweep wrote into the files one machine would have
// written, after checking them against the plan: every run of the plan present exactly
// once, with the seed and parameters the plan gives it; each run's rows complete (chronons
// from 1, one after the other, ending at the plan's last chronon or at the event that
// stopped the run); one header, the sweep table's or the summary's, which tells a part's
// kind. Parts may hold their runs in any order, but each run's rows together. When the
// replicates stop early, a combination's runs are its first ones up to the end of a batch
// (or its cap), the rest skipped.
//
// Only where the runs are found is kept (part and byte range), so parts of any size join
// in memory proportional to the number of runs; the join copies the bytes of the parts,
// which makes it byte-identical to the one-machine sweep.
//
// Tables written with --every K (`every` > 1) hold of each run chronon 1, every K-th after
// it and the run's last chronon (at the plan's last or at the event that stopped it), the
// same K in every part.
//
// The parts of the measures table (--measures), when their form is given, join the same way:
// their header tells them, each run's rows start with the run columns the plan gives it and
// keep chronon 1, every K-th after it (the form's `every`) and the run's last (RowOrder),
// ending where the run ended.
struct MeasuresForm {
    std::string header;  // with its line end; empty: the parts hold no measures
    std::int64_t every = 1;
};

class ShardJoin {
public:
    explicit ShardJoin(const SweepPlan& plan, std::int64_t every = 1, MeasuresForm measures = {});

    // Reads and checks the parts. Nothing, or one line naming the first problem: the
    // missing, duplicated or foreign run and the part it came from.
    std::optional<std::string> Check(const std::vector<std::string>& parts);

    // Whether the parts held sweep tables, summaries: the outputs there is something for.
    bool HasTable() const { return tableParts_ > 0; }
    bool HasSummary() const { return summaryParts_ > 0; }
    bool HasMeasures() const { return measuresParts_ > 0; }
    // Write the joined files after a successful Check; throw a WriteFailure when a part can
    // no longer be read. A failed write stops the copy and leaves `out` failed,
    // for the caller to report with the output's name.
    // `endFrame`, when given, is called after the header and after each run: a compressed
    // table then gets the frames a sweep gives it, and so the same bytes.
    void WriteTable(std::ostream& out, const std::function<void()>& endFrame = nullptr) const;
    void WriteSummary(std::ostream& out) const;
    void WriteMeasures(std::ostream& out, const std::function<void()>& endFrame = nullptr) const;

private:
    // Where a run's rows are: in which part, from which byte, how many bytes.
    struct Extent {
        std::int32_t part = -1;  // -1: not seen yet
        std::int64_t offset = 0;
        std::int64_t length = 0;
        std::int64_t rows = 0;  // a summary's: the run's cycles
        std::int64_t line = 0;  // the line the run starts on, for messages
        std::int64_t last = 0;  // a table's: the chronon of the run's last row
    };
    class PartReader;

    std::optional<std::string> ReadTable(PartReader& part);
    std::optional<std::string> ReadSummary(PartReader& part);
    std::optional<std::string> ReadMeasures(PartReader& part);
    // Whether a run whose last row (at `line` of `part`) is `chronon` with `fish` ended
    // there: at the plan's last chronon or at an event that stops it; names the problem.
    std::optional<std::string> EndProblem(const std::string& part, std::int64_t line,
                                          std::int64_t run, std::int64_t chronon,
                                          std::int64_t fish) const;
    // Checks the first row of a run: a run of the plan, seen once, with its run columns.
    std::optional<std::string> CheckRunStart(const PartReader& part, std::int64_t run,
                                             const std::vector<Extent>& seen,
                                             const std::string& row) const;
    // Whether a row starts with the run columns the plan gives its run; names the first
    // column that differs.
    static std::optional<std::string> RunColumnsProblem(const PartReader& part, std::int64_t run,
                                                        const std::string& row,
                                                        const std::string& expected);
    std::optional<std::string> CheckComplete() const;
    // When the replicates stop early: whether each combination's runs in `extents` are its
    // first ones, as many as a stop allows (SweepPlan::StopsEarly); names the first that is not.
    std::optional<std::string> SkippedWrongly(const std::vector<Extent>& extents,
                                              const char* kind) const;
    void Copy(std::ostream& out, const char* header, const std::vector<Extent>& extents,
              const std::function<void()>& endFrame) const;

    const SweepPlan& plan_;
    std::int64_t every_;  // the table keeps chronon 1 and every every_-th after it
    std::vector<std::string> parts_;
    std::vector<Extent> table_;
    std::vector<Extent> summary_;
    MeasuresForm measuresForm_;
    std::vector<Extent> measures_;
    int tableParts_ = 0;
    int summaryParts_ = 0;
    int measuresParts_ = 0;
};

}  // namespace kelvane
