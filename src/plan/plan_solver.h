#pragma once

#include "order/plan_input.h"
#include "plan/plan.h"
#include "plan/solve_options.h"

namespace rebarcut {

/// Finds the plan for an input: the cheapest plan found within the time, its lower bound and
/// gap. It never costs more than the best greedy plan (first-fit and best-fit decreasing). Throws
/// PlanError stopped when progress asks it to stop. Safe to call from several threads at once on
/// independent inputs: the calls into COIN-OR take turns (coin_turn.h), the rest runs side by
/// side.
Plan solve_plan(const PlanInput& input, const SolveOptions& options, SolveReport* report = nullptr);

}  // namespace rebarcut
