#include "SweepRequest.h"

#include <set>
#include <utility>

namespace kelvane {

std::vector<std::int32_t> SweepRequest::Values(Parameter parameter) const {
    switch (parameter) {
        case Parameter::FishPercent:
            return fishPercent;
        case Parameter::SharkPercent:
            return sharkPercent;
        case Parameter::FishBreed:
            return fishBreed;
        case Parameter::SharkBreed:
            return sharkBreed;
        case Parameter::Fasting:
            return fasting;
        case Parameter::Variant2:
            break;
    }
    return {variant2.begin(), variant2.end()};
}

void SweepRequest::SetValues(Parameter parameter, std::vector<std::int32_t> values) {
    switch (parameter) {
        case Parameter::FishPercent:
            fishPercent = std::move(values);
            return;
        case Parameter::SharkPercent:
            sharkPercent = std::move(values);
            return;
        case Parameter::FishBreed:
            fishBreed = std::move(values);
            return;
        case Parameter::SharkBreed:
            sharkBreed = std::move(values);
            return;
        case Parameter::Fasting:
            fasting = std::move(values);
            return;
        case Parameter::Variant2:
            break;
    }
    variant2.assign(values.begin(), values.end());
}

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
