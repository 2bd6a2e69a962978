#pragma once

// The sizes of a job solved within its deadline, on a pool of threads when asked for.

#include <vector>

#include "plan/job_options.h"
#include "plan/plan.h"
#include "plan/setup_reduction.h"

namespace rebarcut {

/// What the sizes' solves gave, by size.
struct SizesSolved {
    std::vector<Plan> plans;
    std::vector<SetupTradeoff> setups;
};

/// Solves every size (solve_size) by the job's deadline, each with its share of the time left,
/// reporting to options.progress (the counts summed, a stop passed on to every size); the time
/// left once every size has a plan goes again to those not within the gap. Throws PlanError
/// stopped when a stop was asked for, else the first size's failure (the other sizes are then
/// stopped).
SizesSolved solve_sizes(std::vector<SizeInput>& sizes, const JobOptions& options);

}  // namespace rebarcut
