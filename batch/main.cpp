#include <unistd.h>

#include <csignal>
#include <iostream>

#include "BatchCommand.h"
#include "StagedFile.h"

namespace {

// An interrupted sweep removes its unfinished output files, then ends as the signal would.
extern "C" void RemoveUnfinishedOutput(int signal) {
    kelvane::StagedFile::RemoveTemporariesNow();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

}  // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        std::signal(signal, RemoveUnfinishedOutput);
    }
    return kelvane::BatchMain({argv + 1, argv + argc}, std::cout, std::cerr,
                              ::isatty(STDERR_FILENO) == 1);
}
