#include "plan/arc_flow.h"

#include <gtest/gtest.h>

namespace rebarcut {
namespace {

CuttingModel model_of(const std::vector<std::pair<Units, std::int64_t>>& pieces,
                      std::vector<StockLength> stocks) {
    CuttingModel m;
    for (const auto& [length, n] : pieces) m.demands.push_back({length, length, n});
    m.stocks = std::move(stocks);
    return m;
}

TEST(ArcFlow, ProvesAnOptimumFirstFitMisses) {
    // 5+3+2 and 4+4+2 fill two bars of 10; first-fit decreasing needs three.
    const CuttingModel m = model_of({{5, 1}, {4, 2}, {3, 1}, {2, 2}}, {{10, -1, 10}});
    const ArcFlowResult r = solve_arc_flow(m, ArcFlowRequest{});
    ASSERT_TRUE(r.built);
    ASSERT_TRUE(r.solution.has_value());
    EXPECT_TRUE(r.proven);
    EXPECT_TRUE(keeps_to(m, *r.solution));
    const Score score = score_of(m, *r.solution);
    EXPECT_EQ(score.bars, 2);
    EXPECT_EQ(score.uncovered, 0);
}

TEST(ArcFlow, KeepsToLimitedStockAndChoosesTheCheaper) {
    // Pieces 6, 6, 4, 4. One bar of 12 is available (cost 12, two pieces); bars of 6 (cost 5)
    // hold one piece each: four short bars (20) beat the long one and two short (22).
    const CuttingModel m = model_of({{6, 2}, {4, 2}}, {{12, 1, 12}, {6, -1, 5}});
    ArcFlowRequest request;
    const ArcFlowResult r = solve_arc_flow(m, request);
    ASSERT_TRUE(r.solution.has_value());
    EXPECT_TRUE(keeps_to(m, *r.solution));
    const Score score = score_of(m, *r.solution);
    EXPECT_EQ(score.uncovered, 0);
    EXPECT_EQ(score.cost, 20);
}

TEST(ArcFlow, TooLargeIsNotBuilt) {
    const CuttingModel m = model_of({{3, 100}, {7, 100}, {11, 100}}, {{1000000, -1, 1}});
    EXPECT_FALSE(solve_arc_flow(m, ArcFlowRequest{}, 1000).built);
}

}  // namespace
}  // namespace rebarcut
