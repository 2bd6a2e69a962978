#pragma once

#include <string>

#include "plan/job.h"

namespace rebarcut {

/// Where a plan run put its files, for the JSON object.
struct PlanFileNames {
    std::string plan_file;
    std::string report_file;
    std::string offcut_file;  ///< empty when the run keeps no offcuts (no limit)
    std::string tags_file;    ///< empty when the run writes no bundle tags
    std::string stock_after_file;  ///< empty when the run writes no STOCK-AFTER.CSV
};

/// The job as one JSON object. The totals: bars, stock_used, ordered, waste (the scrap: with an
/// offcut limit, the offcuts kept are not in it), offcuts {count, length}, weight (kg, null when
/// no size has a unit mass), lower_bound, optimal, cost, gap, seconds; patterns [{size, stock,
/// times, pieces [{length, mark, count}], remnant}] and shortage [{size, length, mark,
/// missing}] of every size; then sizes [{size, unit_mass, bars, stock_used, ordered, waste,
/// offcuts, weight, cost, lower_bound, optimal, gap, patterns, shortage, cut_list {patterns
/// [{number, stock, bars, cuts [{length, mark, stop}], leftover, offcut}], order_check [{row,
/// length, mark, ordered, cut, patterns}]}}], and the file names (with plan_file_hex and the like
/// for a path that is not UTF-8). Lengths, costs and weights are plain decimals.
std::string plan_json(const JobPlan& job, const PlanFileNames& files);

}  // namespace rebarcut
