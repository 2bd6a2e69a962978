#include "plan/column_generation.h"

#include <gtest/gtest.h>

#include <random>

namespace rebarcut {
namespace {

CuttingModel random_model(std::mt19937_64& random) {
    CuttingModel m;
    const int demands = 2 + static_cast<int>(random() % 12);
    std::vector<Units> widths;
    for (int i = 0; i < demands; ++i) widths.push_back(5 + static_cast<Units>(random() % 60));
    std::sort(widths.begin(), widths.end(), std::greater<>());
    widths.erase(std::unique(widths.begin(), widths.end()), widths.end());
    for (Units w : widths) m.demands.push_back({w, w, 1 + static_cast<std::int64_t>(random() % 9)});
    m.stocks.push_back({100 + static_cast<Units>(random() % 60), -1, 100});
    if (random() % 2) m.stocks.push_back({80, 3 + static_cast<std::int64_t>(random() % 5), 70});
    return m;
}

struct Solved {
    Relaxation relaxation;
    PatternSet patterns;
    double value = 0.0;  // cost of the program's solution
};

Solved solved(const CuttingModel& m, RelaxationLimits::Exchanges exchanges) {
    Solved s;
    RelaxationLimits limits;
    limits.settled_bound_ends = false;  // to the optimum, so that the values compare
    limits.exchanges = exchanges;
    s.relaxation = solve_relaxation(m, {}, limits, s.patterns);
    for (std::size_t k = 0; k < s.relaxation.times.size(); ++k)
        s.value += static_cast<double>(m.stocks[s.patterns[k].stock].cost) * s.relaxation.times[k];
    return s;
}

// With the columns that let a longer piece serve a shorter one, the generation ends at the same
// optimum, its bound is still below it, and the solution it hands on cuts patterns alone that
// cover every demand (the exchanges are out again by then) and keep to the stock.
TEST(ColumnGeneration, ExchangesKeepTheOptimumAndLeaveAPlanOfPatterns) {
    std::mt19937_64 random(17);
    using Exchanges = RelaxationLimits::Exchanges;
    for (int round = 0; round < 100; ++round) {
        const CuttingModel m = random_model(random);
        SCOPED_TRACE(round);
        const Solved plain = solved(m, Exchanges::never);
        const Solved exchanged = solved(m, Exchanges::from_the_start);
        ASSERT_TRUE(plain.relaxation.optimal);
        ASSERT_TRUE(exchanged.relaxation.optimal)
            << exchanged.relaxation.rounds << " " << exchanged.value << " " << plain.value << " "
            << exchanged.relaxation.bound;
        EXPECT_NEAR(exchanged.value, plain.value, 1e-6 * plain.value);
        EXPECT_LE(exchanged.relaxation.bound, plain.value * (1 + 1e-9));
        EXPECT_GE(exchanged.relaxation.bound, plain.value * (1 - 1e-6));
        std::vector<double> covered(m.demands.size(), 0.0);
        std::vector<double> bars(m.stocks.size(), 0.0);
        for (std::size_t k = 0; k < exchanged.relaxation.times.size(); ++k) {
            const Pattern& p = exchanged.patterns[k];
            bars[p.stock] += exchanged.relaxation.times[k];
            for (const PieceCount& c : p.pieces)
                covered[c.demand] += static_cast<double>(c.count) * exchanged.relaxation.times[k];
        }
        for (std::size_t i = 0; i < m.demands.size(); ++i)
            EXPECT_GE(covered[i], static_cast<double>(m.demands[i].pieces) - 1e-7) << i;
        for (std::size_t j = 0; j < m.stocks.size(); ++j)
            if (m.stocks[j].available >= 0) {
                EXPECT_LE(bars[j], static_cast<double>(m.stocks[j].available) + 1e-7);
            }
    }
}

}  // namespace
}  // namespace rebarcut
