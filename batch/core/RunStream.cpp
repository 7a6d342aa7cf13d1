/*
 * Reads each rule parameter's value from the settings, in the parameter table's order.
 */
#include "RunStream.h"

namespace kelvane {

ParameterValues ValuesOf(const BatchSettings& s) {
    ParameterValues values{};
    for (std::size_t i = 0; i < kParameterCount; ++i) {
        values[i] = kRuleParameters[i].get(s);
    }
    return values;
}

}  // namespace kelvane
