// The search at the bound: every pattern of reduced cost within the slack that a plan at the
// bound leaves (reduced_cost_patterns.h), searched depth first for a plan at the bound
// (reduced_cost_search.h), in the solve's thread or aside on threads of its own while the dives
// and the integer steps go on. Where the list is complete and the search looks everywhere, or
// CBC over the list proves it, no plan is at the bound and the bound rises a step.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <numeric>
#include <optional>
#include <thread>

#include "order/plan_error.h"
#include "order/wide_int.h"
#include "plan/arc_flow.h"
#include "plan/bar_removal_search.h"
#include "plan/cbc_mip.h"
#include "plan/column_generation.h"
#include "plan/greedy_fill.h"
#include "plan/model_solution.h"
#include "plan/pattern_set.h"
#include "plan/reduced_cost_search.h"
#include "plan/search_aside.h"
#include "plan/solve_context.h"

namespace rebarcut {

namespace {

// At most four searches side by side: more find no plan sooner and take cores from the rest.
unsigned search_threads(const SolveOptions& options) {
    const unsigned asked =
        options.search_threads ? options.search_threads : std::thread::hardware_concurrency();
    return std::clamp(asked, 1u, 4u);
}

// The list of a search at the bound: the patterns of lowest reduced cost under the relaxation's
// duals, within the slack that a plan at the bound leaves.
struct BoundList {
    ReducedCostPatterns found;
    PatternSet listed;
    double slack = 0.0;
};

// The list for a search at the bound, its patterns taken whole by their reduced cost offered on
// the way; none where the search would not take the order. When the list is complete it holds
// every pattern that a plan at the bound can cut (reduced_cost_patterns.h), which the generation,
// stopping at the first optimum of the program, need not have met.
std::optional<BoundList> list_at_bound(SolveContext& c, const Relaxation& r, Units bound,
                                       Clock::time_point deadline) {
    if (r.duals.pi.size() != c.m.demands.size()) return std::nullopt;
    // The search fixes one bar a step: an order of more bars than it goes deep is left to CBC.
    if (fewest_bars(c.m) > ReducedCostSearchLimits{}.most_bars) return std::nullopt;
    BoundList list;
    ReducedCostLimits limits;
    limits.threshold = std::max(0.0, static_cast<double>(bound) - r.duals.value);
    limits.deadline = deadline;
    list.slack = limits.threshold;
    // Searched here only: thousands more columns in the set slow every later CBC run over it (a
    // 35-length order on three stocks then missed its cheapest plan).
    list.found = patterns_of_low_reduced_cost(c.m, r.duals, limits);
    std::vector<std::size_t> by_reduced_cost;
    for (const Pattern& p : list.found.patterns) by_reduced_cost.push_back(list.listed.add(p));
    // Taken whole by their reduced cost, lowest first: cheap, and often near the bound.
    c.best.update_solution(taken_whole(c.m, list.listed, by_reduced_cost, {}), PlanSource::residual,
                           BestPlan::Join::when_taken);
    return list;
}

// The limits of a search at the bound: its threads, and tie-break orders that no search of this
// solve has taken before (a search again over the same list and duals then walks other trees).
ReducedCostSearchLimits bound_search_limits(SolveContext& c, Clock::time_point deadline) {
    ReducedCostSearchLimits limits;
    limits.deadline = deadline;
    limits.stop = c.stop;
    limits.threads = search_threads(c.options);
    limits.first_order = c.search_orders_used;
    c.search_orders_used += limits.threads;
    return limits;
}

}  // namespace

void start_search_aside(SolveContext& c, const Relaxation& r, Units bound,
                        BoundSearchAside& aside) {
    const Clock::time_point now = Clock::now();
    const Clock::time_point end = std::max(now, std::max(c.aside_end, c.budget.integer_end()));
    std::optional<BoundList> list =
        list_at_bound(c, r, bound, Budget::part_of_left(end, Budget::list_share));
    c.publish.check_stop();
    if (!list || !list->found.complete || c.best.good_enough(bound, c.options.gap_goal_percent))
        return;
    aside.listed = std::move(list->listed);
    aside.bound = bound;
    if (aside.search.start(c.m, std::move(list->found.patterns), r.duals, list->slack,
                           bound_search_limits(c, end)))
        c.aside = &aside;
}

void collect_aside(SolveContext& c, bool wait) {
    BoundSearchAside* aside = c.aside;
    if (!aside) return;
    const std::optional<ReducedCostSearchResult> got =
        wait ? aside->search.finish() : aside->search.take_if_ended();
    if (!got) return;
    if (got->solution) c.best.update_solution(*got->solution, PlanSource::integer);
    if (got->exhausted) c.bound.none_at(aside->bound);
}

bool good_enough_now(SolveContext& c) {
    collect_aside(c);
    return c.best.good_enough(c.bound.value(), c.options.gap_goal_percent);
}

void search_at_bound(SolveContext& c, const Relaxation& r, Clock::time_point deadline,
                     Clock::time_point complete_deadline, ListNeeded needed) {
    const Units bound = c.bound.value();
    const Clock::time_point began = Clock::now();
    const auto by = [&](double share) {
        return began + std::chrono::duration_cast<Clock::duration>((deadline - began) * share);
    };
    std::optional<BoundList> list = list_at_bound(c, r, bound, by(Budget::list_end_share));
    if (!list) return;
    const ReducedCostPatterns& found = list->found;
    if (!found.complete && needed == ListNeeded::complete) return;
    // Over a complete list the search, then CBC over it, have until the later end.
    const Clock::time_point list_end = std::max(deadline, complete_deadline);
    const ReducedCostSearchLimits search_limits = bound_search_limits(
        c, found.complete ? Budget::part_of_left(list_end, Budget::complete_list_search_share)
                          : by(Budget::short_list_search_share));
    const ReducedCostSearchResult searched =
        search_at_reduced_cost(c.m, found.patterns, r.duals, list->slack, search_limits);
    c.publish.check_stop();
    if (searched.solution) c.best.update_solution(*searched.solution, PlanSource::integer);
    if (!found.complete || searched.solution) return;
    if (searched.exhausted) {
        c.bound.none_at(bound);
        return;
    }
    // CBC over those patterns alone: a plan at the bound, or the proof that they hold none.
    if (found.patterns.size() > most_for_cbc) return;
    if (patterns_at_bound(c, bound, list_end, &list->listed).proven) c.bound.none_at(bound);
}

}  // namespace rebarcut
