#pragma once

#include "order/plan_settings.h"
#include "plan/plan.h"

namespace rebarcut {

/// What a completed plan run gives: the plan, and the files it wrote.
struct PlanOutcome {
    Plan plan;
    std::string plan_file;                  ///< as PlanSettings::plan_name
    std::string report_file;                ///< as PlanSettings::report_name
    std::vector<std::string> read_as_big5;  ///< the tables found to be Big5 (PlanInput's)
};

/// One plan run: reads the order and the stock, finds the plan and puts PLAN.CSV and PLAN.HTML in
/// place of the old ones. Prints nothing. Throws PlanError on bad input, a failure or a stop; the
/// old plan files are then as they were. A shortage is no error: the plan lists it.
PlanOutcome run_plan(const PlanSettings& settings, PlanProgress& progress);

}  // namespace rebarcut
