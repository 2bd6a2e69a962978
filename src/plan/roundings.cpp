// The roundings of a relaxation: its whole part kept and the rest repaired three ways, the
// relaxation rounded up, its patterns (and then every pattern met) taken whole, and a bar fewer
// by local search; each plan to the keeper. Cheap: they run first, and again on the program as
// it stood when the bound settled.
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

enum class Rounding { down, up };

// The relaxation's values rounded each way, patterns in their order taking the bars that are
// left of their stock length.
Solution rounded_within_stock(const CuttingModel& m, const PatternSet& patterns,
                              const Relaxation& r, Rounding rounding) {
    Solution s;
    std::vector<std::int64_t> used(m.stocks.size(), 0);
    for (std::size_t k = 0; k < r.times.size(); ++k) {
        std::int64_t t =
            static_cast<std::int64_t>(rounding == Rounding::down ? std::floor(r.times[k] + 1e-9)
                                                                 : std::ceil(r.times[k] - 1e-9));
        const std::size_t j = patterns[k].stock;
        if (m.stocks[j].available >= 0) t = std::min(t, m.stocks[j].available - used[j]);
        if (t <= 0) continue;
        used[j] += t;
        s.cuts.push_back({patterns[k], t});
    }
    return s;
}

// Two orders for taken_whole: the relaxation's patterns by their value, largest first; and
// every pattern met by its waste, least first (full bars first), those of the relaxation first
// among equals.
void round_by_patterns_taken_whole(const CuttingModel& m, BestPlan& best,
                                   const PatternSet& patterns, const Relaxation& r) {
    std::vector<std::size_t> by_value;
    for (std::size_t k = 0; k < r.times.size(); ++k)
        if (r.times[k] > 1e-9) by_value.push_back(k);
    std::stable_sort(by_value.begin(), by_value.end(),
                     [&](std::size_t a, std::size_t b) { return r.times[a] > r.times[b]; });
    best.update_solution(taken_whole(m, patterns, by_value, r.times), PlanSource::residual,
                         BestPlan::Join::when_taken);
    std::vector<std::size_t> by_waste(patterns.size());
    std::vector<Units> waste(patterns.size());
    for (std::size_t k = 0; k < patterns.size(); ++k) {
        by_waste[k] = k;
        waste[k] = m.stocks[patterns[k].stock].capacity - used_width(m, patterns[k]);
    }
    std::stable_sort(by_waste.begin(), by_waste.end(), [&](std::size_t a, std::size_t b) {
        if (waste[a] != waste[b]) return waste[a] < waste[b];
        const double ta = a < r.times.size() ? r.times[a] : 0.0;
        const double tb = b < r.times.size() ? r.times[b] : 0.0;
        return ta > tb;
    });
    best.update_solution(taken_whole(m, patterns, by_waste, r.times), PlanSource::residual,
                         BestPlan::Join::when_taken);
}

}  // namespace

Solution residual(const CuttingModel& m, const PatternSet& patterns, const Relaxation& r,
                  Repair repair, Clock::time_point deadline) {
    Solution s = rounded_within_stock(m, patterns, r, Rounding::down);
    // Surplus first, so that the greedy fills only what is really missing.
    s = without_surplus(m, s);
    if (repair == Repair::knapsack)
        fill_by_knapsack(m, s, deadline);
    else
        fill_decreasing(m, s, repair == Repair::first_fit ? FitRule::first_fit : FitRule::best_fit,
                        cheapest_per_length(m));
    return s;
}

Solution rounded_up(const CuttingModel& m, const PatternSet& patterns, const Relaxation& r) {
    Solution s = without_surplus(m, rounded_within_stock(m, patterns, r, Rounding::up));
    fill_decreasing(m, s, FitRule::first_fit, cheapest_per_length(m));
    return s;
}

Solution taken_whole(const CuttingModel& m, const PatternSet& patterns,
                     const std::vector<std::size_t>& order, const std::vector<double>& times) {
    std::vector<std::int64_t> need;
    for (const Demand& d : m.demands) need.push_back(d.pieces);
    std::vector<std::int64_t> used(m.stocks.size(), 0);
    Solution s;
    for (std::size_t k : order) {
        const Pattern& p = patterns[k];
        std::int64_t t = std::max<std::int64_t>(
            1, static_cast<std::int64_t>(std::ceil((k < times.size() ? times[k] : 0.0) - 1e-9)));
        for (const PieceCount& c : p.pieces) t = std::min(t, need[c.demand] / c.count);
        if (m.stocks[p.stock].available >= 0)
            t = std::min(t, m.stocks[p.stock].available - used[p.stock]);
        if (t <= 0) continue;
        for (const PieceCount& c : p.pieces) need[c.demand] -= c.count * t;
        used[p.stock] += t;
        s.cuts.push_back({p, t});
    }
    fill_decreasing(m, s, FitRule::first_fit, cheapest_per_length(m));
    return s;
}

void round_relaxation(SolveContext& c, PatternSet& patterns, const Relaxation& r) {
    const CuttingModel& m = c.m;
    BestPlan& best = c.best;
    // Cheap, and even at the bound they may cut fewer distinct patterns.
    // Each repair of a large rest takes a while: past the dive's share only the first.
    const Clock::time_point repairs_end = c.budget.dive_end();
    for (const Repair repair : {Repair::first_fit, Repair::best_fit, Repair::knapsack})
        if (repair == Repair::first_fit || Clock::now() < repairs_end)
            best.update_solution(residual(m, patterns, r, repair, repairs_end),
                                 PlanSource::residual);
    best.update_solution(rounded_up(m, patterns, r), PlanSource::residual);
    round_by_patterns_taken_whole(m, best, patterns, r);
    // A bar fewer by local search: where it works it does so in milliseconds (many short pieces
    // a bar); where it does not (bars cut exactly, pieces that fit in few ways), the dives and
    // the quiet solve at the bound need the time. The integer steps give it a longer turn.
    if (!good_enough_now(c))
        remove_bars(c,
                    Budget::part_of_left(c.budget.integer_end(), Budget::first_bar_removal_share));
}

}  // namespace rebarcut
