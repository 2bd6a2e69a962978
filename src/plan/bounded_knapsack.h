#pragma once

#include <cstdint>
#include <vector>

#include "plan/plan.h"

namespace rebarcut {

/// An item of a bounded knapsack: its whole weight, how many may be taken, and the value of one.
struct KnapsackItem {
    Units weight = 1;
    std::int64_t bound = 0;
    double value = 0.0;
};

/// The best filling of one capacity.
struct KnapsackFill {
    std::vector<std::int64_t> counts;  ///< per item; their weights sum to at most the capacity
    double value = 0.0;                ///< the value of counts, as the search summed it
    /// No filling of the capacity is worth more than this: value when exact, the fractional
    /// bound when the search gave up; inflated by the floating error the search can make.
    double upper_bound = 0.0;
    bool exact = true;  ///< the search was complete
};

/// Solves a bounded knapsack max sum(value * count), sum(weight * count) <= capacity, count <=
/// bound, for several capacities at once. Weights and capacities are whole, so what fits is
/// decided exactly; only the values are floating.
std::vector<KnapsackFill> solve_bounded_knapsack(const std::vector<KnapsackItem>& items,
                                                 const std::vector<Units>& capacities);

}  // namespace rebarcut
