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
    EXPECT_GE(t.fewest_possible, 1u);
    EXPECT_LE(t.fewest_possible, t.points.back().patterns);
    for (std::size_t k = 1; k < t.points.size(); ++k) {
        EXPECT_LT(t.points[k].patterns, t.points[k - 1].patterns);
        EXPECT_GT(t.points[k].cost, t.points[k - 1].cost);
    }
    EXPECT_GT(t.points.size(), 1u) << "no plan with fewer patterns";

    // A cap within reach is kept, and the plan is a checked one of the table. Within reach: the
    // first point past the plan (the last may be one CBC found late, and a loaded machine gives
    // the second run less of it).
    ASSERT_GT(t.points.size(), 1u);
    options.max_patterns = t.points[1].patterns;
    const Plan capped = with_fewer_setups(plan, options, in_seconds(8), nullptr, t);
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

// The bound counts bins of the distinct lengths, one each, in the longest stock that can be cut.
TEST(SetupReduction, NoPlanHasFewerSetupsThanTheDistinctLengthsPack) {
    struct Case {
        const char* what;
        std::vector<std::pair<Units, std::int64_t>> pieces;
        std::int64_t long_bars;  // bars of 12 m available; -1 unlimited
        std::size_t fewest;
    };
    const Case cases[] = {
        {"one length, however many pieces", {{3000, 500}}, -1, 1},
        {"lengths above half a bar never share one", {{7000, 3}, {6500, 9}, {6100, 1}}, -1, 3},
        {"half a bar pairs", {{6000, 5}, {6000, 2}, {3000, 1}, {3000, 4}}, -1, 1},
        {"the sum of the lengths", {{5000, 1}, {4000, 9}, {3000, 2}, {2500, 7}}, -1, 2},
        {"the room beside the long ones (L2)", {{9000, 2}, {8000, 4}, {3500, 1}, {3400, 8}}, -1, 3},
        // Only two of these fit a bar; their sum says 3, the relaxation 4.
        {"above a third of a bar (the relaxation)",
         {{4100, 1}, {4200, 1}, {4300, 1}, {4400, 1}, {4500, 1}, {4600, 1}, {4700, 1}},
         -1,
         4},
        {"the 12 m bars all used up: the 6 m ones", {{3000, 2}, {2000, 5}, {1500, 3}}, 0, 2},
    };
    for (const Case& c : cases) {
        PlanInput input = order_of(c.pieces);
        input.stock[0].available = c.long_bars;
        StockRow six;
        six.length = 6000;
        six.cost = 6000;
        input.stock.push_back(six);
        Plan plan;
        plan.order = input.order;
        plan.stock = input.stock;
        EXPECT_EQ(fewest_setups_possible(plan, in_seconds(2), nullptr), c.fewest) << c.what;
    }
    // The kerf takes its share of each bar: two halves no longer fit together.
    Plan halves;
    halves.order = order_of({{6000, 2}, {5999, 2}}).order;
    halves.stock = order_of({}).stock;
    EXPECT_EQ(fewest_setups_possible(halves, in_seconds(2), nullptr), 1u);
    halves.kerf = 3;
    EXPECT_EQ(fewest_setups_possible(halves, in_seconds(2), nullptr), 2u);
}

// The solve hands out the patterns it met, in its own model's terms, and the step takes them
// beside the plan's; patterns that are not the plan's model's are passed over, not indexed.
TEST(SetupReduction, TheSolversPatternsJoinThePoolWhenTheyFit) {
    const PlanInput input = order_of({{5200, 30}, {3300, 44}, {2500, 7}, {4392, 10}, {1900, 13}});
    SolveOptions solve;
    solve.deadline = in_seconds(3);
    SolveReport quiet;
    solve_plan(input, solve, &quiet);
    EXPECT_TRUE(quiet.columns.empty());
    solve.keep_columns = true;
    SolveReport report;
    const Plan plan = solve_plan(input, solve, &report);
    ASSERT_FALSE(report.columns.empty());
    for (const Pattern& p : report.columns) {
        Units used = 0;
        for (const PieceCount& c : p.pieces) {
            ASSERT_LT(c.demand, 5u);
            used += c.count * std::vector<Units>{5200, 4392, 3300, 2500, 1900}[c.demand];
        }
        EXPECT_LE(used, 12000);
        EXPECT_EQ(p.stock, 0u);
    }
    std::vector<Pattern> columns = report.columns;
    columns.push_back(Pattern{0, {{7, 1}}});          // no such length
    columns.push_back(Pattern{3, {{0, 1}}});          // no such stock
    columns.push_back(Pattern{0, {{0, 3}}});          // 15600 in a bar of 12000
    columns.push_back(Pattern{0, {}});                // nothing cut
    columns.push_back(Pattern{0, {{1, 0}, {2, 1}}});  // a count of 0
    SetupOptions options;
    options.tradeoff = true;
    SetupTradeoff t;
    const Plan same = with_fewer_setups(plan, options, in_seconds(3), nullptr, t, columns);
    EXPECT_TRUE(plan_checks(same));
    ASSERT_FALSE(t.points.empty());
    EXPECT_EQ(t.points.front().cost, plan.cost);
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
