#pragma once

// The report's pages of splices and setups: a size's spliced pieces (segments, laps, cut), and
// its trade-off of patterns against cost as a table and a plot.

#include <string>

#include "plan/job.h"

namespace rebarcut {

/// Appends the size's spliced pieces as a table; nothing when none is spliced.
void append_splices(std::string& out, const JobPlan& job, const JobSize& size);

/// Appends the size's trade-off as a table and an SVG plot of the extra cost against the
/// patterns; nothing when the trade-off was not asked for.
void append_setup_tradeoff(std::string& out, const JobPlan& job, const JobSize& size);

/// The plot alone: an SVG of the points (patterns across, cost above the fewest-waste plan's in
/// percent up), the chosen one filled.
std::string tradeoff_svg(const SetupTradeoff& tradeoff);

}  // namespace rebarcut
