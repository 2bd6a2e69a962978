#include "plan/sequential_plan.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "plan/bounded_knapsack.h"
#include "plan/model_solution.h"

namespace rebarcut {

Solution sequential_plan(const CuttingModel& m, double allowance,
                         std::chrono::steady_clock::time_point deadline) {
    std::vector<std::int64_t> left;
    for (const Demand& d : m.demands) left.push_back(d.pieces);
    std::vector<std::int64_t> stock_left;
    for (const StockLength& s : m.stocks) stock_left.push_back(s.available);
    Solution out;
    std::int64_t pieces_left = 0;
    for (std::int64_t x : left) pieces_left += x;
    KnapsackLimits limits;
    limits.nodes = 20000;
    limits.deadline = deadline;
    while (pieces_left > 0) {
        if (std::chrono::steady_clock::now() >= deadline) return {};
        std::vector<std::int64_t> frequencies;
        for (std::int64_t x : left)
            if (x > 0) frequencies.push_back(x);
        std::sort(frequencies.begin(), frequencies.end(), std::greater<>());
        frequencies.erase(std::unique(frequencies.begin(), frequencies.end()), frequencies.end());
        bool taken = false;
        for (double a = allowance; !taken; a *= 2) {
            for (std::int64_t f : frequencies) {
                std::vector<KnapsackItem> items;
                for (std::size_t i = 0; i < m.demands.size(); ++i) {
                    const double w = static_cast<double>(m.demands[i].width);
                    items.push_back({m.demands[i].width, left[i] / f, w});
                }
                std::vector<Units> capacities;
                std::vector<std::size_t> stocks;
                for (std::size_t j = 0; j < m.stocks.size(); ++j)
                    if (stock_left[j] < 0 || stock_left[j] >= f) {
                        capacities.push_back(m.stocks[j].capacity);
                        stocks.push_back(j);
                    }
                if (capacities.empty()) continue;
                const std::vector<KnapsackFill> fills =
                    solve_bounded_knapsack(items, capacities, limits);
                // The stock whose bar this fills with the least waste for its cost.
                double best_waste = 2.0;
                std::size_t best = fills.size();
                for (std::size_t c = 0; c < fills.size(); ++c) {
                    Units used = 0;
                    for (std::size_t i = 0; i < items.size(); ++i)
                        used += fills[c].counts[i] * items[i].weight;
                    if (used == 0) continue;
                    const double waste = static_cast<double>(capacities[c] - used) /
                                         static_cast<double>(capacities[c]);
                    if (waste < best_waste) {
                        best_waste = waste;
                        best = c;
                    }
                }
                if (best == fills.size() || best_waste > a + 1e-12) continue;
                const Pattern p = pattern_of(stocks[best], fills[best].counts);
                for (const PieceCount& c : p.pieces) {
                    left[c.demand] -= c.count * f;
                    pieces_left -= c.count * f;
                }
                if (stock_left[p.stock] > 0) stock_left[p.stock] -= f;
                out.cuts.push_back({p, f});
                taken = true;
                break;
            }
            if (a > 1.0) break;
        }
        if (!taken) return {};  // the stock cannot cover what is left
    }
    return merged(out);
}

}  // namespace rebarcut
