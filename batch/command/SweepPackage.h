#pragma once

#include <optional>
#include <string>
#include <vector>

#include "BatchOptions.h"
#include "SweepFolder.h"
#include "SweepPlan.h"

namespace kelvane {

// The data package of a command's outputs (DataPackage): written beside the table whenever
// the table is a file, by a sweep (a single run too), a resumed sweep and a join.

// The descriptor's path beside the table of `request`; nothing when the table is standard
// output or a device, which has no folder to sit in.
std::optional<std::string> PackagePathFor(const BatchRequest& request);

// The outputs of `request` (RequestedOutputs) and its descriptor: the list the outputs are
// checked, listed and cleaned up by.
std::vector<NamedOutput> OutputsWithPackage(const BatchRequest& request);

// When the sweep kept in `folder` first started: recorded there by the first start (now,
// for a folder of its own).
std::string SweepStarted(const SweepFolder& folder);

// The options as a --config file that re-makes these files when run in the descriptor's
// folder: the plan's options (SweepConfigText), the table's layout, and the outputs named
// relative to that folder.
std::string PackageConfigText(const BatchRequest& request, const SweepPlan& plan,
                              const std::string& packagePath);

// The descriptor's text: every output of `request` as a resource, and the provenance of a
// sweep that started at `started` and ends now.
std::string PackageText(const BatchRequest& request, const SweepPlan& plan,
                        const std::string& packagePath, const std::string& started);

}  // namespace kelvane
