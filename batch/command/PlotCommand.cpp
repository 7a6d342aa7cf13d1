#include "PlotCommand.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <stdexcept>

#include "BatchCommand.h"
#include "FileBuffer.h"
#include "OutputFiles.h"
#include "Plot.h"
#include "RunPlot.h"
#include "RunTable.h"
#include "StagedFile.h"

namespace kelvane {

namespace {

// Opens an input named by `flag`; the error line when it cannot.
std::optional<std::string> OpenInput(std::ifstream& in, const std::string& path, const char* flag) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        return std::string(flag) + ": cannot read " + FileProblem(path, EISDIR);
    }
    in.open(path, std::ios::binary);
    if (!in) {
        return std::string(flag) + ": cannot read " + FileProblem(path, errno);
    }
    return std::nullopt;
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return std::filesystem::equivalent(a, b, error) && !error;
}

}  // namespace

int PlotFromTable(const BatchRequest& request, std::ostream& err) {
    auto refuse = [&err](const std::string& line) {
        err << "kelvane-batch: " << line << '\n';
        return kBatchBadInput;
    };
    if (const auto refused = RefusedOutputs({{"--plot", request.plotPath}})) {
        return refuse(*refused);
    }
    for (const auto& [flag, input] :
         {std::pair{"--from", request.fromPath}, std::pair{"--summary", request.summaryPath}}) {
        if (!input.empty() && SameFile(input, request.plotPath)) {
            return refuse(std::string(flag) + " '" + input + "' and --plot '" + request.plotPath +
                          "' name the same file; the plot would replace its own table");
        }
    }
    std::map<std::int64_t, SummaryRow> summary;
    std::ifstream table;
    try {
        if (!request.summaryPath.empty()) {
            std::ifstream in;
            if (const auto problem = OpenInput(in, request.summaryPath, "--summary")) {
                return refuse(*problem);
            }
            summary = ReadSummaryTable(in, request.summaryPath);
        }
        if (const auto problem = OpenInput(table, request.fromPath, "--from")) {
            return refuse(*problem);
        }
    } catch (const TableError& error) {
        return refuse(std::string("--summary: ") + error.what());
    }

    PlotContext context;
    context.note = "drawn from " + std::filesystem::path(request.fromPath).filename().string();
    Plot plot(context);
    try {
        ReadRunTable(table, request.fromPath, plot, summary.empty() ? nullptr : &summary,
                     request.summaryPath);
    } catch (const TableError& error) {
        // The summary's problems name the summary file, the table's the table.
        const std::string what = error.what();
        const bool inSummary =
            !request.summaryPath.empty() && what.rfind(request.summaryPath + ":", 0) == 0;
        return refuse((inSummary ? "--summary: " : "--from: ") + what);
    }

    StagedFile file(request.plotPath);
    try {
        if (!file.IsOpen()) {
            throw std::runtime_error("--plot: cannot write " +
                                     FileProblem(request.plotPath, file.Error()));
        }
        DrawPlot(plot, file.Stream(), request.plotPath);
        if (!file.Close() || !file.Commit()) {
            throw std::runtime_error("--plot: cannot write " +
                                     FileProblem(request.plotPath, file.Error()));
        }
    } catch (const std::exception& failure) {
        err << "kelvane-batch: " << failure.what() << '\n';
        return kBatchWriteFailed;
    }
    return kBatchOk;
}

}  // namespace kelvane
