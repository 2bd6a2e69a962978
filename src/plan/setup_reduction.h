#pragma once

// Fewer shear setups for a stated price. Each distinct pattern a plan cuts is a setup of the
// shear's stops; a plan with fewer of them costs some steel. After a size's plan, this step
// finds plans with fewer patterns over the patterns the relaxation generates (and the plan's
// own), and reports the trade-off: from the fewest-waste plan to plans with fewer patterns, each
// checked to cut the order exactly within the stock.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "plan/cutting_model.h"
#include "plan/fewest_setups.h"
#include "plan/plan.h"

namespace rebarcut {

/// What the shop asks of setups.
struct SetupOptions {
    Units setup_cost = 0;          ///< added to a plan's cost per distinct pattern; 0: none
    std::size_t max_patterns = 0;  ///< most distinct patterns per size; 0: no cap
    bool tradeoff = false;         ///< find the trade-off even without a price or a cap
    bool asked() const { return setup_cost > 0 || max_patterns > 0 || tradeoff; }
};

/// One plan of the trade-off.
struct SetupPoint {
    std::size_t patterns = 0;  ///< distinct patterns: setups of the shear (setups_of)
    Units cost = 0;            ///< of the steel, as Plan::cost
    Units stock_used = 0;
    std::int64_t bars = 0;
    std::string method;  ///< how it was found: "plan", "combined", "integer", "sequential"
};

/// The trade-off of a size: points by decreasing patterns, each costing more than the one before
/// (points that neither save a pattern nor steel are left out).
struct SetupTradeoff {
    std::vector<SetupPoint> points;  ///< the first is the size's fewest-waste plan
    Units lower_bound = 0;           ///< no plan costs less, setups aside (Plan::lower_bound)
    /// No plan of the order has fewer patterns, whatever its steel (fewest_setups_possible); 0
    /// when not worked out (a plan short of stock).
    std::size_t fewest_possible = 0;
    std::size_t chosen = 0;  ///< the point the size's plan is
    /// With a cap no plan found keeps to: the fewest patterns found (the cap is then refused).
    bool cap_refused = false;
};

/// A setup cost as typed (a decimal of 0 or more; empty: 0) in whole units of costs with
/// `decimals`, rounded up; 0 for text that is not such a number (the front ends refuse it first).
Units setup_cost_units(std::string_view text, int decimals);

/// The distinct patterns of a plan as the shear sees them: bars of one stock length with the
/// same piece lengths (whatever their marks or rows) are one setup.
std::size_t setups_of(const Plan& plan);

/// Whether a plan is sound: each order row cut exactly its quantity less its shortage, each
/// pattern's pieces within its bar, no stock used beyond what is available, and its totals
/// (bars, stock used, cost, waste, remnants) as its patterns give them.
bool plan_checks(const Plan& plan);

/// The trade-off of a plan (its order covered) within the deadline, and the plan the options
/// choose: with a setup cost the point of least cost + setup_cost * patterns, with a cap the
/// cheapest point within it (the fewest patterns found, and cap_refused, when none is). The plan
/// returned keeps the lower bound of the original (setups aside) and is not called optimal unless
/// it is the original. columns: patterns to start from beside the plan's own (the solve's, in
/// SolveReport::columns: demands the plan's distinct lengths longest first, stocks the plan's);
/// those that do not fit are passed over. Throws PlanError stopped when stop is set.
Plan with_fewer_setups(const Plan& plan, const SetupOptions& options,
                       std::chrono::steady_clock::time_point deadline,
                       const std::atomic<bool>* stop, SetupTradeoff& tradeoff,
                       const std::vector<Pattern>& columns = {});

}  // namespace rebarcut
