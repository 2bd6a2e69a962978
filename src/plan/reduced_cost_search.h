#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "plan/cutting_model.h"
#include "plan/limits.h"
#include "plan/model_solution.h"
#include "plan/reduced_cost_patterns.h"

namespace rebarcut {

/// What a search for a plan at a cost may take besides its Limits.
struct ReducedCostSearchLimits : Limits {
    std::uint64_t nodes = 5000000;
    std::int64_t most_bars = 2000;  ///< deeper plans are not searched (the depth is their bars)
    /// Searches run side by side, each choosing among equally served demands in its own order;
    /// the first to find a plan or to look everywhere ends them all. Their times to a plan differ
    /// by up to twenty times, and no one order is the fastest on every list.
    unsigned threads = 1;
    /// The first of the tie-break orders: the searches take this one and those after it. A search
    /// again over a list searched before takes orders not yet tried rather than repeat its tree.
    unsigned first_order = 0;
};

/// What the search found: a plan covering the order, or none; and whether it looked everywhere.
struct ReducedCostSearchResult {
    std::optional<Solution> solution;
    /// No plan over the patterns given covers the order within the cost: the search ended
    /// without hitting a limit.
    bool exhausted = false;
};

/// A plan that covers the order at a cost of at most duals.value + slack, cut from the patterns
/// given only. Any such plan's cost exceeds duals.value by its patterns' reduced costs times
/// their bars, plus pi times its surplus pieces, plus -mu times the bars of limited stock it
/// leaves (all >= 0, duals feasible for the full program), so the search spends that slack as it
/// fixes bars and cuts every branch that overspends it. It fixes one bar at a time, of a pattern
/// holding the demand that the fewest patterns can still serve. When the patterns are every one
/// of reduced cost at most slack (patterns_of_low_reduced_cost, complete) and the search is
/// exhausted, no plan of the model costs that little. With one thread the result depends on the
/// input only; with more, which plan is found may differ from run to run.
ReducedCostSearchResult search_at_reduced_cost(const CuttingModel& model,
                                               const std::vector<Pattern>& patterns,
                                               const RelaxationDuals& duals, double slack,
                                               const ReducedCostSearchLimits& limits);

}  // namespace rebarcut
