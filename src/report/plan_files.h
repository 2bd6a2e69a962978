#pragma once

#include <string_view>

#include "order/plan_settings.h"
#include "plan/job.h"

namespace rebarcut {

/// Puts PLAN.CSV, the printed report (PLAN.HTML) and, with an offcut limit, OFFCUTS.CSV in place
/// of the old files, all from the one job: each is written in full to a temporary file before
/// any replaces its old one, so a failure to write one leaves all old files as they were. date
/// is the report's, its title the data folder's name. Throws PlanError.
void write_plan_files(const JobPlan& job, const PlanSettings& settings, std::string_view date);

/// The report's title: the name of the folder the report is written to.
std::string report_title(const PlanSettings& settings);

}  // namespace rebarcut
