#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rebarcut {

/// A length or cost made whole by the plan's one power of ten: value = units / 10^decimals.
/// Every "fits" and every sum in a plan is exact integer arithmetic on units.
using Units = std::int64_t;

/// One row of the order: a piece length, how many are needed, and the user's mark.
struct OrderRow {
    Units length = 0;           ///< scaled by Plan::decimals
    std::int64_t quantity = 0;  ///< 1 to 10^9
    std::string mark;           ///< as typed (UTF-8), may be empty
    int row = 0;                ///< 1-based row of the order file, for messages
};

/// One stock length that may be bought.
struct StockRow {
    Units length = 0;             ///< scaled by Plan::decimals
    std::int64_t available = -1;  ///< how many bars there are; -1 for unlimited
    Units cost = 0;  ///< cost of one bar, scaled by Plan::cost_decimals; the length by default
    int row = 0;     ///< 1-based row of the stock file, 0 when taken from the bar list
};

/// One distinct way of cutting a bar, and how many bars are cut that way.
struct PlanPattern {
    std::size_t stock = 0;   ///< index into Plan::stock
    std::int64_t times = 0;  ///< bars cut this way
    std::vector<std::int64_t>
        counts;         ///< pieces of each order row (index into Plan::order) per bar
    Units remnant = 0;  ///< what is left of one bar, kerf included, scaled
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

    std::int64_t bars = 0;  ///< bars cut in all
    Units stock_used = 0;   ///< total length of the bars cut, scaled by decimals
    Units ordered = 0;      ///< total length of the pieces cut, scaled by decimals
    Units waste = 0;        ///< stock_used - ordered, scaled by decimals (kerf counts as waste)
    Units cost = 0;         ///< the plan's objective, scaled by cost_decimals
    Units lower_bound = 0;  ///< no plan for the covered part costs less, scaled by cost_decimals
    bool optimal = false;   ///< cost == lower_bound
    double seconds = 0.0;   ///< time the solver took
};

/// The bars of one stock length that a plan cuts.
std::int64_t bars_of_stock(const Plan& plan, std::size_t stock);

/// waste / stock_used in percent, 0 for an empty plan.
double waste_percent(const Plan& plan);

/// (cost - lower_bound) / lower_bound in percent, 0 when optimal or the bound is 0.
double gap_percent(const Plan& plan);

/// The shortest plain decimal of units / 10^decimals ("12", "0.5", "-3.25"), with no exponent.
std::string plain_decimal(Units units, int decimals);

}  // namespace rebarcut
