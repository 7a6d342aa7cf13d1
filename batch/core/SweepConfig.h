#pragma once

#include <string>

#include "SweepPlan.h"

namespace kelvane {

// What a sweep's results record about where they came from: the options that decide their
// content as a --config file (`kelvane-batch --config FILE` with it re-makes the runs), and
// the stop rule in words. The one place these texts are made, for the plots' metadata and
// headings and the data package.
std::string SweepConfigText(const SweepPlan& plan);
// The width of --runs-until as the config text and the plan record write it: the shortest
// text that reads back as the same double.
std::string WidthText(double width);
// "stops when the fish die out or fill the field" or "runs every chronon (--no-stop)".
std::string StopRuleText(bool noStop);

}  // namespace kelvane
