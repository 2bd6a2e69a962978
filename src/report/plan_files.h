#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "order/plan_settings.h"
#include "plan/job.h"

namespace rebarcut {

/// Puts PLAN.CSV, the printed report (PLAN.HTML), with an offcut limit OFFCUTS.CSV, the bundle
/// tags (TAGS.HTML, unless its path is empty) and STOCK-AFTER.CSV in place of the old files, all
/// from the one job and together (see commit_together): all are written and synced in full
/// before any replaces its old one, and a failure to put one in place puts the ones before it
/// back, so the old files stay as they were on any failure. date is the report's, its title the
/// data folder's name. The data files are always whole; the printed pages are made until
/// pages_deadline and then end with a line saying what they leave out (page_limits.h). Each
/// file's text is made once; a disk that cannot hold the files is refused (disk_too_small)
/// without being filled past its free space. Every step and every wait answers stop (may be
/// null): a stop before the first rename leaves the old files. Returns the names of the pages
/// cut short. Throws PlanError (stopped on a stop).
std::vector<std::string> write_plan_files(
    const JobPlan& job, const PlanSettings& settings, std::string_view date,
    const std::atomic<bool>* stop = nullptr,
    std::chrono::steady_clock::time_point pages_deadline =
        std::chrono::steady_clock::time_point::max());

/// The report's title: the name of the data folder (without one, of the report's folder).
std::string report_title(const PlanSettings& settings);

}  // namespace rebarcut
