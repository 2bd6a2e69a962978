#pragma once

// The setup-cost integer program over a pool of patterns, solved by CBC: times x_p and a setup
// y_p in {0, 1} per pattern, x_p <= u_p y_p, the order covered exactly, the stock kept, min cost
// + setup price * sum y (or at most a cap of setups, or the fewest setups within a steel cost).

#include <atomic>
#include <chrono>
#include <cstddef>
#include <vector>

#include "plan/cutting_model.h"
#include "plan/model_solution.h"

namespace rebarcut {

/// The setup-cost program over the pool `columns`: with cap > 0 at most cap setups. With
/// cost_limit > 0, instead, the fewest setups whose steel costs at most cost_limit (the steel's
/// cost then only chooses among plans of as many setups: all of it weighs less than one setup).
/// start: a plan to start from (or null). Empty when CBC finds none by the deadline.
Solution setup_program(const CuttingModel& m, const std::vector<Pattern>& columns,
                       double setup_price, std::size_t cap, Units cost_limit, const Solution* start,
                       std::chrono::steady_clock::time_point deadline,
                       const std::atomic<bool>* stop);

}  // namespace rebarcut
