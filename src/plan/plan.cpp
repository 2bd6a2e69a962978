#include "plan/plan.h"

#include <cstdlib>

namespace rebarcut {

std::int64_t bars_of_stock(const Plan& plan, std::size_t stock) {
    std::int64_t bars = 0;
    for (const PlanPattern& p : plan.patterns)
        if (p.stock == stock) bars += p.times;
    return bars;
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

std::string plain_decimal(Units units, int decimals) {
    const bool negative = units < 0;
    // Work on the unsigned magnitude so that the most negative value has one too.
    unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(units)
                                            : static_cast<unsigned long long>(units);
    std::string digits = std::to_string(magnitude);
    if (decimals > 0) {
        if (digits.size() <= static_cast<std::size_t>(decimals))
            digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
        digits.insert(digits.size() - static_cast<std::size_t>(decimals), 1, '.');
        while (digits.back() == '0') digits.pop_back();
        if (digits.back() == '.') digits.pop_back();
    }
    return negative && magnitude != 0 ? "-" + digits : digits;
}

}  // namespace rebarcut
