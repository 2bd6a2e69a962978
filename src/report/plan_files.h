#pragma once

#include <atomic>
#include <string_view>

#include "order/plan_settings.h"
#include "plan/job.h"

namespace rebarcut {

/// Puts PLAN.CSV, the printed report (PLAN.HTML), with an offcut limit OFFCUTS.CSV, and the
/// bundle tags (TAGS.HTML, unless its path is empty) in place of the old files, all from the one job and together (see commit_together): all are written
/// and synced in full before any replaces its old one, and a failure to put one in place puts the
/// ones before it back, so the old files stay as they were on any failure. date is the report's,
/// its title the data folder's name. Every step and every wait answers stop (may be null): a stop
/// before the first rename leaves the old files. Throws PlanError (stopped on a stop).
void write_plan_files(const JobPlan& job, const PlanSettings& settings, std::string_view date,
                      const std::atomic<bool>* stop = nullptr);

/// The report's title: the name of the data folder (without one, of the report's folder).
std::string report_title(const PlanSettings& settings);

}  // namespace rebarcut
