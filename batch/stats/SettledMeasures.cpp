/*
 * Gathers, for each combination of parameters, every run's mean of the chosen columns over its
 * chronons past the settling cycles. Row notices a new run when the run column changes, closes the
 * previous run through EndRun, keys the new one by the integer parameter cells, and then adds each
 * finite value past settling to per-column sums. EndRun turns those sums into one mean per column
 * and adds it to the combination's Moments. The caller must call EndRun after the last row, or the
 * final run is never counted.
 */
#include "SettledMeasures.h"

#include <algorithm>
#include <cmath>

#include "RunSummary.h"

namespace kelvane::stats {

SettledMeasures::SettledMeasures(const std::vector<std::string>& header,
                                 std::vector<std::string> columns)
    : header_(header), columns_(std::move(columns)) {
    // An absent name yields the header's size, which Row's bound check on at_ then treats as no
    // column.
    auto find = [this](const std::string& name) {
        return static_cast<std::size_t>(std::find(header_.begin(), header_.end(), name) -
                                        header_.begin());
    };
    // If "run" or "chronon" is missing, the index equals the header size and Row rejects every
    // row.
    runColumn_ = find("run");
    chrononColumn_ = find("chronon");
    for (const std::string& name : columns_) {
        at_.push_back(find(name));
    }
}

bool SettledMeasures::Has(const std::string& name) const {
    return std::find(header_.begin(), header_.end(), name) != header_.end();
}

const SettledMeasures::Combination* SettledMeasures::Find(
    const std::vector<std::int32_t>& parameters) const {
    const auto found = index_.find(parameters);
    return found == index_.end() ? nullptr : &combinations_[found->second];
}

void SettledMeasures::EndRun() {
    // A second EndRun with no rows in between returns here, so closing twice adds nothing.
    if (!reading_) {
        return;
    }
    reading_ = false;
    Combination& combination = combinations_[combination_];
    if (settled_) {
        ++combination.runs;
    }
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        // A column with no finite value past settling adds no mean, so means[c].Count() can be
        // below runs.
        if (counts_[c] > 0) {
            combination.means[c].Add(sums_[c] / static_cast<double>(counts_[c]));
        }
    }
}

void SettledMeasures::Row(const std::vector<double>& values) {
    // The parameters lie between the seed and the chronon.
    if (values.size() != header_.size() || chrononColumn_ >= header_.size() ||
        runColumn_ + 2 > chrononColumn_) {
        return;
    }
    // Only adjacency groups rows: a run number seen again after another run starts a fresh run of
    // its combination.
    if (!reading_ || values[runColumn_] != run_) {
        EndRun();
        reading_ = true;
        run_ = values[runColumn_];
        std::vector<std::int32_t> key;
        for (std::size_t c = runColumn_ + 2; c < chrononColumn_; ++c) {
            key.push_back(static_cast<std::int32_t>(values[c]));
        }
        // try_emplace keeps the first index, so combinations stay in the order of their first
        // runs.
        const auto [at, added] = index_.try_emplace(key, combinations_.size());
        if (added) {
            combinations_.push_back({key, 0, std::vector<Moments>(columns_.size())});
        }
        combination_ = at->second;
        settled_ = false;
        sums_.assign(columns_.size(), 0);
        counts_.assign(columns_.size(), 0);
    }
    // With kSettlingCycles N, chronon N is skipped and N+1 is the first counted.
    if (values[chrononColumn_] <= static_cast<double>(RunSummary::kSettlingCycles)) {
        return;
    }
    settled_ = true;
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        // NaN from empty cells and infinities count toward neither sum nor count.
        if (at_[c] < values.size() && std::isfinite(values[at_[c]])) {
            sums_[c] += values[at_[c]];
            ++counts_[c];
        }
    }
}

}  // namespace kelvane::stats
