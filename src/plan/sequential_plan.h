#pragma once

// A sequential heuristic (after Haessler's) for plans of few patterns: take the pattern that cuts
// the most of what is left within a waste allowance, as many times as the order allows without
// surplus, and again on what is left; the allowance grows only when no pattern keeps to it.

#include <chrono>

#include "plan/cutting_model.h"
#include "plan/model_solution.h"

namespace rebarcut {

/// The sequential heuristic with a starting waste allowance (a fraction of the bar): at each step
/// the pattern of the largest frequency f that keeps to the allowance, f tried at each count left
/// of a length (so that the step finishes that length), the pattern the fullest bar whose pieces
/// of each length are at most what is left divided by f (a bounded knapsack).
// Empty when the deadline comes first or the stock cannot cover what is left.
Solution sequential_plan(const CuttingModel& m, double allowance,
                         std::chrono::steady_clock::time_point deadline);

}  // namespace rebarcut
