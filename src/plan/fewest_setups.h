#pragma once

// A lower bound on the setups of any plan of an order.

#include <atomic>
#include <chrono>
#include <cstddef>

#include "plan/plan.h"

namespace rebarcut {

/// No plan of the plan's order has fewer setups, whatever its steel: each distinct length is cut
/// in some pattern, so the patterns (a bar of each) hold every distinct length at least once, and
/// are at least the bars a packing of the distinct lengths, one of each, into the longest stock
/// needs. That packing's bounds: the lengths' sum, Martello and Toth's L2, and its relaxation
/// (solved by column generation until the deadline; its bound is safe whenever it ends).
std::size_t fewest_setups_possible(const Plan& plan, std::chrono::steady_clock::time_point deadline,
                                   const std::atomic<bool>* stop);

}  // namespace rebarcut
