/*
 * Carries out the mode that a parsed request asks for and turns every error thrown on the way into
 * one line on `err` and an exit code. BatchMain parses the arguments, answers help and version
 * itself, and hands a runnable request to RunMode. RunMode picks plotting from a table, joining
 * shards or running the sweep.
 */
#include "BatchCommand.h"

#include <exception>
#include <ostream>

#include "BatchOptions.h"
#include "Interruption.h"
#include "JoinCommand.h"
#include "OutputFiles.h"
#include "PlotCommand.h"
#include "SweepCommand.h"
#include "SweepPackage.h"

namespace kelvane {

namespace {

// The mode the request asks for; throws a BatchError when the command cannot go on.
void RunMode(const BatchRequest& request, std::ostream& out, std::ostream& err,
             bool errIsTerminal) {
    // Drawing from a table returns before the output check below, which only the join and the
    // sweep pass through.
    if (!request.fromPath.empty()) {
        PlotFromTable(request);
        return;
    }
    if (const auto refused = RefusedOutputs(OutputsWithPackage(request))) {
        throw Refusal(*refused);
    }
    if (!request.joinParts.empty()) {
        JoinParts(request, out);
        return;
    }
    RunSweep(request, out, err, errIsTerminal);
}

// Refusals give 2. An Interrupted error gives 128 plus its signal, e.g. 130 for signal 2. A
// failure, or an interruption of another type, gives 1.
int ExitCodeOf(const BatchError& error) {
    switch (error.Kind()) {
        case BatchFailure::Refused:
            return kBatchBadInput;
        case BatchFailure::Failed:
            break;
        case BatchFailure::Interrupted:
            if (const auto* interrupted = dynamic_cast<const Interrupted*>(&error)) {
                return 128 + interrupted->Signal();
            }
            break;
    }
    return kBatchWriteFailed;
}

}  // namespace

int BatchMain(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
              bool errIsTerminal) {
    try {
        const ParsedArguments parsed = ParseBatchArguments(arguments);
        switch (parsed.command) {
            case BatchCommand::Help:
                PrintBatchHelp(out);
                return kBatchOk;
            case BatchCommand::Version:
                out << "kelvane-batch " KELVANE_VERSION "\n";
                return kBatchOk;
            // A parse error is thrown rather than returned so that it leaves through the same
            // catch as every other error.
            case BatchCommand::Error:
                throw Refusal(parsed.error);
            case BatchCommand::Run:
                break;
        }
        RunMode(parsed.request, out, err, errIsTerminal);
        return kBatchOk;
    } catch (const BatchError& error) {
        // The one place errors become messages and exit codes.
        err << "kelvane-batch: " << error.what() << '\n';
        return ExitCodeOf(error);
    } catch (const std::exception& failure) {  // a failure of the machine, e.g. no memory
        err << "kelvane-batch: " << failure.what() << '\n';
        return kBatchWriteFailed;
    }
}

}  // namespace kelvane
