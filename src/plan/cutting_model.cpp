#include "plan/cutting_model.h"

#include <numeric>

#include "order/wide_int.h"

namespace rebarcut {

bool fits(const CuttingModel& model, const Pattern& pattern) {
    Wide used = 0;
    for (std::size_t i = 0; i < pattern.counts.size(); ++i)
        used += static_cast<Wide>(pattern.counts[i]) * model.width[i];
    return used <= model.capacity[pattern.stock];
}

bool has_limited_stock(const CuttingModel& model) {
    for (std::int64_t a : model.available)
        if (a >= 0) return true;
    return false;
}

Units cost_step(const CuttingModel& model) {
    Units g = 0;
    for (Units c : model.cost) g = std::gcd(g, c);
    return g == 0 ? 1 : g;
}

}  // namespace rebarcut
