#pragma once

#include <string>

#include "plan/plan.h"

namespace rebarcut {

/// The plan as one JSON object: bars, stock_used, ordered, waste, lower_bound, optimal, gap,
/// cost, seconds, patterns [{stock, times, pieces [{length, mark, count}], remnant}], shortage
/// [{length, mark, missing}], plan_file, report_file (with plan_file_hex, report_file_hex for a
/// path that is not UTF-8). Lengths and costs are plain decimals.
std::string plan_json(const Plan& plan, const std::string& plan_file,
                      const std::string& report_file);

}  // namespace rebarcut
