#pragma once

#include <cstdint>
#include <vector>

#include "plan/limits.h"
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

/// When a knapsack search must give up: at its Limits, or after this many nodes of the branch and
/// bound for one capacity (its fractional bound then stands for the best).
struct KnapsackLimits : Limits {
    std::uint64_t nodes = 2000000;
    /// Whether the table over the capacity may be used; without it, only the branch and bound
    /// (with few nodes, a quick heuristic search).
    bool table = true;
};

/// Solves a bounded knapsack max sum(value * count), sum(weight * count) <= capacity, count <=
/// bound, for several capacities at once. Weights and capacities are whole, so what fits is
/// decided exactly; only the values are floating. The table over the capacity is used while it
/// is small; otherwise, or past the deadline, a branch and bound over the items, whose work does
/// not grow with the capacity in units.
std::vector<KnapsackFill> solve_bounded_knapsack(const std::vector<KnapsackItem>& items,
                                                 const std::vector<Units>& capacities,
                                                 const KnapsackLimits& limits = {});

/// A quick filling of each capacity over coarse units of `scale`: every weight rounded up to
/// whole units, every capacity down, so that what fits the coarse table fits the bar exactly.
/// Not the best filling (`exact` false, `upper_bound` the value): the table is `scale` times
/// smaller, and a filling it misses wastes less than a unit per piece.
std::vector<KnapsackFill> solve_coarse_knapsack(const std::vector<KnapsackItem>& items,
                                                const std::vector<Units>& capacities, Units scale,
                                                const KnapsackLimits& limits = {});

}  // namespace rebarcut
