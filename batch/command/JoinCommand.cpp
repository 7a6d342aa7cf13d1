#include "JoinCommand.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include "BatchError.h"
#include "DataPackage.h"
#include "MeasuresTable.h"
#include "Output.h"
#include "ShardJoin.h"
#include "SweepDesign.h"
#include "SweepPackage.h"
#include "SweepPlan.h"
#include "SweepWork.h"

namespace kelvane {

void JoinParts(const BatchRequest& asked, std::ostream& out) {
    const BatchRequest request = WithDesign(asked, *asked.seed);  // the shards' design
    const std::string started = UtcNow();
    const SweepPlan plan(request, *request.seed);  // --join needs --seed
    if (!WritesLongTable(plan, request)) {
        throw Refusal(
            "--join needs the options of a sweep (a list or a range, --runs or --variant2 both) "
            "or --long: a single run's table has no run columns to check");
    }
    // The measures' parts are told by the header of the measures --measure asks for.
    const MeasureSelection measured = MeasuresOf(request);
    ShardJoin join(plan, request.every,
                   measured.Any() ? MeasuresForm{MeasuresTable::Header(measured),
                                                 std::max<std::int64_t>(request.measureEvery, 1)}
                                  : MeasuresForm{});
    if (const auto problem = join.Check(request.joinParts)) {
        throw Refusal("--join: " + *problem);
    }
    // Each kind of part needs its output, and each output named needs its parts.
    if (join.HasSummary() && request.summaryPath.empty()) {
        throw Refusal("--join: there are summary parts; name their joined file with --summary");
    }
    if (!join.HasSummary() && !request.summaryPath.empty()) {
        throw Refusal("--summary: none of the --join parts is a summary");
    }
    if (!join.HasTable() && request.outputPath != "-") {
        throw Refusal("-o: none of the --join parts is a table");
    }
    // Without --measures a measures part's header is unknown to the join, which refuses it.
    if (measured.Any() && !join.HasMeasures()) {
        throw Refusal(
            "--measures: none of the --join parts is a measures table of the measures "
            "--measure asks for");
    }

    // A join keeps nothing: its outputs are only staged.
    std::vector<std::unique_ptr<Output>> files;
    std::vector<std::function<void(std::ostream&)>> writers;
    if (join.HasTable()) {
        files.push_back(Output::Open("-o", request.outputPath, out));
        Output* table = files.back().get();
        writers.emplace_back([&join, table](std::ostream& o) {
            join.WriteTable(o, [table] { table->EndFrame(); });
        });
    }
    if (join.HasSummary()) {
        files.push_back(Output::Open("--summary", request.summaryPath, out));
        writers.emplace_back([&join](std::ostream& o) { join.WriteSummary(o); });
    }
    if (join.HasMeasures()) {
        files.push_back(Output::Open("--measures", request.measuresPath, out));
        Output* measures = files.back().get();
        writers.emplace_back([&join, measures](std::ostream& o) {
            join.WriteMeasures(o, [measures] { measures->EndFrame(); });
        });
    }
    // The joined table is described as the one machine's sweep: the options without --shard.
    const auto package = join.HasTable() ? PackagePathFor(request) : std::nullopt;
    if (package) {
        files.push_back(Output::Open("-o's data package", *package, out));
        writers.emplace_back([&, path = *package](std::ostream& o) {
            o << PackageText(request, plan, path, started);
        });
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!files[i]->IsOpen()) {
            throw Refusal(files[i]->Problem());
        }
        writers[i](files[i]->Stream());
        files[i]->Check();
        files[i]->Close();
    }
    for (const auto& file : files) {
        file->Commit();
    }
}

}  // namespace kelvane
