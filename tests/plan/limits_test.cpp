// One meaning of a step's limits across the solver: a stop set as a step starts throws PlanError
// stopped from every step, and `enough` set ends every step with what it has, never a throw.
#include "plan/limits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "order/plan_error.h"
#include "plan/arc_flow.h"
#include "plan/bar_removal_search.h"
#include "plan/bounded_knapsack.h"
#include "plan/column_generation.h"
#include "plan/integer_solver.h"
#include "plan/less_scrap.h"
#include "plan/reduced_cost_patterns.h"
#include "plan/reduced_cost_search.h"

namespace rebarcut {
namespace {

// Bars of 100; pieces of 45, 36, 31 and 14, a few of each.
CuttingModel small_order() {
    CuttingModel m;
    for (const auto& [width, count] :
         std::vector<std::pair<Units, std::int64_t>>{{45, 3}, {36, 4}, {31, 3}, {14, 5}})
        m.demands.push_back({width, width, count});
    m.stocks.push_back({100, -1, 100});
    return m;
}

// Each piece on a bar of its own.
Solution one_piece_a_bar(const CuttingModel& m) {
    Solution s;
    for (std::size_t d = 0; d < m.demands.size(); ++d)
        s.cuts.push_back({Pattern{0, {{d, 1}}}, m.demands[d].pieces});
    return s;
}

// Duals that price each piece by its share of a bar: every plan costs at least their value.
RelaxationDuals by_width(const CuttingModel& m) {
    RelaxationDuals d;
    for (const Demand& demand : m.demands) {
        d.pi.push_back(static_cast<double>(demand.width));
        d.value += static_cast<double>(demand.width * demand.pieces);
    }
    d.mu.assign(m.stocks.size(), 0.0);
    return d;
}

template <class StepLimits>
StepLimits with(const Limits& limits) {
    StepLimits own;
    static_cast<Limits&>(own) = limits;
    return own;
}

struct Step {
    std::string name;
    std::function<void(const CuttingModel&, const Limits&)> run;
};

std::vector<Step> steps() {
    return {
        {"relaxation",
         [](const CuttingModel& m, const Limits& l) {
             PatternSet set;
             solve_relaxation(m, {}, with<RelaxationLimits>(l), set);
         }},
        {"knapsack",
         [](const CuttingModel& m, const Limits& l) {
             std::vector<KnapsackItem> items;
             for (const Demand& d : m.demands)
                 items.push_back({d.width, d.pieces, static_cast<double>(d.width)});
             solve_bounded_knapsack(items, {100}, with<KnapsackLimits>(l));
         }},
        {"patterns of low reduced cost",
         [](const CuttingModel& m, const Limits& l) {
             ReducedCostLimits own = with<ReducedCostLimits>(l);
             own.threshold = 50.0;
             patterns_of_low_reduced_cost(m, by_width(m), own);
         }},
        {"search at a reduced cost",
         [](const CuttingModel& m, const Limits& l) {
             const RelaxationDuals d = by_width(m);
             ReducedCostLimits list;
             list.threshold = 200.0;
             search_at_reduced_cost(m, patterns_of_low_reduced_cost(m, d, list).patterns, d, 200.0,
                                    with<ReducedCostSearchLimits>(l));
         }},
        {"bar removal",
         [](const CuttingModel& m, const Limits& l) {
             plan_with_fewer_bars(m, 0, one_piece_a_bar(m), 1, with<BarRemovalLimits>(l));
         }},
        {"arc flow",
         [](const CuttingModel& m, const Limits& l) {
             ArcFlowRequest request;
             request.limits = l;
             solve_arc_flow(m, request);
         }},
        {"CBC",
         [](const CuttingModel& m, const Limits& l) {
             IntegerProblem problem;
             for (const Demand& d : m.demands) problem.demand.push_back(d.pieces);
             problem.available = {-1};
             for (std::size_t d = 0; d < m.demands.size(); ++d)
                 problem.columns.push_back({0, {{d, 1}}, 1.0, 0.0, 0});
             problem.cutoff = 1e9;
             problem.limits = l;
             CbcIntegerSolver().solve(problem);
         }},
    };
}

TEST(Limits, AStopSetAsAStepStartsThrowsStoppedFromEveryStep) {
    const CuttingModel m = small_order();
    const std::atomic<bool> set{true};
    Limits stopped;
    stopped.stop = &set;
    for (const Step& step : steps()) {
        try {
            step.run(m, stopped);
            ADD_FAILURE() << step.name << " went on past a stop";
        } catch (const PlanError& e) {
            EXPECT_EQ(e.info().kind, PlanErrorKind::stopped) << step.name;
        }
    }
    // The less-scrap step, which takes a plan rather than a model, is held to it in job_test.cpp.
}

TEST(Limits, EnoughEndsEveryStepWithWhatItHas) {
    const CuttingModel m = small_order();
    const std::atomic<bool> set{true};
    Limits enough;
    enough.enough = &set;
    for (const Step& step : steps()) EXPECT_NO_THROW(step.run(m, enough)) << step.name;
}

}  // namespace
}  // namespace rebarcut
