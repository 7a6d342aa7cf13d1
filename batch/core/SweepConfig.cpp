/*
 * Writes the options that decide a plan's content as "key = value" lines, in the parameter table's
 * order, and also writes the two texts shared with it: the shortest round-trip width and the stop
 * rule in words.
 */
#include "SweepConfig.h"

#include <charconv>

#include "RuleParameters.h"

namespace kelvane {

std::string SweepConfigText(const SweepPlan& plan) {
    const SweepRequest& r = plan.Request();
    std::string text = "seed = " + std::to_string(plan.BaseSeed()) +
                       "\nchronons = " + std::to_string(r.chronons) + '\n';
    for (const RuleParameter& p : kRuleParameters) {
        const std::vector<std::int32_t> values = r.Values(p.parameter);
        text += std::string(p.flag) + " = ";
        // A switch swept over both of its values reads "both"; a single value reads "true" when it
        // is nonzero.
        if (p.variation == Variation::Switch) {
            text += values.size() > 1 ? "both" : (values.front() != 0 ? "true" : "false");
        } else {
            for (std::size_t k = 0; k < values.size(); ++k) {
                if (k > 0) {
                    text += ',';
                }
                text += std::to_string(values[k]);
            }
        }
        text += '\n';
    }
    text += std::string("no-stop = ") + (r.noStop ? "true" : "false") +
            "\nruns = " + std::to_string(r.runs) + '\n';
    // The runs-until and shard lines appear only when they differ from their defaults (0, and one
    // shard), so the text of a plain sweep leaves them out.
    if (r.runsUntil > 0) {
        text +=
            "runs-until = " + WidthText(r.runsUntil) + "\nuntil-outcome = " + r.untilOutcome + '\n';
    }
    if (r.shard.count > 1) {
        text +=
            "shard = " + std::to_string(r.shard.index) + "/" + std::to_string(r.shard.count) + '\n';
    }
    return text;
}

std::string WidthText(double width) {
    char text[32];
    // std::to_chars without a format gives the shortest text that parses back to the same double,
    // for example "0.1" for 0.1.
    const auto end = std::to_chars(text, text + sizeof text, width).ptr;
    return std::string(text, end);
}

std::string StopRuleText(bool noStop) {
    return noStop ? "runs every chronon (--no-stop)"
                  : "stops when the fish die out or fill the field";
}

}  // namespace kelvane
