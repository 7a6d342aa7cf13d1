#include "PlotCommand.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>

#include "BatchError.h"
#include "FileBuffer.h"
#include "OutputFiles.h"
#include "Plot.h"
#include "RunPlot.h"
#include "RunTable.h"
#include "StagedFile.h"

namespace kelvane {

namespace {

// Opens an input named by `flag`; refuses the command when it cannot.
void OpenInput(std::ifstream& in, const std::string& path, const char* flag) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        throw Refusal(std::string(flag) + ": cannot read " + FileProblem(path, EISDIR));
    }
    in.open(path, std::ios::binary);
    if (!in) {
        throw Refusal(std::string(flag) + ": cannot read " + FileProblem(path, errno));
    }
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return std::filesystem::equivalent(a, b, error) && !error;
}

}  // namespace

void PlotFromTable(const BatchRequest& request) {
    if (const auto refused = RefusedOutputs({{"--plot", request.plotPath}})) {
        throw Refusal(*refused);
    }
    for (const auto& [flag, input] :
         {std::pair{"--from", request.fromPath}, std::pair{"--summary", request.summaryPath}}) {
        if (!input.empty() && SameFile(input, request.plotPath)) {
            throw Refusal(std::string(flag) + " '" + input + "' and --plot '" + request.plotPath +
                          "' name the same file; the plot would replace its own table");
        }
    }
    std::map<std::int64_t, SummaryRow> summary;
    std::ifstream table;
    try {
        if (!request.summaryPath.empty()) {
            std::ifstream in;
            OpenInput(in, request.summaryPath, "--summary");
            summary = ReadSummaryTable(in, request.summaryPath);
        }
    } catch (const TableError& error) {
        throw Refusal(std::string("--summary: ") + error.what());
    }
    OpenInput(table, request.fromPath, "--from");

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
        throw Refusal((inSummary ? "--summary: " : "--from: ") + what);
    }

    StagedFile file(request.plotPath);
    if (!file.IsOpen()) {
        throw WriteFailure("--plot: cannot write " + FileProblem(request.plotPath, file.Error()));
    }
    DrawPlot(plot, file.Stream(), request.plotPath);
    if (!file.Close() || !file.Commit()) {
        throw WriteFailure("--plot: cannot write " + FileProblem(request.plotPath, file.Error()));
    }
}

}  // namespace kelvane
