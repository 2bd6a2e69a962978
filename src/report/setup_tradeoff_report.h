#pragma once

// The report's pages of splices and setups: a size's spliced pieces (segments, laps, cut), and
// its trade-off of patterns against cost as a table and a plot.

#include <string>

#include "plan/job.h"
#include "report/job_summary.h"

namespace rebarcut {

/// Appends the size's spliced pieces as a table; nothing when none is spliced.
void append_splices(std::string& out, const JobPlan& job, const JobSize& size);

/// Appends the size's trade-off as a table and an SVG plot of the extra cost against the
/// patterns; nothing when the trade-off was not asked for.
void append_setup_tradeoff(std::string& out, const JobPlan& job, const JobSize& size);

/// The summary's rows of a size's splices (搭接) and trade-off (切法與成本), as the command line,
/// the report and the window show them; none when neither applies.
std::vector<SummaryRow> splice_and_setup_rows(const JobPlan& job, const JobSize& size);

/// A point's cost above the fewest-waste plan's (the trade-off's first), in percent: what the
/// table, the report's plot and the window's plot show.
double extra_cost_percent(const SetupPoint& p, const SetupPoint& first);

/// The plot alone: an SVG of the points (patterns across, cost above the fewest-waste plan's in
/// percent up), the chosen one filled.
std::string tradeoff_svg(const SetupTradeoff& tradeoff);

}  // namespace rebarcut
