#pragma once

#include <chrono>
#include <vector>

#include "plan/model_solution.h"

namespace rebarcut {

/// Where a decreasing greedy puts the next piece among the bars it has opened.
enum class FitRule {
    first_fit,  ///< the first bar opened that holds it
    best_fit,   ///< the bar that holds it with the least room left
};

/// Adds bars to a solution until every demand is covered or no stock left holds a missing piece,
/// without touching its bars: the missing pieces, longest first, go into the bars it opens by the
/// rule; a new bar is of the first stock of the ranking that holds the piece and has bars left.
/// Identical bars are kept as one group, so the work grows with the distinct lengths and groups,
/// not with the quantities. Last, each group moves to the cheapest stock that holds its pieces
/// and has bars left.
void fill_decreasing(const CuttingModel& model, Solution& solution, FitRule rule,
                     const std::vector<std::size_t>& ranking);

/// Adds bars to a solution as fill_decreasing does, but each new bar holds the longest missing
/// piece and, beside it, the most missing length that fits (a bounded knapsack), on the stock
/// that holds the most length per cost, cut as often as the missing pieces allow. Better than the
/// decreasing rules on a small rest, slow on a large one: past the deadline the rest is filled
/// first-fit decreasing.
void fill_by_knapsack(const CuttingModel& model, Solution& solution,
                      std::chrono::steady_clock::time_point deadline);

/// The stocks from the lowest cost per length (ties: the longer first).
std::vector<std::size_t> cheapest_per_length(const CuttingModel& model);

/// The greedy plans: first-fit and best-fit decreasing, opening bars from the cheapest stock
/// per length, and from each stock first (then the cheapest), as long as the deadline allows;
/// the first two always. Surplus-free and merged.
std::vector<Solution> greedy_plans(const CuttingModel& model,
                                   std::chrono::steady_clock::time_point deadline);

}  // namespace rebarcut
