/*
 * Numbers a sweep's runs and maps each number back to its combination, replicate, seed and
 * settings. The constructor fixes the counts and, for a design, the cumulative last run of each
 * row. Run, FirstRun and Replicates look up through those ends, while plain sweeps use arithmetic
 * on the fixed replicate count. Sharding takes every count-th run, or, when replicates stop early,
 * every count-th combination whole.
 */
#include "SweepPlan.h"

#include <algorithm>

namespace kelvane {

SweepPlan::SweepPlan(const SweepRequest& request, std::uint32_t baseSeed)
    : request_(request), baseSeed_(baseSeed) {
    for (const RuleParameter& p : kRuleParameters) {
        auto& values = values_[static_cast<std::size_t>(p.parameter)];
        values = request_.Values(p.parameter);
        // The combination count is the product of the list sizes: lists of 2, 3 and 1 values give
        // 6 combinations.
        combinationCount_ *= static_cast<std::int64_t>(values.size());
    }
    runCount_ = combinationCount_ * request_.runs;
    if (!request_.design.empty()) {
        combinationCount_ = static_cast<std::int64_t>(request_.design.size());
        runCount_ = 0;
        for (const DesignRow& row : request_.design) {
            // A row whose runs is 0 falls back to the request's runs. Rows of 3, 0 and 2 runs with
            // runs = 5 give ends 3, 8 and 10, and 10 runs in all.
            runCount_ += row.runs > 0 ? row.runs : request_.runs;
            designEnds_.push_back(runCount_);
        }
    }
    if (StopsEarly() && !designEnds_.empty()) {
        std::int64_t runs = 0;
        // Walks the shard's combinations (index - 1, then index - 1 + count, and so on) and sums
        // their caps, so that shardEnds_ can map a position within the shard to its row.
        for (std::int64_t c = request_.shard.index - 1; c < combinationCount_;
             c += request_.shard.count) {
            runs += Replicates(c);
            shardEnds_.push_back(runs);
        }
    }
}

std::int64_t SweepPlan::Replicates(std::int64_t combination) const {
    return designEnds_.empty()
               ? request_.runs
               : designEnds_[static_cast<std::size_t>(combination)] - FirstRun(combination) + 1;
}

std::int64_t SweepPlan::FirstRun(std::int64_t combination) const {
    if (designEnds_.empty()) {
        return combination * request_.runs + 1;
    }
    // With ends 3, 8 and 10, combination 1 starts at run 4 and has 8 - 4 + 1 = 5 replicates.
    return combination == 0 ? 1 : designEnds_[static_cast<std::size_t>(combination - 1)] + 1;
}

BatchSettings SweepPlan::Combination(std::int64_t combination) const {
    BatchSettings s;
    s.chronons = request_.chronons;
    s.stopAtExtinction = !request_.noStop;
    if (!request_.design.empty()) {
        const DesignRow& row = request_.design[static_cast<std::size_t>(combination)];
        for (std::size_t i = 0; i < kParameterCount; ++i) {
            kRuleParameters[i].set(s, row.values[i]);
        }
        return s;
    }
    // Mixed-radix digits, the last parameter fastest.
    for (std::size_t i = kParameterCount; i-- > 0;) {
        const std::vector<std::int32_t>& values = values_[i];
        const auto radix = static_cast<std::int64_t>(values.size());
        // Example with lists of 2 and 3 values and combination 4: the last parameter takes index 4
        // % 3 = 1, then 4 / 3 = 1 gives the first parameter index 1.
        kRuleParameters[i].set(s, values[static_cast<std::size_t>(combination % radix)]);
        combination /= radix;
    }
    return s;
}

PlannedRun SweepPlan::Run(std::int64_t number) const {
    PlannedRun run;
    run.number = number;
    // upper_bound finds the first row whose last run is at least number. With ends 3, 8 and 10,
    // run 4 (number - 1 = 3) falls in row 1, and run 3 falls in row 0.
    run.combination = designEnds_.empty()
                          ? (number - 1) / request_.runs
                          : std::upper_bound(designEnds_.begin(), designEnds_.end(), number - 1) -
                                designEnds_.begin();
    run.replicate = number - FirstRun(run.combination);
    run.settings = Combination(run.combination);
    // Every run of a sweep gets its own seed from its number, so a run's seed does not depend on
    // which shard runs it.
    run.seed = IsSweep() ? RunSeed(baseSeed_, static_cast<std::uint32_t>(number)) : baseSeed_;
    return run;
}

std::int64_t SweepPlan::ShardRunCount() const {
    const ShardChoice& shard = request_.shard;
    if (StopsEarly()) {
        if (!shardEnds_.empty()) {
            return shardEnds_.back();
        }
        // Without a design every combination has runs replicates. The shard therefore holds the
        // combinations whose 0-based index c has c mod count == index - 1, counted the same way as
        // runs below, times runs.
        const std::int64_t combinations =
            CombinationCount() < shard.index ? 0
                                             : (CombinationCount() - shard.index) / shard.count + 1;
        return combinations * request_.runs;
    }
    // The shard holds runs index, index + count, and so on up to RunCount: 10 runs in shard 3 of 4
    // give (10 - 3) / 4 + 1 = 2 runs, numbers 3 and 7.
    return RunCount() < shard.index ? 0 : (RunCount() - shard.index) / shard.count + 1;
}

std::int64_t SweepPlan::ShardRun(std::int64_t k) const {
    const ShardChoice& shard = request_.shard;
    if (StopsEarly()) {
        // The j-th combination of the shard, and the k-th run's replicate within it.
        std::int64_t j = k / request_.runs;
        std::int64_t replicate = k % request_.runs;
        if (!shardEnds_.empty()) {
            // With a design the rows differ in length, so the row comes from the shard's
            // cumulative ends, and the replicate is k minus the shard's runs before that row.
            j = std::upper_bound(shardEnds_.begin(), shardEnds_.end(), k) - shardEnds_.begin();
            replicate = k - (j == 0 ? 0 : shardEnds_[static_cast<std::size_t>(j - 1)]);
        }
        return FirstRun(shard.index - 1 + j * shard.count) + replicate;
    }
    // The inverse of the count above: k = 1 in shard 3 of 4 is run 7.
    return shard.index + k * shard.count;
}

}  // namespace kelvane
