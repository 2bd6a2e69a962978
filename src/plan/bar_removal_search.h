#pragma once

#include <cstdint>
#include <optional>

#include "plan/limits.h"
#include "plan/model_solution.h"

namespace rebarcut {

/// Limits of a search for a plan with fewer bars (at its Limits it returns what it has).
struct BarRemovalLimits : Limits {
    /// Orders of more pieces than this are left alone: the search moves single pieces.
    std::int64_t most_pieces = 20000;
    std::uint32_t seed = 1;
};

/// A plan of one stock length with fewer bars than `start`, by local search: one bar fewer than
/// the plan in hand, its pieces that find no room kept aside, and swaps of up to two pieces
/// between a bar and those aside (and between bars, to make room) until none is left aside;
/// then again one bar fewer, down to `target` bars. `start` cuts every piece of the order,
/// surplus-free, on the stock `stock` only, which must have bars enough (unlimited, or at least
/// as many as the start). Returns the plan of the fewest bars it reached, or none when it
/// reached none below the start.
std::optional<Solution> plan_with_fewer_bars(const CuttingModel& model, std::size_t stock,
                                             const Solution& start, std::int64_t target,
                                             const BarRemovalLimits& limits);

}  // namespace rebarcut
