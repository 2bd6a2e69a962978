// The dives: fix what a relaxation cuts whole (or one bar of one of its largest patterns), solve
// the relaxation of what is left again, and repair the rest, until the order is covered. Eight
// dives that differ in the first pattern they fix; dives apart from the set of every pattern,
// from a relaxation's own columns or of the same order on unlimited stock, with a keeper of
// their own: the set a dive starts from decides where it lands.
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

// Rounds the relaxation by diving: the bars that the relaxation cuts whole are fixed, or, when
// it cuts none whole, one bar of its largest pattern; then the relaxation of what is left is
// solved again (pricing new patterns into the set) until the order is covered or the deadline
// passes. What it fixed is returned; the caller fills the rest.
Solution dived(const CuttingModel& m, PatternSet& patterns, const Relaxation& first,
               const RelaxationLimits& limits, std::size_t skip, Clock::duration round) {
    Solution fixed;
    CuttingModel rest = m;
    Relaxation r = first;
    const auto fix = [&](const Pattern& p, std::int64_t bars) {
        if (rest.stocks[p.stock].available >= 0)
            bars = std::min(bars, rest.stocks[p.stock].available);
        bool helps = false;
        for (const PieceCount& c : p.pieces) helps = helps || rest.demands[c.demand].pieces > 0;
        if (!helps || bars <= 0) return false;
        for (const PieceCount& c : p.pieces)
            rest.demands[c.demand].pieces =
                std::max<std::int64_t>(0, rest.demands[c.demand].pieces - c.count * bars);
        if (rest.stocks[p.stock].available >= 0) rest.stocks[p.stock].available -= bars;
        fixed.cuts.push_back({p, bars});
        return true;
    };
    for (;;) {
        bool any = false;
        for (std::size_t k = 0; k < r.times.size(); ++k) {
            const double whole = std::floor(r.times[k] + 1e-9);
            if (whole >= 1.0) any = fix(patterns[k], static_cast<std::int64_t>(whole)) || any;
        }
        if (!any) {
            // The largest fractional pattern; the first time, a dive may pass over the largest
            // few, so that dives differ.
            std::vector<std::size_t> order;
            for (std::size_t k = 0; k < r.times.size(); ++k)
                if (r.times[k] > 1e-9) order.push_back(k);
            std::sort(order.begin(), order.end(),
                      [&](std::size_t a, std::size_t b) { return r.times[a] > r.times[b]; });
            for (std::size_t n = std::min(skip, order.size() > 0 ? order.size() - 1 : 0);
                 n < order.size() && !any; ++n)
                any = fix(patterns[order[n]], 1);
            skip = 0;
        }
        bool done = true;
        for (const Demand& d : rest.demands) done = done && d.pieces == 0;
        // A relaxation's first round does not stop at its deadline (10^5 order rows: one took
        // 1.7 s where a few milliseconds were left), so none starts without a round's time.
        if (!any || done || limits.over_at(Clock::now() + round)) break;
        limits.check_stop();
        r = solve_relaxation(rest, penalties(rest), limits, patterns);
    }
    return fixed;
}

// Dives of `model` (this order's, or one like it whose plans are this order's too) from the set
// `own` alone, their plans to a keeper of their own, whose best is offered after: the patterns
// of every plan offered join its keeper's set, which is the set the dives start from. The search
// aside's plan is this order's, and ends these dives too.
void dive_apart(SolveContext& c, const CuttingModel& model, const std::vector<double>& penalty,
                PatternSet& own, const Relaxation& r) {
    const Publisher quiet{nullptr};
    BestPlan best_apart(c.m, own, quiet);
    best_apart.update_solution(c.best.solution(), c.best.source());
    // The bound is the order's, kept by the solve's keeper (a search aside's proof included).
    SolveContext apart{model,  c.options, c.budget,   quiet,   penalty,  c.stop,
                       c.step, own,       best_apart, c.bound, c.report, c.solver};
    apart.aside = c.aside;
    dive_relaxation(apart, own, r);
    c.best.update_solution(best_apart.solution(), best_apart.source(), BestPlan::Join::when_taken);
}

}  // namespace

void dive_relaxation(SolveContext& c, PatternSet& patterns, const Relaxation& r) {
    const CuttingModel& m = c.m;
    BestPlan& best = c.best;
    if (good_enough_now(c)) return;
    c.publish.phase(PlanPhase::relaxing);
    RelaxationLimits dive_limits{c.budget.dive_end(), c.stop};
    // A plan found by the search aside ends the dive where it is; the keeper takes it after.
    if (c.aside) dive_limits.enough = c.aside->search.decided();
    // What a round of the relaxation took, twice over: the rest's program starts from scratch.
    const Clock::duration round = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(2.0 * seconds_a_round(c.report)));
    // Dives that differ in the first pattern they fix, while the time allows.
    constexpr std::size_t dives = 8;
    for (std::size_t skip = 0; skip < dives && !good_enough_now(c); ++skip) {
        if (skip > 0 && Clock::now() >= dive_limits.deadline) break;
        const Solution fixed = dived(m, patterns, r, dive_limits, skip, round);
        // The rest by each repair: which suits depends on what the dive left.
        for (const Repair repair : {Repair::first_fit, Repair::best_fit, Repair::knapsack}) {
            if (repair != Repair::first_fit && Clock::now() >= dive_limits.deadline) break;
            Solution s = fixed;
            if (repair == Repair::knapsack)
                fill_by_knapsack(m, s, c.budget.integer_end());
            else
                fill_decreasing(
                    m, s, repair == Repair::first_fit ? FitRule::first_fit : FitRule::best_fit,
                    cheapest_per_length(m));
            best.update_solution(std::move(s), PlanSource::residual);
        }
    }
    c.publish.check_stop();
}

void dive_on_unlimited_stock(SolveContext& c) {
    const StockLength& stock = c.m.stocks.front();
    if (c.m.stocks.size() != 1 || stock.available < 0 || stock.cost <= 0 ||
        c.best.score().uncovered == 0 || c.bound.value() / stock.cost > stock.available ||
        std::chrono::duration<double>(c.budget.dive_end() - Clock::now()).count() <=
            Budget::first_program_rounds * seconds_a_round(c.report))
        return;
    CuttingModel unlimited = c.m;
    unlimited.stocks.front().available = -1;
    RelaxationLimits limits;
    limits.deadline = c.budget.dive_end();
    limits.stop = c.stop;
    limits.settled_bound_ends = false;
    limits.exchanges = RelaxationLimits::Exchanges::when_slow;
    // From its own columns, as a solve of that order starts: this one's steer its dives to the
    // same plans as this order's. Its plans go to a keeper of their own, whose best is offered
    // after: the patterns of every plan offered join the keeper's set, and this order's dives
    // start from that set, which the unlimited order's plans would crowd with patterns that
    // limited stock cannot cut as often.
    PatternSet own;
    const Relaxation there = solve_relaxation(unlimited, {}, limits, own);
    c.publish.check_stop();
    dive_apart(c, unlimited, {}, own, there);
}

void dive_from_own_columns(SolveContext& c, const Relaxation& r) {
    PatternSet own;
    for (std::size_t k = 0; k < r.times.size(); ++k) own.add(c.patterns[k]);
    dive_apart(c, c.m, c.penalty, own, r);
    for (std::size_t k = 0; k < own.size(); ++k) c.patterns.add(own[k]);
}

}  // namespace rebarcut
