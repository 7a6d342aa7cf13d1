/*
 * Works out from the text alone what the integer reading must give, and checks ReadInteger,
 * LenientInteger and StrictInteger against it. ExpectedIntegerReading turns leading spaces, a sign
 * or hex prefix and the digit run into a lenient value, a stop and a strict verdict.
 * IntegerReadingViolation compares the three functions with that expectation and with each other.
 * It then rereads the text with leading spaces added.
 */
#include "IntegerTextOracle.h"

#include <algorithm>
#include <sstream>

#include "IntegerText.h"

namespace kelvane::testing {

namespace {

// Caps the running value so a long digit run cannot overflow 64 bits. A capped value is still
// above every limit and every largest value below, so neither verdict changes.
constexpr std::uint64_t Saturation = std::uint64_t{1} << 40;

std::uint64_t DigitOf(char c) {
    constexpr std::string_view lower = "0123456789abcdef";
    constexpr std::string_view upper = "0123456789ABCDEF";
    const std::size_t l = lower.find(c);
    return l != std::string_view::npos ? l : upper.find(c);
}

// Escapes quotes, backslashes and bytes outside printable ASCII as \xHH and adds the byte count,
// so a failing text with control bytes is shown exactly.
std::string Printable(std::string_view text) {
    std::ostringstream out;
    out << '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\') {
            out << c;
        } else {
            static constexpr char hex[] = "0123456789ABCDEF";
            out << "\\x" << hex[byte >> 4] << hex[byte & 0xF];
        }
    }
    out << "\" (" << text.size() << " bytes)";
    return out.str();
}

}  // namespace

ExpectedReading ExpectedIntegerReading(std::string_view text) {
    ExpectedReading expected;
    // Only the space character counts as leading blank. An empty or all-space text keeps the
    // defaults: lenient 0, strict refused, stop unknown.
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        return expected;
    }
    const std::string_view body = text.substr(start);
    bool minus = false;
    std::uint64_t base = 10;
    std::size_t prefix = 0;
    // A sign selects decimal and rules out a hex prefix after it, so "-0x1" reads only the digit 0
    // and stops at the x.
    if (body.starts_with('-') || body.starts_with('+')) {
        minus = body.front() == '-';
        prefix = 1;
    } else if (body.starts_with("0x") || body.starts_with("0X")) {
        base = 16;
        prefix = 2;
    } else if (body.starts_with('$') || body.starts_with('x') || body.starts_with('X')) {
        base = 16;
        prefix = 1;
    }
    const std::string_view alphabet =
        base == 16 ? std::string_view("0123456789abcdefABCDEF") : std::string_view("0123456789");
    const std::string_view rest = body.substr(prefix);
    const std::size_t run = std::min(rest.find_first_not_of(alphabet), rest.size());
    if (run == 0) {
        return expected;
    }

    // The lenient reading takes digits until the value first exceeds the limit, so it
    // takes the shortest prefix of the run whose value exceeds it, or the whole run.
    const std::uint64_t limit = base == 16 ? 268435455u : 214748364u;
    std::uint64_t value = 0;
    std::uint64_t takenValue = 0;
    std::size_t taken = 0;
    // The loop goes over the whole run even after the lenient stop, because the strict verdict
    // needs the full value. In "99999999999" the ninth digit makes 999999999, which is above
    // 214748364, so lenient takes nine digits.
    for (std::size_t i = 0; i < run; ++i) {
        value = std::min(value * base + DigitOf(rest[i]), Saturation);
        if (taken == 0 && (value > limit || i + 1 == run)) {
            taken = i + 1;
            takenValue = value;
        }
    }
    // Keeps the low 32 bits and negates them modulo 2^32 for a minus sign, so "$FFFFFFFF" gives -1
    // and "2147483649" gives -2147483647.
    const auto asSigned = [minus](std::uint64_t v) {
        const auto low = static_cast<std::uint32_t>(v);
        return static_cast<std::int32_t>(minus ? 0u - low : low);
    };
    expected.lenient = asSigned(takenValue);
    expected.stop = start + prefix + taken;

    const std::uint64_t largest = base == 16 ? 0xFFFFFFFFu : minus ? 2147483648u : 2147483647u;
    // Strict needs the run to reach the end of the text and its exact value to fit. So leading
    // zeros are accepted but a trailing space is not.
    if (run == rest.size() && value <= largest) {
        expected.strict = asSigned(value);
    }
    return expected;
}

std::string IntegerReadingViolation(std::string_view text) {
    std::ostringstream why;
    const IntegerReading reading = ReadInteger(text);
    const ExpectedReading expected = ExpectedIntegerReading(text);
    const std::optional<std::int32_t> strict = StrictInteger(text);
    if (reading.stop > text.size()) {
        why << "stop " << reading.stop << " lies beyond the text";
    } else if (reading.value != expected.lenient || LenientInteger(text) != expected.lenient) {
        why << "lenient value " << reading.value << ", expected " << expected.lenient;
    } else if (strict != expected.strict) {
        why << "strict " << (strict ? std::to_string(*strict) : "refused") << ", expected "
            << (expected.strict ? std::to_string(*expected.strict) : "refused");
    } else if (reading.complete != strict.has_value()) {
        why << "complete flag disagrees with the strict result";
    } else if (strict && *strict != reading.value) {
        why << "strict accepts " << *strict << " but lenient gives " << reading.value;
    } else if (reading.complete && reading.stop != text.size()) {
        why << "accepted as a whole but stopped at " << reading.stop;
    } else if (expected.stop && reading.stop != *expected.stop) {
        why << "stopped at " << reading.stop << ", expected " << *expected.stop;
    }
    // Runs only when every earlier check held. Prepending one space, then three, must leave the
    // lenient value and the strict result unchanged and move the stop by exactly that many
    // characters.
    if (why.tellp() == 0) {
        for (const std::size_t spaces : {std::size_t{1}, std::size_t{3}}) {
            const std::string padded = std::string(spaces, ' ') + std::string(text);
            const IntegerReading shifted = ReadInteger(padded);
            if (shifted.value != reading.value) {
                why << spaces << " leading spaces change the lenient value to " << shifted.value;
            } else if (StrictInteger(padded) != strict) {
                why << spaces << " leading spaces change the strict result";
            } else if (expected.stop && shifted.stop != reading.stop + spaces) {
                why << spaces << " leading spaces move the stop to " << shifted.stop;
            } else {
                continue;
            }
            break;
        }
    }
    return why.tellp() == 0 ? std::string() : Printable(text) + ": " + why.str();
}

}  // namespace kelvane::testing
