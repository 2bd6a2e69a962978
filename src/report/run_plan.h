#pragma once

#include "order/plan_input.h"
#include "order/plan_settings.h"
#include "plan/job.h"

namespace rebarcut {

/// What a completed plan run gives: the plan of every size, and the files it wrote.
struct PlanOutcome {
    JobPlan job;
    std::string plan_file;    ///< as PlanSettings::plan_name
    std::string report_file;  ///< as PlanSettings::report_name
    std::string offcut_file;  ///< as PlanSettings::offcut_name; empty when not written
    std::string tags_file;    ///< as PlanSettings::tags_name; empty when not written
    std::string stock_after_file;  ///< as PlanSettings::stock_after_name; empty when not written
    std::vector<std::string> read_as_big5;  ///< the tables found to be Big5 (PlanInput's)
    std::vector<ReadNote> notes;  ///< what the reader did that the user hears of (PlanInput's)
    /// The printed pages that ended at the time limit before all of the plan was on them (as
    /// the settings name them); the plan files are whole.
    std::vector<std::string> cut_short;
};

/// How far past the time limit the printed pages may be made: the whole run ends within the
/// limit and half a second, and syncing the files and the summary take the rest.
inline constexpr double page_seconds_past_limit = 0.2;

/// One plan run: reads the order and the stock, plans every size and puts PLAN.CSV, PLAN.HTML
/// (and OFFCUTS.CSV with an offcut limit, TAGS.HTML unless its path is empty) in place of the old
/// ones. Prints nothing. Throws
/// PlanError on bad input, a failure or a stop; the old plan files are then as they were. A
/// shortage is no error: the plan lists it.
PlanOutcome run_plan(const PlanSettings& settings, PlanProgress& progress);

}  // namespace rebarcut
