#pragma once

// The plan of one bar size of a job: its solve, with the steps around it that the job's options
// ask for (the splits of spliced pieces chosen; less scrap under an offcut limit).

#include "plan/job_options.h"
#include "plan/plan_solver.h"

namespace rebarcut {

/// Plans one size within solve's time: with_less_scrap(solve_plan(...)) for a size without
/// spliced pieces. With spliced pieces, a part of the time chooses their splits
/// (choose_splits), then both the chosen splits and the longest-first ones are planned, and the
/// better plan is kept (fewer pieces missing, then less cost, less waste, fewer bars, fewer
/// patterns), so that the choice never loses to the fixed rule; size.input and size.splices
/// are then the kept plan's. Throws PlanError as solve_plan.
/// With options.setups asked, the size's time is shared with the search for fewer setups
/// (with_fewer_setups), whose trade-off goes to `setups`.
Plan solve_size(SizeInput& size, const SolveOptions& solve, const JobOptions& options,
                SetupTradeoff& setups);

/// Whether plan a is better than plan b, in the order solve_size keeps plans by.
bool better_plan(const Plan& a, const Plan& b);

}  // namespace rebarcut
