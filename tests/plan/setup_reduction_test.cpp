#include "plan/setup_reduction.h"

#include <gtest/gtest.h>

#include "plan/plan_solver.h"

namespace rebarcut {
namespace {

PlanInput order_of(const std::vector<std::pair<Units, std::int64_t>>& pieces) {
    PlanInput input;
    input.order_file = "ORDER.CSV";
    int line = 2;
    for (const auto& [length, quantity] : pieces) {
        OrderRow o;
        o.length = length;
        o.quantity = quantity;
        o.mark = "M" + std::to_string(line);
        o.row = line++;
        input.order.push_back(o);
    }
    StockRow s;
    s.length = 12000;
    s.cost = 12000;
    input.stock = {s};
    return input;
}

Plan solved(const PlanInput& input) {
    SolveOptions solve;
    solve.deadline = deadline_after(std::chrono::steady_clock::now(), 3);
    return solve_plan(input, solve);
}

std::chrono::steady_clock::time_point in_seconds(double s) {
    return deadline_after(std::chrono::steady_clock::now(), s);
}

TEST(SetupReduction, SetupsCountBarsOfTheSameLengthsOnce) {
    PlanInput input = order_of({{6000, 2}, {6000, 2}, {4000, 3}});
    Plan plan;
    plan.order = input.order;
    plan.stock = input.stock;
    plan.patterns = {{0, 1, {{0, 2}}, 0}, {0, 1, {{1, 2}}, 0}, {0, 1, {{2, 3}}, 0}};
    EXPECT_EQ(setups_of(plan), 2u);
    plan.bars = 3;
    plan.stock_used = plan.cost = 36000;
    plan.waste = 0;
    EXPECT_TRUE(plan_checks(plan));
    plan.patterns[2].pieces[0].count = 4;  // 16000 in a bar of 12000
    EXPECT_FALSE(plan_checks(plan));
}

TEST(SetupReduction, TheTradeOffRunsFromTheFewestWastePlanToFewerPatterns) {
    const Plan plan =
        solved(order_of({{5200, 30}, {3300, 44}, {2500, 7}, {4392, 10}, {1900, 13}, {700, 21}}));
    SetupOptions options;
    options.tradeoff = true;
    SetupTradeoff t;
    const Plan same = with_fewer_setups(plan, options, in_seconds(4), nullptr, t);
    ASSERT_FALSE(t.points.empty());
    EXPECT_EQ(t.points.front().cost, plan.cost);
    EXPECT_EQ(same.cost, plan.cost);
    EXPECT_EQ(t.lower_bound, plan.lower_bound);
    for (std::size_t k = 1; k < t.points.size(); ++k) {
        EXPECT_LT(t.points[k].patterns, t.points[k - 1].patterns);
        EXPECT_GT(t.points[k].cost, t.points[k - 1].cost);
    }
    EXPECT_GT(t.points.size(), 1u) << "no plan with fewer patterns";

    // A cap within reach is kept, and the plan is a checked one of the table.
    options.max_patterns = t.points.back().patterns;
    const Plan capped = with_fewer_setups(plan, options, in_seconds(4), nullptr, t);
    EXPECT_FALSE(t.cap_refused);
    EXPECT_LE(setups_of(capped), options.max_patterns);
    EXPECT_TRUE(plan_checks(capped));
    EXPECT_EQ(capped.lower_bound, plan.lower_bound);

    // One pattern cannot cut six lengths that no bar holds together: refused, the plan kept.
    options.max_patterns = 1;
    const Plan refused = with_fewer_setups(plan, options, in_seconds(2), nullptr, t);
    EXPECT_TRUE(t.cap_refused);
    EXPECT_EQ(refused.cost, plan.cost);

    // A price per pattern: the point of least cost + price * patterns.
    options.max_patterns = 0;
    options.setup_cost = 1000000;
    const Plan priced = with_fewer_setups(plan, options, in_seconds(4), nullptr, t);
    const SetupPoint& chosen = t.points[t.chosen];
    for (const SetupPoint& p : t.points)
        EXPECT_LE(chosen.cost + 1000000 * static_cast<Units>(chosen.patterns),
                  p.cost + 1000000 * static_cast<Units>(p.patterns));
    EXPECT_EQ(priced.cost, chosen.cost);
}

TEST(SetupReduction, SetupCostsRoundUpToTheCostsUnit) {
    EXPECT_EQ(setup_cost_units("2000", 0), 2000);
    EXPECT_EQ(setup_cost_units("0.5", 0), 1);
    EXPECT_EQ(setup_cost_units("0.5", 2), 50);
    EXPECT_EQ(setup_cost_units("", 0), 0);
    EXPECT_EQ(setup_cost_units("-3", 0), 0);
}

}  // namespace
}  // namespace rebarcut
