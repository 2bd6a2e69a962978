#pragma once

#include <string_view>

#include "plan/plan.h"
#include "order/plan_settings.h"

namespace rebarcut {

/// Puts PLAN.CSV and the printed report (PLAN.HTML) in place of the old files, both from the one
/// plan: each is written in full to a temporary file before either replaces its old one, so a
/// failure to write either leaves both old files as they were. date is the report's. Throws
/// PlanError.
void write_plan_files(const Plan& plan, const PlanSettings& settings, std::string_view date);

}  // namespace rebarcut
