#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace kelvane {

// What a shell command (a standard tool reading our files back) prints on standard output;
// the test fails when it exits with an error.
inline std::string ToolOutput(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    char block[4096];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, pipe)) > 0) {
        output.append(block, got);
    }
    EXPECT_EQ(::pclose(pipe), 0) << command;
    return output;
}

}  // namespace kelvane
