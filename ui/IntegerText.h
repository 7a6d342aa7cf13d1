#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kelvane {

// Reading an integer from the text of a settings edit. Plain C++ so that it can be
// tested and fuzzed without a window.
//
// The reading: leading spaces (the space character only) are skipped; an optional "-" or
// "+" must be followed directly by a decimal digit; without a sign, "$", "x", "X", "0x"
// or "0X" starts hexadecimal digits. Digits are taken up to the first character that is
// not a digit of the base, and a further digit is not taken once the value exceeds
// 214,748,364 (decimal) or 268,435,455 (hexadecimal). The value is built in 32-bit
// unsigned arithmetic, negated for "-", and read as a signed 32-bit integer.
struct IntegerReading {
    std::int32_t value = 0;
    std::size_t stop = 0;   // position of the first character not used
    bool complete = false;  // the whole text is one number that fits 32 bits
};

IntegerReading ReadInteger(std::string_view text);

// The lenient conversion: the number at the start of the text, 0 when there is none.
inline std::int32_t LenientInteger(std::string_view text) {
    return ReadInteger(text).value;
}

// The strict conversion: a value only when the text is wholly one number (at least one
// digit, nothing after it) and a decimal number fits a signed 32-bit integer.
inline std::optional<std::int32_t> StrictInteger(std::string_view text) {
    const IntegerReading reading = ReadInteger(text);
    return reading.complete ? std::optional<std::int32_t>(reading.value) : std::nullopt;
}

}  // namespace kelvane
