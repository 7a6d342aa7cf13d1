#include "SweepPlan.h"

#include <algorithm>

namespace kelvane {

SweepPlan::SweepPlan(const SweepRequest& request, std::uint32_t baseSeed)
    : request_(request), baseSeed_(baseSeed) {
    for (const RuleParameter& p : kRuleParameters) {
        auto& values = values_[static_cast<std::size_t>(p.parameter)];
        values = request_.Values(p.parameter);
        combinationCount_ *= static_cast<std::int64_t>(values.size());
    }
    runCount_ = combinationCount_ * request_.runs;
    if (!request_.design.empty()) {
        combinationCount_ = static_cast<std::int64_t>(request_.design.size());
        runCount_ = 0;
        for (const DesignRow& row : request_.design) {
            runCount_ += row.runs > 0 ? row.runs : request_.runs;
            designEnds_.push_back(runCount_);
        }
    }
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
        kRuleParameters[i].set(s, values[static_cast<std::size_t>(combination % radix)]);
        combination /= radix;
    }
    return s;
}

PlannedRun SweepPlan::Run(std::int64_t number) const {
    PlannedRun run;
    run.number = number;
    run.combination = designEnds_.empty()
                          ? (number - 1) / request_.runs
                          : std::upper_bound(designEnds_.begin(), designEnds_.end(), number - 1) -
                                designEnds_.begin();
    run.settings = Combination(run.combination);
    run.seed = IsSweep() ? RunSeed(baseSeed_, static_cast<std::uint32_t>(number)) : baseSeed_;
    return run;
}

std::int64_t SweepPlan::ShardRunCount() const {
    const ShardChoice& shard = request_.shard;
    return RunCount() < shard.index ? 0 : (RunCount() - shard.index) / shard.count + 1;
}

std::int64_t SweepPlan::ShardRun(std::int64_t k) const {
    return request_.shard.index + k * request_.shard.count;
}

}  // namespace kelvane
