#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvane::testing {

// What reading a settings text must give, worked out afresh from the accepted forms: the
// form is recognised by its prefix, the digit run is measured with the digit alphabet
// of its base, and the strict verdict compares the exact value of the whole run with
// the 32-bit range instead of following the digit-by-digit overflow stop.
struct ExpectedReading {
    std::int32_t lenient = 0;
    std::optional<std::int32_t> strict;
    std::optional<std::size_t> stop;  // known only when at least one digit was taken
};

ExpectedReading ExpectedIntegerReading(std::string_view text);

// Checks every property of the integer reading on one text: the reading stays within the
// text, lenient and strict agree with the expectation and with each other, and leading
// spaces change nothing. Returns a description of the first violation, empty when none.
std::string IntegerReadingViolation(std::string_view text);

}  // namespace kelvane::testing
