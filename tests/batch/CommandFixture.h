/*
 * Test scaffolding for running the batch command, either in-process or as the real program.
 * CommandTest gives each test its own empty temporary folder, named from the process id, suite and
 * test. It replaces "DIR" in arguments with that folder, calls BatchMain with string streams, and
 * hands back the exit code and both outputs as an Outcome; tests then look at the files left in
 * the folder. Free helpers run the built program in a forked child, hold a small fixed sweep,
 * extend argument lists, and split output into lines and comma-separated fields.
 */
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BatchCommand.h"

namespace kelvane {

namespace fs = std::filesystem;

// The outcome of one command: exit code, standard output and standard error.
struct Outcome {
    int exit = 0;
    std::string out;
    std::string err;
};

// Runs the command in a fresh folder of its own; "DIR" in an argument stands for it.
class CommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        // Parameterised test names contain '/', which would make nested folders, so each '/'
        // becomes '-'.
        std::replace(name.begin(), name.end(), '/', '-');
        dir_ = fs::temp_directory_path() / ("kelvane-" + std::to_string(::getpid()) + "-" + name);
        // Removes any folder left over from an earlier run with the same pid and name, so each
        // test starts empty.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Expand(std::string text) const {
        // Only the first "DIR" in an argument is replaced; a second one stays as literal text.
        if (const auto at = text.find("DIR"); at != std::string::npos) {
            text.replace(at, 3, dir_.string());
        }
        return text;
    }
    Outcome Run(std::vector<std::string> arguments) const {
        for (std::string& a : arguments) {
            a = Expand(a);
        }
        std::ostringstream out, err;
        Outcome o;
        o.exit = BatchMain(arguments, out, err, false);
        o.out = out.str();
        o.err = err.str();
        return o;
    }
    std::string Read(const std::string& name) const {
        // Binary mode keeps line ends exactly as written. For a file that does not exist, nothing
        // is copied and the result is an empty string.
        std::ifstream in(dir_ / name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            names.push_back(entry.path().filename().string());
        }
        // Sorted because directory_iterator gives no set order, so tests can compare whole lists.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
};

// In a child process: becomes the real program with these arguments (never returns).
[[noreturn]] inline void ExecProgram(const std::vector<std::string>& arguments) {
    // KELVANE_BATCH_PROGRAM must expand to the program's path. It becomes both argv[0] and the
    // file that execv runs.
    std::vector<std::string> all = {KELVANE_BATCH_PROGRAM};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : all) {
        argv.push_back(a.data());
    }
    // execv needs the array to end with a null pointer. The strings in all stay alive because
    // execv either replaces the process or returns here.
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    // Reached only if execv failed. _Exit ends the child at once with 127, without running exit
    // handlers or flushing streams copied from the parent.
    std::_Exit(127);
}

// A fixed seed with two runs of 12 chronons each, so every test that uses it gets output it can
// repeat.
inline const std::vector<std::string> kSweep = {"--seed",        "4",      "--fish-breed", "3,6",
                                                "--shark-breed", "8:12:4", "--variant2",   "both",
                                                "--runs",        "2",      "--chronons",   "12"};

// base is taken by value and the extended copy is returned, so kSweep itself never changes.
inline std::vector<std::string> With(std::vector<std::string> base,
                                     const std::vector<std::string>& more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops each newline, and a final newline adds no empty last line.
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

inline std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    // Empty fields between commas are kept, but a trailing comma gives no empty last field,
    // because getline fails at end of input.
    for (std::string field; std::getline(in, field, ',');) {
        fields.push_back(field);
    }
    return fields;
}

}  // namespace kelvane
