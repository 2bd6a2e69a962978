#include "plan/column_pricing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

namespace rebarcut {

namespace {

// The exact pricing's table: about its cells (the longest bar in units of the widths' common
// divisor times the parts the lengths split into, bounded_knapsack.cpp) and that divisor.
struct PricingTable {
    double cells = 0.0;
    Units divisor = 1;
};

PricingTable pricing_table_of(const CuttingModel& model) {
    Units top = 0;
    for (const StockLength& s : model.stocks) top = std::max(top, s.capacity);
    double parts = 0.0;
    Units g = 0;
    for (const Demand& d : model.demands) {
        if (d.pieces == 0 || d.width > top) continue;
        g = std::gcd(g, d.width);
        const double copies = static_cast<double>(std::min<std::int64_t>(d.pieces, top / d.width));
        parts += std::floor(std::log2(copies)) + 1.0;
    }
    if (g == 0) return {};
    return {static_cast<double>(top / g) * parts, g};
}

}  // namespace

// The cheap tiers only where the exact pricing is dear: on bars of 10^5 units and 200 lengths
// its table takes some 15 ms a round, over some 300 rounds. Where it is cheap, the exact columns
// make fewer rounds and better solutions to round.
ColumnPricing::ColumnPricing(const CuttingModel& model,
                             std::chrono::steady_clock::time_point deadline)
    : items_(model.demands.size()) {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        items_[i].weight = model.demands[i].width;
        items_[i].bound = model.demands[i].pieces;
    }
    for (const StockLength& s : model.stocks) capacities_.push_back(s.capacity);
    exact_limits_.deadline = deadline;
    quick_limits_ = exact_limits_;
    quick_limits_.table = false;
    quick_limits_.nodes = 20000;
    const PricingTable table = pricing_table_of(model);
    constexpr double dear_table = 4e6, coarse_table = 1e6;  // cells
    tier_ = table.cells > dear_table ? Tier::quick : Tier::exact;
    coarse_scale_ = table.divisor * static_cast<Units>(std::ceil(table.cells / coarse_table));
}

void ColumnPricing::set_values(const std::vector<double>& pi) {
    for (std::size_t i = 0; i < items_.size(); ++i) items_[i].value = pi[i];
}

bool ColumnPricing::cheap_round(int round) const {
    return tier_ != Tier::exact && round % exact_every != 0;
}

bool ColumnPricing::priced_cheaply(
    const std::function<bool(const std::vector<KnapsackFill>&)>& add) {
    for (; tier_ != Tier::exact; tier_ = tier_ == Tier::quick ? Tier::coarse : Tier::exact) {
        const std::vector<KnapsackFill> fills =
            tier_ == Tier::quick
                ? solve_bounded_knapsack(items_, capacities_, quick_limits_)
                : solve_coarse_knapsack(items_, capacities_, coarse_scale_, exact_limits_);
        if (add(fills)) return true;
    }
    return false;
}

std::vector<KnapsackFill> ColumnPricing::exact_fills() const {
    return solve_bounded_knapsack(items_, capacities_, exact_limits_);
}

}  // namespace rebarcut
