/*
 * Runs the fuzzer's integer-reading checks over every seed file in the corpus directory, so the
 * properties are tested in ordinary builds without a fuzzer. It also tests the expectation itself
 * against a table worked out by hand. SeedFiles gives the first test its files in sorted order,
 * and that test passes each file's raw bytes to IntegerReadingViolation. The second test calls
 * ExpectedIntegerReading directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "IntegerTextOracle.h"

namespace kelvane::testing {
namespace {

std::vector<std::filesystem::path> SeedFiles() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(KELVANE_FUZZ_CORPUS)) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path());
        }
    }
    // Directory iteration order is unspecified, so sorting keeps the order of checks and failure
    // reports the same from run to run.
    std::sort(files.begin(), files.end());
    return files;
}

// The fuzzer's properties, checked over the seed corpus in every build.
TEST(IntegerTextCorpusTest, EverySeedKeepsTheReadingProperties) {
    const std::vector<std::filesystem::path> files = SeedFiles();
    ASSERT_FALSE(files.empty()) << "no seeds in " << KELVANE_FUZZ_CORPUS;
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        // Opened in binary mode and read whole, so the text holds the seed's exact bytes,
        // including any zero or line-ending bytes.
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(IntegerReadingViolation(text), "") << file.filename();
    }
}

// The expectation itself, on texts whose readings are known by hand; a fault shared by
// the reading and the expectation would otherwise go unseen.
struct KnownReading {
    std::string text;
    std::int32_t lenient;
    std::optional<std::int32_t> strict;
};

TEST(IntegerTextCorpusTest, ExpectationMatchesKnownReadings) {
    // An empty optional marks a text that the strict reading refuses.
    const std::optional<std::int32_t> refused;
    // For example, in "2147483648" the lenient reading takes all ten digits and keeps the low 32
    // bits, which gives INT32_MIN. The strict reading refuses any unsigned decimal above
    // 2147483647.
    const KnownReading known[] = {
        {"", 0, refused},
        {"  ", 0, refused},
        {" 7", 7, 7},
        {"7 ", 7, refused},
        {"12abc", 12, refused},
        {"-5", -5, -5},
        {"- 5", 0, refused},
        {"$1F", 31, 31},
        {"0x1F", 31, 31},
        {"-0x1", 0, refused},
        {"0x", 0, refused},
        {"99999999999", 999999999, refused},
        {"2147483647", 2147483647, 2147483647},
        {"2147483648", INT32_MIN, refused},
        {"-2147483648", INT32_MIN, INT32_MIN},
        {"2147483649", -2147483647, refused},
        {"0000000000002147483647", 2147483647, 2147483647},
        {"$FFFFFFFF", -1, -1},
        {"$FFFFFFFF0", -1, refused},
        {"$0000000000FF", 255, 255},
    };
    for (const KnownReading& k : known) {
        const ExpectedReading expected = ExpectedIntegerReading(k.text);
        EXPECT_EQ(expected.lenient, k.lenient) << '"' << k.text << '"';
        EXPECT_EQ(expected.strict, k.strict) << '"' << k.text << '"';
    }
}

}  // namespace
}  // namespace kelvane::testing
