/*
 * Finds the first value a list repeats; a set insert that finds the value already present reports
 * it.
 */
#include "SweepRequest.h"

#include <set>

namespace kelvane {

std::optional<std::int32_t> RepeatedValue(const std::vector<std::int32_t>& values) {
    std::set<std::int32_t> distinct;
    for (const std::int32_t value : values) {
        if (!distinct.insert(value).second) {
            return value;
        }
    }
    return std::nullopt;
}

}  // namespace kelvane
