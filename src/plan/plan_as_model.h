#pragma once

// A plan's order as a cutting model, and back: the plan's patterns as a solution of it, and a
// solution that covers the order exactly as a plan of the order's rows.

#include <cstddef>
#include <vector>

#include "plan/cutting_model.h"
#include "plan/model_solution.h"
#include "plan/plan.h"

namespace rebarcut {

// The plan's order as a cutting model: one demand per distinct length, longest first.
struct ModelOfPlan {
    CuttingModel model;
    std::vector<std::size_t> demand_of_row;
};

ModelOfPlan model_of_plan(const Plan& plan);

/// The plan's patterns as a solution of its model (patterns of the same lengths merged).
Solution solution_of_plan(const Plan& plan, const ModelOfPlan& m);

/// The plan of a solution that covers the order exactly: each pattern's pieces of a length go to
/// the rows of that length in row order, a pattern split where a row runs out within its bars.
Plan plan_of_solution(const Plan& base, const ModelOfPlan& m, const Solution& solution);

}  // namespace rebarcut
