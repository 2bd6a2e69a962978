#include "plan/plan.h"

#include <algorithm>

namespace rebarcut {

std::int64_t bars_of_stock(const Plan& plan, std::size_t stock) {
    std::int64_t bars = 0;
    for (const PlanPattern& p : plan.patterns)
        if (p.stock == stock) bars += p.times;
    return bars;
}

Units remnant_of(Units slack, Units kerf) { return std::max<Units>(0, slack - kerf); }

std::vector<PatternPiece> pieces_of_counts(const std::vector<std::int64_t>& counts) {
    std::vector<PatternPiece> pieces;
    for (std::size_t r = 0; r < counts.size(); ++r)
        if (counts[r] != 0) pieces.push_back({r, counts[r]});
    return pieces;
}

std::int64_t count_of(const PlanPattern& pattern, std::size_t order) {
    const auto at =
        std::lower_bound(pattern.pieces.begin(), pattern.pieces.end(), order,
                         [](const PatternPiece& piece, std::size_t o) { return piece.order < o; });
    return at != pattern.pieces.end() && at->order == order ? at->count : 0;
}

double waste_percent(const Plan& plan) {
    if (plan.stock_used == 0) return 0.0;
    return 100.0 * static_cast<double>(plan.waste) / static_cast<double>(plan.stock_used);
}

double gap_percent(const Plan& plan) {
    if (plan.optimal || plan.lower_bound <= 0) return 0.0;
    return 100.0 * static_cast<double>(plan.cost - plan.lower_bound) /
           static_cast<double>(plan.lower_bound);
}

}  // namespace rebarcut
