#include "plan/cutting_model.h"

#include <numeric>

#include "order/wide_int.h"

namespace rebarcut {

Pattern pattern_of(std::size_t stock, const std::vector<std::int64_t>& counts) {
    Pattern p{stock, {}};
    for (std::size_t i = 0; i < counts.size(); ++i)
        if (counts[i] > 0) p.pieces.push_back({i, counts[i]});
    return p;
}

Units used_width(const CuttingModel& model, const Pattern& pattern) {
    Units used = 0;
    for (const PieceCount& c : pattern.pieces) used += c.count * model.demands[c.demand].width;
    return used;
}

bool fits(const CuttingModel& model, const Pattern& pattern) {
    Wide used = 0;
    for (const PieceCount& c : pattern.pieces) {
        if (c.count < 0 || c.demand >= model.demands.size()) return false;
        used += static_cast<Wide>(c.count) * model.demands[c.demand].width;
    }
    return pattern.stock < model.stocks.size() && used <= model.stocks[pattern.stock].capacity;
}

bool has_limited_stock(const CuttingModel& model) {
    for (const StockLength& s : model.stocks)
        if (s.available >= 0) return true;
    return false;
}

Units cost_step(const CuttingModel& model) {
    Units g = 0;
    for (const StockLength& s : model.stocks) g = std::gcd(g, s.cost);
    return g == 0 ? 1 : g;
}

}  // namespace rebarcut
