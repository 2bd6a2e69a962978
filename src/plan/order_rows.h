#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "order/plan_input.h"
#include "plan/cutting_model.h"
#include "plan/limits.h"
#include "plan/model_solution.h"
#include "plan/plan.h"

namespace rebarcut {

/// The model of an input: each distinct length one demand, longest first; demand_of_row maps
/// each order row to its demand.
CuttingModel model_of(const PlanInput& input, std::vector<std::size_t>& demand_of_row);

/// The pieces each order row is given of the covered ones, row by row (what is covered of a
/// length goes to its first rows); the rows given less than they ask are added to the plan's
/// shortage.
std::vector<std::int64_t> rows_given(const PlanInput& input,
                                     const std::vector<std::size_t>& demand_of_row,
                                     std::vector<std::int64_t> to_give, Plan& plan);

/// The solution's patterns as the plan's: each pattern's pieces of a length split among the
/// order rows of that length in row order, so that each row gets exactly what row_left gives it
/// (row_left is used up), and bars of one stock and the same rows one pattern, by stock and the
/// most bars first. Only the stop of `limits` is looked at (it throws).
std::vector<PlanPattern> by_order_rows(const PlanInput& input, const CuttingModel& m,
                                       const std::vector<std::size_t>& demand_of_row,
                                       const Solution& s, std::vector<std::int64_t>& row_left,
                                       const Limits& limits);

}  // namespace rebarcut
