/*
 * Maps run numbers to settings and seeds. Each combination of the requested value lists is
 * repeated runs times in a row, and a shard takes every count-th run starting at its index.
 */
#include "SweepPlan.h"

namespace kelvane {

// Packs base into the high 32 bits and run into the low 32 bits, mixes them with xor-shifts and
// multiplications, and keeps the low 32 bits. This gives each run number its own reproducible
// seed.
std::uint32_t DeriveRunSeed(std::uint32_t base, std::uint32_t run) {
    std::uint64_t z = (static_cast<std::uint64_t>(base) << 32) | run;
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<std::uint32_t>(z);
}

SweepPlan::SweepPlan(const BatchRequest& request, std::uint32_t baseSeed)
    : request_(request), baseSeed_(baseSeed) {
    // The product of the six list sizes, so an empty list makes it 0.
    combinationCount_ = static_cast<std::int64_t>(
        request_.fishPercent.size() * request_.sharkPercent.size() * request_.fishBreed.size() *
        request_.sharkBreed.size() * request_.fasting.size() * request_.variant2.size());
}

BatchSettings SweepPlan::Combination(std::int64_t combination) const {
    // Mixed-radix digits, the last parameter fastest.
    auto digit = [&combination](std::size_t radix) {
        const auto r = static_cast<std::int64_t>(radix);
        const auto d = static_cast<std::size_t>(combination % r);
        combination /= r;
        return d;
    };
    BatchSettings s;
    s.chronons = request_.chronons;
    s.stopAtExtinction = !request_.noStop;
    s.variant2 = request_.variant2[digit(request_.variant2.size())];
    s.fasting = request_.fasting[digit(request_.fasting.size())];
    s.sharkBreed = request_.sharkBreed[digit(request_.sharkBreed.size())];
    s.fishBreed = request_.fishBreed[digit(request_.fishBreed.size())];
    s.sharkPercent = request_.sharkPercent[digit(request_.sharkPercent.size())];
    s.fishPercent = request_.fishPercent[digit(request_.fishPercent.size())];
    return s;
}

PlannedRun SweepPlan::Run(std::int64_t number) const {
    PlannedRun run;
    run.number = number;
    // With runs 3, numbers 1 to 3 share combination 0, and number 7 uses combination 2.
    run.combination = (number - 1) / request_.runs;
    run.settings = Combination(run.combination);
    // Outside a sweep the base seed is used as it is.
    run.seed = IsSweep() ? DeriveRunSeed(baseSeed_, static_cast<std::uint32_t>(number)) : baseSeed_;
    return run;
}

std::int64_t SweepPlan::ShardRunCount() const {
    const ShardChoice& shard = request_.shard;
    // RunCount 10, index 3 and count 4 give (10 - 3) / 4 + 1 = 2 runs, numbers 3 and 7.
    return RunCount() < shard.index ? 0 : (RunCount() - shard.index) / shard.count + 1;
}

std::int64_t SweepPlan::ShardRun(std::int64_t k) const {
    return request_.shard.index + k * request_.shard.count;
}

}  // namespace kelvane
