#include <unistd.h>

#include <csignal>
#include <iostream>

#include "BatchCommand.h"
#include "FileBuffer.h"
#include "Interruption.h"
#include "StagedFile.h"

namespace {

// The first interruption of a sweep asks the work to stop: it ends the runs under
// way, keeps the finished ones and removes its unfinished files. A second one, or any
// where nothing checks for a request (a join, a plot from a table), ends the process at
// once with its unfinished files removed, leaving what a killed process leaves otherwise
// (the next --resume tidies it).
extern "C" void Interrupt(int signal) {
    if (kelvane::AreStopsHonoured() && kelvane::StopRequested() == 0) {
        kelvane::RequestStop(signal);
        return;
    }
    kelvane::StagedFile::RemoveTemporariesNow();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

}  // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        std::signal(signal, Interrupt);
    }
    // A reader that closes the pipe (`| head`) makes a write fail with EPIPE instead of
    // killing the process: the failure is then handled as any other failed write, with
    // its line, the unfinished files removed or kept for --resume, and exit code 1.
    std::signal(SIGPIPE, SIG_IGN);
    // Standard output through a buffer that remembers why a write failed, for the message.
    kelvane::FileBuffer outBuffer(STDOUT_FILENO);
    std::ostream out(&outBuffer);
    const int exit =
        kelvane::BatchMain({argv + 1, argv + argc}, out, std::cerr, ::isatty(STDERR_FILENO) == 1);
    out.flush();
    if (const int signal = kelvane::StopRequested(); signal != 0 && exit == 128 + signal) {
        // Ends as the signal would, so that the caller sees how the command ended. (A
        // signal that came when the work was already done changes nothing.)
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
    return exit;
}
