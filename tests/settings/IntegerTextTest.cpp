/*
 * Checks two readers of integer text against one table, where each case gives the text, what
 * LenientInteger returns and what StrictInteger returns (or an empty optional when strict
 * refuses). From the rows, both accept leading spaces, a sign, and $, 0x, x or 0X hex prefixes.
 * Lenient keeps the number at the front of the text and gives 0 when there is none. Strict refuses
 * trailing text, a tab and values beyond 32 bits. $FFFFFFFF reads as -1 in both.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "IntegerText.h"

namespace kelvane {
namespace {

struct ConversionCase {
    std::string text;
    std::int32_t lenient;
    std::optional<std::int32_t> strict;
    // Prints only the quoted text, so a failing case is named by its input in the test output
    // rather than as raw bytes.
    friend std::ostream& operator<<(std::ostream& os, const ConversionCase& c) {
        return os << '"' << c.text << '"';
    }
};

class IntegerTextTest : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(IntegerTextTest, LenientAndStrictReadTheTextAsTheEditsDo) {
    const ConversionCase& c = GetParam();
    EXPECT_EQ(LenientInteger(c.text), c.lenient);
    EXPECT_EQ(StrictInteger(c.text), c.strict);
}

// An empty optional, standing in each row where StrictInteger must refuse the text.
const std::optional<std::int32_t> refused;

// Lenient results on overflow wrap: "2147483648" gives INT32_MIN, "-2147483649" gives 2147483647
// and "2147483649" gives -2147483647, while strict refuses all three. A sign before a hex prefix
// ("-$5", "-0x1") and a bare prefix ("$", "0x") give 0 and are refused.
INSTANTIATE_TEST_SUITE_P(
    Examples, IntegerTextTest,
    ::testing::Values(ConversionCase{"", 0, refused}, ConversionCase{"abc", 0, refused},
                      ConversionCase{" 7", 7, 7}, ConversionCase{"7 ", 7, refused},
                      ConversionCase{"12abc", 12, refused}, ConversionCase{"3.9", 3, refused},
                      ConversionCase{"1e5", 1, refused}, ConversionCase{"-5", -5, -5},
                      ConversionCase{"+5", 5, 5}, ConversionCase{"- 5", 0, refused},
                      ConversionCase{"$1F", 31, 31}, ConversionCase{"0x1F", 31, 31},
                      ConversionCase{"x1f", 31, 31}, ConversionCase{"0X1f", 31, 31},
                      ConversionCase{"007", 7, 7},
                      ConversionCase{"99999999999", 999999999, refused},
                      ConversionCase{"2147483647", 2147483647, 2147483647},
                      ConversionCase{"2147483648", INT32_MIN, refused},
                      ConversionCase{"-2147483648", INT32_MIN, INT32_MIN},
                      ConversionCase{"-2147483649", 2147483647, refused},
                      ConversionCase{"2147483649", -2147483647, refused},
                      ConversionCase{"$FFFFFFFF", -1, -1},
                      ConversionCase{"$FFFFFFFF0", -1, refused}, ConversionCase{"-$5", 0, refused},
                      ConversionCase{"-0x1", 0, refused}, ConversionCase{"$", 0, refused},
                      ConversionCase{"0x", 0, refused}, ConversionCase{"0", 0, 0},
                      ConversionCase{"\t5", 0, refused}, ConversionCase{"   ", 0, refused},
                      ConversionCase{"5\n6", 5, refused}, ConversionCase{"\xC3\xA9", 0, refused}));

}  // namespace
}  // namespace kelvane
