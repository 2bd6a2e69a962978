#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "order/order.h"

namespace rebarcut {

/// Pieces of one order row in one bar of a pattern.
struct PatternPiece {
    std::size_t order = 0;   ///< index into Plan::order
    std::int64_t count = 0;  ///< at least 1
    bool operator==(const PatternPiece&) const = default;
};

/// One distinct way of cutting a bar, and how many bars are cut that way.
struct PlanPattern {
    std::size_t stock = 0;   ///< index into Plan::stock
    std::int64_t times = 0;  ///< bars cut this way
    /// The order rows this bar holds, by increasing order index; rows it does not hold are absent,
    /// so a plan's size grows with its pieces, not with patterns times order rows.
    std::vector<PatternPiece> pieces;
    /// What is left of one bar after its pieces and the cut that separates it (length - pieces -
    /// one kerf per piece), 0 when that is not more than nothing; scaled.
    Units remnant = 0;
};

/// Pieces of an order row that the stock could not cover.
struct Shortage {
    std::size_t order = 0;  ///< index into Plan::order
    std::int64_t missing = 0;
};

/// A cutting plan and its proof of quality. Every writer (CSV, JSON, report, window) shows these
/// numbers and computes none of its own.
struct Plan {
    std::string order_file;  ///< the order file as the user named it
    int decimals = 0;        ///< lengths are Units / 10^decimals
    int cost_decimals = 0;   ///< costs are Units / 10^cost_decimals
    Units kerf = 0;          ///< width lost at each cut, scaled by decimals

    std::vector<OrderRow> order;
    std::vector<StockRow> stock;
    std::vector<PlanPattern> patterns;  ///< grouped by stock, in the order of Plan::stock
    std::vector<Shortage> shortage;     ///< empty when the order is covered
    /// With a shortage: shown that no plan within the stock cuts every piece. Otherwise a plan
    /// that does may exist which the solver did not find in its time (covering an order with
    /// exactly the bars it needs is a hard search), and the user should not buy steel on it.
    bool shortage_proven = false;

    std::int64_t bars = 0;  ///< bars cut in all
    Units stock_used = 0;   ///< total length of the bars cut, scaled by decimals
    Units ordered = 0;      ///< total length of the pieces ordered, scaled by decimals
    Units waste = 0;  ///< stock_used - the length of the pieces cut, scaled (kerf counts as waste)
    Units cost = 0;   ///< the plan's objective, scaled by cost_decimals
    Units lower_bound = 0;  ///< no plan for the covered part costs less, scaled by cost_decimals
    /// cost == lower_bound, and the order covered or its shortage proven
    bool optimal = false;
    double seconds = 0.0;  ///< time the solver took
    /// Steps of the solver whose call into COIN-OR failed, in its words (empty as a rule): the plan
    /// and its bound were made without them and hold, but may be poorer; the front ends say so.
    std::vector<std::string> steps_left_out;
};

/// The remnant of a bar whose pieces leave `slack`: its length less its pieces and the cuts
/// between them (the model's capacity less the widths used, each piece with its kerf). The
/// remnant's own cut takes one kerf more; what is shorter than a kerf that cut consumes, so a
/// remnant is never below 0. The one rule of the solver, the less-scrap moves and every writer.
Units remnant_of(Units slack, Units kerf);

/// The pieces of a bar given as a count per order row (zeros skipped).
std::vector<PatternPiece> pieces_of_counts(const std::vector<std::int64_t>& counts);

/// The pieces of order row `order` in one bar of the pattern, 0 when it holds none.
std::int64_t count_of(const PlanPattern& pattern, std::size_t order);

/// The bars of one stock length that a plan cuts.
std::int64_t bars_of_stock(const Plan& plan, std::size_t stock);

/// waste / stock_used in percent, 0 for an empty plan.
double waste_percent(const Plan& plan);

/// (cost - lower_bound) / lower_bound in percent, 0 when optimal or the bound is 0.
double gap_percent(const Plan& plan);

}  // namespace rebarcut
