#pragma once

// Fewer patterns by combining them (after Foerster and Wäscher's KOMBI): patterns of one stock
// that cut T bars together are replaced by one fewer pattern cutting exactly the same pieces
// in T + extra bars. Two patterns become one of T' = T + extra bars where every length's pieces
// divide by T'; three become two of s and T' - s bars where each length's pieces split as
// a s + b (T' - s), the two bars' widths found by a table of reachable sums.

#include <chrono>
#include <cstdint>

#include "plan/model_solution.h"

namespace rebarcut {

/// A solution with one pattern fewer, cutting the same pieces in `extra` more bars of the
/// combined patterns' stock; empty (no cuts) when no combination was found by the deadline.
/// The solution's patterns must fit the model; its cuts are merged first.
Solution with_one_pattern_fewer(const CuttingModel& model, const Solution& solution,
                                std::int64_t extra, std::chrono::steady_clock::time_point deadline);

}  // namespace rebarcut
