/*
 * Makes the --plot-dir folder and checks it, then draws each chart of a plot into its own staged
 * file there, named after the chart with the format's extension. WriteCharts returns the files
 * still open and uncommitted, so committing stays with the caller.
 */
#include "ChartFiles.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "BatchError.h"
#include "FileBuffer.h"
#include "PlotFormat.h"
#include "StagedFile.h"

namespace kelvane {

void PrepareChartFolder(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::create_directories(folder, error);
    // A plain file already holding the name is caught by is_directory; when no error code is set,
    // the message names that case instead.
    if (error || !fs::is_directory(folder, error)) {
        throw Refusal("--plot-dir: cannot make the folder '" + folder + "': " +
                      (error ? error.message() : std::string("a file of that name is there")));
    }
    // Creating files inside a folder needs search permission as well as write permission.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        throw Refusal("--plot-dir: cannot write " + FileProblem(folder, errno));
    }
}

std::vector<ChartOutput> WriteCharts(const Plot& plot, const BatchRequest& request) {
    const std::string extension = request.plotFormat.empty() ? "png" : request.plotFormat;
    // An empty --plot-format means png; the dereference relies on the format having been accepted
    // when the options were read.
    const PlotFormat format = *PlotFormatOf("." + extension);
    const std::optional<FigureSize> figure = FigureOf(request);
    std::vector<ChartOutput> charts;
    for (const PlotChart& chart : plot.Charts()) {
        const std::string path =
            (std::filesystem::path(request.plotDir) / (chart.name + '.' + extension)).string();
        ChartOutput& written = charts.emplace_back(ChartOutput{
            path, std::make_unique<Output>("--plot-dir", std::make_unique<StagedFile>(path))});
        if (!written.file->IsOpen()) {
            throw WriteFailure(written.file->Problem());
        }
        // A write that failed is reported when the file is closed, with its cause.
        if (!plot.DrawChart(chart, written.file->Stream(), format, figure).ok &&
            written.file->Stream()) {
            throw WriteFailure("--plot-dir: could not draw '" + path + "'");
        }
    }
    return charts;
}

}  // namespace kelvane
