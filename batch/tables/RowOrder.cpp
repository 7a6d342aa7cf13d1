/*
 * Checks the order of a table's rows. RowOrder keeps, for the current run, the next chronon
 * expected (advancing by every_) and the previous one, and refuses a run number seen before.
 * RunLengths keeps the longest run and the shortest run that ended without an end event, and
 * reports when the two differ. Each check returns a message or nothing and leaves the location to
 * the caller.
 */
#include "RowOrder.h"

#include "SweepCsv.h"

namespace kelvane {

namespace {

// Why a chronon was expected, and for a table read as holding every chronon whose second
// row skips some, the --every it may have been written with.
std::string ChrononHint(std::int64_t expected, std::int64_t chronon, std::int64_t every) {
    if (expected == 1) {
        return " (a run starts at chronon 1)";
    }
    if (every > 1) {
        return " (" + EveryKthChronon(every) + " after chronon 1, and the run's last)";
    }
    // For example, with every 1 a run going from chronon 1 to 11 is expected at 2, and gets the
    // hint "--every 10".
    if (expected == 2 && chronon > 2) {
        return " (one chronon after the last; a table written with --every " +
               std::to_string(chronon - 1) + "?)";
    }
    return " (one chronon after the last)";
}

}  // namespace

std::optional<std::string> RowOrder::BeginRun(std::int64_t run) {
    // insert's second is false when the run was already in the set.
    if (!seen_.insert(run).second) {
        return "run " + std::to_string(run) +
               " again after other runs: the rows of a run must be together "
               "(sort joined shards by run)";
    }
    expected_ = 1;
    previous_ = 0;
    lastRowRead_ = false;
    return std::nullopt;
}

std::optional<std::string> RowOrder::Chronon(std::int64_t chronon) {
    if (lastRowRead_) {
        return "chronon " + std::to_string(chronon) + " after chronon " +
               std::to_string(previous_) + ", which is not " + EveryKthChronon(every_) +
               " and so must be the run's last";
    }
    // With every 10, chronons 1, 11 and 21 match and push the expected chronon to 31. A 25 lies
    // between 21 and 31, so it is taken as the run's last, and any row after it fails above.
    if (chronon == expected_) {
        expected_ += every_;
    } else if (previous_ > 0 && chronon > previous_ && chronon < expected_) {
        lastRowRead_ = true;  // a run's last chronon, kept wherever it is
    } else {
        return "chronon " + std::to_string(chronon) + ", expected " + std::to_string(expected_) +
               ChrononHint(expected_, chronon, every_);
    }
    previous_ = chronon;
    return std::nullopt;
}

void RunLengths::EndRun(std::int64_t run, std::int64_t lastChronon, bool endEvent) {
    if (lastChronon > longest_) {
        longest_ = lastChronon;
        longestRun_ = run;
    }
    // A shortRun_ of 0 counts as none recorded.
    if (!endEvent && (shortRun_ == 0 || lastChronon < short_)) {
        short_ = lastChronon;
        shortRun_ = run;
    }
}

std::optional<std::string> RunLengths::Problem() const {
    // There is nothing to report when every run ended with an event, or when the shortest such run
    // is as long as the longest.
    if (shortRun_ == 0 || short_ == longest_) {
        return std::nullopt;
    }
    return "run " + std::to_string(shortRun_) + " ends at chronon " + std::to_string(short_) +
           " without an end event, run " + std::to_string(longestRun_) + " at chronon " +
           std::to_string(longest_) + " (a table cut short, or rows filtered out?)";
}

}  // namespace kelvane
