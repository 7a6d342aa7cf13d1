/*
 * Builds the text record of a sweep's plan, one "name value" line each, reads the base seed back
 * from such a record, and names the first line where a kept record differs from the asked one. The
 * lines come in a fixed order. The every, snapshot-every, runs-until and design lines appear only
 * when used, so the record of a sweep without them does not change. FirstDifference compares line
 * by line, so both records must come from Of for its message to make sense.
 */
#include "PlanRecord.h"

#include <sstream>
#include <vector>

#include "RunSeeds.h"
#include "SweepConfig.h"

namespace kelvane {

namespace {

// Joins with commas, for example {1,3,5} gives "1,3,5"; an empty vector gives "".
std::string Joined(const std::vector<std::int32_t>& values) {
    std::string text;
    for (const std::int32_t v : values) {
        if (!text.empty()) {
            text += ',';
        }
        text += std::to_string(v);
    }
    return text;
}

const char* OnOff(bool on) {
    return on ? "on" : "off";
}

}  // namespace

std::string PlanRecord::Of(const SweepPlan& plan, bool longTable, bool withSummary,
                           std::int64_t every, std::int64_t snapshotEvery) {
    const SweepRequest& r = plan.Request();
    std::ostringstream text;
    text << "seed " << plan.BaseSeed() << "\nchronons " << r.chronons << '\n';
    // One line per rule parameter. A switch is written "on" or "off", or "both" when it takes more
    // than one value; any other parameter lists its values.
    for (const RuleParameter& p : kRuleParameters) {
        const std::vector<std::int32_t> values = r.Values(p.parameter);
        text << p.flag << ' ';
        if (p.variation == Variation::Switch) {
            text << (values.size() > 1 ? "both" : OnOff(values.front() != 0));
        } else {
            text << Joined(values);
        }
        text << '\n';
    }
    // The shard is written as index/count, for example "shard 2/8".
    text << "no-stop " << OnOff(r.noStop) << "\nruns " << r.runs << "\nshard " << r.shard.index
         << '/' << r.shard.count << "\nlong " << OnOff(longTable) << "\nsummary "
         << OnOff(withSummary) << '\n';
    // The derivation of run seeds is recorded only for a sweep.
    if (plan.IsSweep()) {
        text << "run-seeds " << kRunSeedDerivation << '\n';
    }
    // Lines a sweep without these outputs never had: its kept record stays as it was.
    if (every > 1) {
        text << "every " << every << '\n';
    }
    if (snapshotEvery > 0) {
        text << "snapshot-every " << snapshotEvery << '\n';
    }
    if (r.runsUntil > 0) {
        text << "runs-until " << WidthText(r.runsUntil) << ' ' << r.untilOutcome << " batch "
             << kUntilBatch << '\n';
    }
    if (!r.design.empty()) {
        // A design's rows, in order, told by their count and an FNV-1a hash of their values.
        std::uint64_t hash = 14695981039346656037u;
        for (const DesignRow& row : r.design) {
            for (const std::int64_t value :
                 std::vector<std::int64_t>(row.values.begin(), row.values.end())) {
                hash = (hash ^ static_cast<std::uint64_t>(value)) * 1099511628211u;
            }
            hash = (hash ^ static_cast<std::uint64_t>(row.runs)) * 1099511628211u;
        }
        text << "design " << r.design.size() << " rows " << std::hex << hash << std::dec << '\n';
    }
    return text.str();
}

std::optional<std::uint32_t> PlanRecord::Seed(const std::string& record) {
    std::istringstream in(record);
    std::string name;
    std::uint32_t seed = 0;
    // Gives a seed only when the first word is "seed"; for example "seed 42\nchronons 500" gives
    // 42.
    if (in >> name >> seed && name == "seed") {
        return seed;
    }
    return std::nullopt;
}

std::string PlanRecord::FirstDifference(const std::string& kept, const std::string& asked) {
    std::istringstream there(kept);
    std::istringstream here(asked);
    std::string a, b;
    // Walks the asked record's lines. Where the kept record is shorter, the missing lines compare
    // as empty; kept lines past the end of the asked record are not looked at.
    while (std::getline(here, b)) {
        if (!std::getline(there, a)) {
            a.clear();
        }
        if (a != b) {
            // The name is the text before the first space. For example, kept "chronons 500" and
            // asked "chronons 1000" give "--chronons 500 there, 1000 here". A kept line with
            // another name is quoted whole.
            const std::string name = b.substr(0, b.find(' '));
            const std::string keptValue =
                a.rfind(name + " ", 0) == 0 ? a.substr(name.size() + 1) : "'" + a + "'";
            return "--" + name + " " + keptValue + " there, " + b.substr(name.size() + 1) + " here";
        }
    }
    // Reached when no asked line differs, for example when the kept record only has extra lines at
    // its end.
    return "the record differs";
}

}  // namespace kelvane
