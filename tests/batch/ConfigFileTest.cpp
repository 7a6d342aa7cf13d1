/*
 * Tests ConfigFile::Parse, which turns INI- or TOML-style text into name/value entries checked
 * against a list of known names. Anything it refuses throws ConfigFileError, with a message that
 * starts with the file and line. Read flattens the entries into ordered pairs so a whole file can
 * be compared in one assertion. Refusals are table-driven with their exact messages, and PrintTo
 * shows each case by its cause. The message for an unreadable file and NearestName's spelling
 * suggestions are checked separately.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "ConfigFile.h"

namespace kelvane {
namespace {

// Only these names are known. Every other name is refused, with a suggestion only when it is close
// to one of these.
const std::vector<std::string> kKnown = {"seed",         "chronons", "fish-breed", "shark-breed",
                                         "fish-percent", "runs",     "output",     "no-stop"};

// The fixed name x.ini is passed to every parse, so it begins each expected refusal message.
std::vector<std::pair<std::string, std::string>> Read(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> read;
    const ConfigFile file = ConfigFile::Parse(text, "x.ini", kKnown);
    for (const ConfigEntry& e : file.Entries()) {
        read.emplace_back(e.name, e.value);
    }
    return read;
}

using Entries = std::vector<std::pair<std::string, std::string>>;

// The INI and TOML forms people write: comments, sections, a byte-order mark, quotes,
// arrays and Windows line ends all give the options they mean.
TEST(ConfigFile, ReadsTheFormsPeopleWrite) {
    // Comments after # or ; are dropped, the section heading gives no entry, quotes are removed,
    // an array becomes its items joined by commas without spaces, \r\n line ends are accepted, and
    // the blank line gives nothing.
    EXPECT_EQ(Read("\xEF\xBB\xBF"
                   "# a sweep\r\n"
                   "; kept with its data\r\n"
                   "[sweep]\r\n"
                   "seed = 42   # the base seed\r\n"
                   "fish-breed = 2:8\r\n"
                   "shark-breed = [6, 10, \"12:16\"]  ; TOML array\r\n"
                   "\r\n"
                   "output = \"my sweep.csv\"\r\n"
                   "no-stop = true\r\n"),
              (Entries{{"seed", "42"},
                       {"fish-breed", "2:8"},
                       {"shark-breed", "6,10,12:16"},
                       {"output", "my sweep.csv"},
                       {"no-stop", "true"}}));
    // Inside quotes, # is kept instead of starting a comment. Single quotes work too, and a last
    // line without a newline is still read.
    EXPECT_EQ(Read("output = 'a#b.csv'\nruns=3"), (Entries{{"output", "a#b.csv"}, {"runs", "3"}}));
    // Empty text gives no entries and no error.
    EXPECT_EQ(Read(""), Entries{});
}

struct Refusal {
    std::string text;
    std::string message;
};

// Names each case in test listings by its cause: "seed has no value".
void PrintTo(const Refusal& refusal, std::ostream* out) {
    // Keeps the text after the first ": " and before " (", then removes quotes. For example,
    // "x.ini:1: unknown option 'colour' (see ...)" becomes "unknown option colour".
    std::string cause = refusal.message.substr(refusal.message.find(": ") + 2);
    cause = cause.substr(0, cause.find(" ("));
    std::erase_if(cause, [](char c) { return c == '\'' || c == '"'; });
    *out << cause;
}

class ConfigFileRefusal : public ::testing::TestWithParam<Refusal> {};

// Every refusal names the file and the line, and says what is wrong there.
TEST_P(ConfigFileRefusal, NamesTheFileTheLineAndTheCause) {
    // Parse must throw. Reaching FAIL means the text was accepted, and an exception of any other
    // type escapes the catch and also fails the test.
    try {
        ConfigFile::Parse(GetParam().text, "x.ini", kKnown);
        FAIL() << "accepted: " << GetParam().text;
    } catch (const ConfigFileError& error) {
        EXPECT_EQ(std::string(error.what()), GetParam().message);
    }
}

// A misspelt name gets a suggestion while an unrelated one gets a pointer to --help. A repeated
// name reports both its lines.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigFileRefusal,
    ::testing::Values(
        Refusal{"seed = 1\nfish-bread = 3\n",
                "x.ini:2: unknown option 'fish-bread' (did you mean 'fish-breed'?)"},
        Refusal{"# c\nseed = 1\n\nseed = 2\n",
                "x.ini:4: seed is given again (first on line 2); give it once"},
        Refusal{"colour = blue\n",
                "x.ini:1: unknown option 'colour' (see --help; names are written without "
                "dashes)"},
        Refusal{"seed 42\n", "x.ini:1: expected 'name = value', not 'seed 42'"},
        Refusal{"seed =\n", "x.ini:1: seed has no value"},
        Refusal{"= 4\n", "x.ini:1: a name is missing before '='"},
        Refusal{"[sweep\n", "x.ini:1: a section heading is '[name]', not '[sweep'"},
        Refusal{"output = \"a.csv\n", "x.ini:1: a quote \" is not closed"},
        Refusal{"fish-breed = [2, 3\n", "x.ini:1: the list of fish-breed has no closing ']'"},
        Refusal{"fish-breed = []\n", "x.ini:1: the list of fish-breed is empty"},
        Refusal{"output = \"a.csv\" b\n", "x.ini:1: unexpected 'b' after the value of output"}));

TEST(ConfigFile, NamesAFileItCannotRead) {
    // The expected message is built from the same folder string, so it matches whatever form
    // TempDir returns.
    const std::string folder = ::testing::TempDir();
    try {
        ConfigFile::Read(folder + "/no-such.ini", kKnown);
        FAIL();
    } catch (const ConfigFileError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "cannot read '" + folder + "/no-such.ini': No such file or directory");
    }
}

TEST(ConfigFile, SuggestsOnlyANameAFewLettersOff) {
    // A missing letter, a missing dash and leading dashes all lead to a known name. "threads" and
    // "x" are too far from every name and give an empty string.
    EXPECT_EQ(NearestName("chronon", kKnown), "chronons");
    EXPECT_EQ(NearestName("fishbreed", kKnown), "fish-breed");
    EXPECT_EQ(NearestName("--seed", kKnown), "seed");
    EXPECT_EQ(NearestName("threads", kKnown), "");
    EXPECT_EQ(NearestName("x", kKnown), "");
}

}  // namespace
}  // namespace kelvane
