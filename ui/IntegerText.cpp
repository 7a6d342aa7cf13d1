/*
 * Turns the text of a settings edit into an IntegerReading. ReadInteger skips the spaces and the
 * prefix, builds the value from the digits in unsigned 32-bit arithmetic and records where it
 * stopped. The reading is complete only when the text ended, no digit was refused and a decimal
 * value fits the signed range.
 */
#include "IntegerText.h"

namespace kelvane {

namespace {

int DigitValue(char c, bool hex) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (hex && c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (hex && c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

bool IsDecimalDigit(std::string_view text, std::size_t i) {
    return i < text.size() && DigitValue(text[i], false) >= 0;
}

}  // namespace

IntegerReading ReadInteger(std::string_view text) {
    IntegerReading reading;
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    bool negative = false;
    bool hex = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
        if (!IsDecimalDigit(text, i)) {
            reading.stop = i;
            return reading;
        }
    } else if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' &&
               (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }

    const std::uint32_t base = hex ? 16 : 10;
    // Checked before the multiply, so the result stays within 32 bits: 214748364*10+9 = 2147483649
    // and 268435455*16+15 = 4294967295.
    const std::uint32_t limit = hex ? 268435455u : 214748364u;
    std::uint32_t value = 0;
    bool anyDigit = false;
    bool overflow = false;
    for (; i < text.size(); ++i) {
        const int digit = DigitValue(text[i], hex);
        if (digit < 0) {
            break;
        }
        if (value > limit) {
            overflow = true;
            break;
        }
        value = value * base + static_cast<std::uint32_t>(digit);
        anyDigit = true;
    }
    reading.stop = i;
    // A text such as "$" or "abc" has no digit: the value stays 0 and the reading is incomplete.
    if (!anyDigit) {
        return reading;
    }
    const bool fits = hex || value <= (negative ? 2147483648u : 2147483647u);
    // The negation wraps: "-2147483648" builds 2147483648, whose negation keeps that bit pattern
    // and reads as the signed minimum.
    reading.value = static_cast<std::int32_t>(negative ? 0u - value : value);
    reading.complete = i == text.size() && !overflow && fits;
    return reading;
}

}  // namespace kelvane
