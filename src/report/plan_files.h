#pragma once

#include <atomic>
#include <string_view>

#include "order/plan_settings.h"
#include "plan/plan.h"

namespace rebarcut {

/// Puts PLAN.CSV and the printed report (PLAN.HTML) in place of the old files, both from the one
/// plan, together (see commit_together): both are written and synced in full before either
/// replaces its old one, and a failure to put the second in place puts the first old file back,
/// so both old files stay as they were on any failure. date is the report's. Every step and
/// every wait answers stop (may be null): a stop before the first rename leaves both old files.
/// Throws PlanError (stopped on a stop).
void write_plan_files(const Plan& plan, const PlanSettings& settings, std::string_view date,
                      const std::atomic<bool>* stop = nullptr);

}  // namespace rebarcut
