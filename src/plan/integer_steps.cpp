// The integer steps by CBC (over the patterns met, or the arc-flow model where the capacity is
// small), each within its share of what is left of their time: a plan at the bound among the
// patterns of low reduced cost, a tighter bound, a bar fewer by local search, a plan at the
// bound over the patterns met and as a covering problem, then any better plan.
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

// Where the capacity is small enough, the integer steps use the arc-flow model (every pattern at
// once); elsewhere the patterns met so far.
enum class IntegerModel { arc_flow, patterns };

// The per-bar term of the integer objectives: small enough that no plan at most as costly as
// the best one gains a cost step by it; see the top of the file.
double per_bar_term(const SolveContext& c) {
    Units cheapest = c.m.stocks.front().cost;
    for (const StockLength& s : c.m.stocks) cheapest = std::min(cheapest, s.cost);
    const double bars_at_most =
        static_cast<double>(c.best.score().cost / std::max<Units>(cheapest, 1)) + 1.0;
    return static_cast<double>(c.step) / (2.0 * (bars_at_most + 1.0));
}

// The best plan's value in the integer objectives: cost plus delta a bar, penalties uncovered.
double objective_of_best(const SolveContext& c, double delta) {
    double value = 0.0;
    for (const CutPattern& cut : c.best.solution().cuts)
        value += (static_cast<double>(c.m.stocks[cut.pattern.stock].cost) + delta) *
                 static_cast<double>(cut.times);
    const std::vector<std::int64_t> covered = covered_of(c.m, c.best.solution());
    for (std::size_t i = 0; i < c.penalty.size(); ++i)
        value += c.penalty[i] *
                 static_cast<double>(std::max<std::int64_t>(0, c.m.demands[i].pieces - covered[i]));
    return value;
}

// Penalties of uncovered pieces for the search of a covering plan: the model's, or the pieces'
// widths where the stock is unlimited (any positive weights would do: a covering plan is 0).
std::vector<double> cover_penalties(const SolveContext& c) {
    if (!c.penalty.empty()) return c.penalty;
    std::vector<double> p;
    for (const Demand& d : c.m.demands) p.push_back(static_cast<double>(d.width));
    return p;
}

// Solves an integer problem and hands what it found to the keeper.
StepOutcome solved_and_offered(SolveContext& c, const IntegerProblem& problem, PlanSource source) {
    const IntegerSolution found = c.solver.solve(problem);
    c.publish.check_stop();
    note_left_out(c, found.failure);
    if (const std::optional<Solution> s = solution_of(problem, found))
        c.best.update_solution(*s, source);
    return {true, found.proven};
}

// A plan at the bound, sought as a covering problem: bars costing at most the bound, uncovered
// pieces at a penalty, so that a plan covering the order is optimal (objective 0) and a search
// that ends without one has shown that none exists. This is what finds the plans that cut exactly
// the stock available, where the search for the cheapest plan wanders.
StepOutcome cover_at_bound(SolveContext& c, Units bound, Clock::time_point deadline,
                           IntegerModel model) {
    const std::vector<double> penalty = cover_penalties(c);
    // In cost steps, so that one stock length makes the budget a count of bars.
    const double budget = static_cast<double>(bound / c.step) + 0.5;
    StepOutcome outcome;
    c.publish.phase(PlanPhase::integer);
    if (model == IntegerModel::arc_flow) {
        ArcFlowRequest request;
        request.penalty = penalty;
        request.cost_weight = 0.0;
        request.has_budget = true;
        request.budget = budget;
        request.budget_unit = static_cast<double>(c.step);
        request.good_enough = 0.5;  // every penalty is at least one unit
        request.limits.deadline = deadline;
        request.limits.stop = c.stop;
        const ArcFlowResult found = solve_arc_flow(c.m, request);
        c.publish.check_stop();
        note_left_out(c, found.failure);
        outcome = {found.built, found.proven};
        if (found.solution) c.best.update_solution(*found.solution, PlanSource::integer);
        return outcome;
    }
    IntegerProblem problem = problem_over(c.m, c.patterns, Solution{}, c.stop);
    for (IntegerColumn& column : problem.columns)
        column.budget_use = static_cast<double>(c.m.stocks[column.stock].cost / c.step);
    problem.has_budget = true;
    problem.budget = budget;
    problem.penalty = penalty;
    problem.start_short.clear();  // the start covers nothing: every piece at its penalty
    problem.good_enough = 0.5;
    problem.cutoff = 1e300;
    problem.limits.deadline = deadline;
    return solved_and_offered(c, problem, PlanSource::integer);
}

// The integer problem over a set of patterns, each bar costing its stock plus the per-bar term,
// pieces left out at the model's penalty, started from the given plan.
IntegerProblem priced_problem(const SolveContext& c, const PatternSet& set, const Solution& start,
                              double delta) {
    IntegerProblem problem = problem_over(c.m, set, start, c.stop);
    for (IntegerColumn& column : problem.columns)
        column.objective = static_cast<double>(c.m.stocks[column.stock].cost) + delta;
    problem.penalty = c.penalty;
    const std::vector<std::int64_t> covered = covered_of(c.m, start);
    for (std::size_t i = 0; i < c.penalty.size(); ++i)
        problem.start_short.push_back(
            std::max<std::int64_t>(0, c.m.demands[i].pieces - covered[i]));
    return problem;
}

// The same over the patterns met, started from the best plan.
IntegerProblem priced_problem_from_best(const SolveContext& c, double delta) {
    return priced_problem(c, c.patterns, c.best.solution(), delta);
}

// Any plan better than the best: cost plus the per-bar term, uncovered pieces at the model's
// penalty, below the best plan's value; started from the best plan.
StepOutcome better_plan(SolveContext& c, Units bound, Clock::time_point deadline,
                        IntegerModel model) {
    const double delta = per_bar_term(c);
    const double cutoff = objective_of_best(c, delta) - delta / 2.0;
    const double good_enough = static_cast<double>(bound) + static_cast<double>(c.step) / 2.0;
    c.publish.phase(PlanPhase::integer);
    if (model == IntegerModel::arc_flow) {
        ArcFlowRequest request;
        request.penalty = c.penalty;
        request.per_bar = delta;
        request.cutoff = cutoff;
        request.good_enough = good_enough;
        request.start = &c.best.solution();
        request.limits.deadline = deadline;
        request.limits.stop = c.stop;
        const ArcFlowResult found = solve_arc_flow(c.m, request);
        c.publish.check_stop();
        note_left_out(c, found.failure);
        if (found.solution) c.best.update_solution(*found.solution, PlanSource::integer);
        return {found.built, found.proven};
    }
    IntegerProblem problem = priced_problem_from_best(c, delta);
    problem.good_enough = good_enough;
    problem.cutoff = cutoff;
    problem.limits.deadline = deadline;
    return solved_and_offered(c, problem, PlanSource::integer);
}

// Where the generation was cut short just short of its optimum (the program's value within half
// a cost step of the bound) and the best plan is one step above the bound, a tighter bound is
// what can prove it: the relaxation again, from the columns of the first, until its bound proves
// the plan, settles or the time is up. (An order whose relaxation is a hair above a whole bar may
// end its first generation just below it, and its plan at the next bar is then unproven.)
void tighten_bound(SolveContext& c, const Relaxation& r, Clock::time_point deadline) {
    const Units bound = c.bound.value();
    if (r.optimal || !r.settled_times.empty() || c.best.score().uncovered != 0 ||
        c.best.score().cost != static_cast<Wide>(bound + c.step) ||
        r.value - r.bound > static_cast<double>(c.step) / 2.0)
        return;
    // Its first program holds all the first one's columns: no start without a few rounds' time.
    if (std::chrono::duration<double>(deadline - Clock::now()).count() <
        Budget::first_program_rounds * seconds_a_round(c.report))
        return;
    PatternSet columns;
    for (std::size_t k = 0; k < r.times.size(); ++k) columns.add(c.patterns[k]);
    RelaxationLimits limits;
    limits.deadline = deadline;
    limits.stop = c.stop;
    limits.bound_wanted = static_cast<double>(c.best.score().cost);
    c.publish.phase(PlanPhase::relaxing);
    const Relaxation again = solve_relaxation(c.m, c.penalty, limits, columns);
    c.publish.check_stop();
    for (std::size_t k = r.times.size(); k < columns.size(); ++k) c.patterns.add(columns[k]);
    c.bound.shown_by(again.bound);
}

}  // namespace

IntegerProblem problem_over(const CuttingModel& m, const PatternSet& patterns,
                            const Solution& start, const std::atomic<bool>* stop) {
    IntegerProblem problem;
    for (const Demand& d : m.demands) problem.demand.push_back(d.pieces);
    for (const StockLength& s : m.stocks) problem.available.push_back(s.available);
    for (std::size_t k = 0; k < patterns.size(); ++k)
        problem.columns.push_back({patterns[k].stock, patterns[k].pieces, 0.0, 0.0, 0});
    std::map<Pattern, std::size_t> index;
    for (std::size_t k = 0; k < patterns.size(); ++k) index.emplace(patterns[k], k);
    for (const CutPattern& cut : start.cuts)
        problem.columns[index.at(cut.pattern)].start += cut.times;
    problem.limits.stop = stop;
    return problem;
}

std::optional<Solution> solution_of(const IntegerProblem& problem, const IntegerSolution& found) {
    if (!found.found || found.times.size() != problem.columns.size()) return std::nullopt;
    Solution s;
    for (std::size_t k = 0; k < problem.columns.size(); ++k)
        if (found.times[k] != 0)
            s.cuts.push_back(
                {Pattern{problem.columns[k].stock, problem.columns[k].pieces}, found.times[k]});
    return s;
}

StepOutcome patterns_at_bound(SolveContext& c, Units bound, Clock::time_point deadline,
                              const PatternSet* only) {
    const double delta = per_bar_term(c);
    IntegerProblem problem =
        only ? priced_problem(c, *only, Solution{}, delta) : priced_problem_from_best(c, delta);
    problem.good_enough = static_cast<double>(bound) + static_cast<double>(c.step) / 2.0;
    problem.cutoff = problem.good_enough;
    problem.limits.deadline = deadline;
    c.publish.phase(PlanPhase::integer);
    return solved_and_offered(c, problem, PlanSource::integer);
}

void remove_bars(SolveContext& c, Clock::time_point deadline) {
    if (c.m.stocks.size() != 1 || c.m.stocks.front().cost <= 0) return;
    const StockLength& stock = c.m.stocks.front();
    CuttingModel unlimited = c.m;
    unlimited.stocks.front().available = -1;
    Solution start = c.best.solution();
    std::int64_t target = static_cast<std::int64_t>(c.bound.value() / stock.cost);
    if (c.best.score().uncovered != 0) {
        // Short of stock: the pieces left out go on bars beyond it, and the search removes bars
        // down to the stock, so that a plan within it that cuts everything is found where it can
        // be (a shortage that is not one sends the shop to buy steel).
        if (stock.available < 0) return;
        fill_decreasing(unlimited, start, FitRule::first_fit, {0});
        target = stock.available;
    } else if (stock.available >= 0 && stock.available < c.best.score().bars) {
        return;
    }
    BarRemovalLimits limits;
    limits.deadline = deadline;
    limits.stop = c.stop;
    const std::optional<Solution> fewer = plan_with_fewer_bars(unlimited, 0, start, target, limits);
    c.publish.check_stop();
    // One beyond the stock does not keep to the model, and the keeper refuses it.
    if (fewer) c.best.update_solution(*fewer, PlanSource::residual);
}

void integer_steps(SolveContext& c, const Relaxation& r, bool always) {
    const auto good_enough = [&] { return good_enough_now(c); };
    const Clock::time_point end = c.budget.integer_end();
    if ((good_enough() && !always) || Clock::now() >= end) return;
    const Clock::time_point began = Clock::now();
    const auto by = [&](double share) {
        return began + std::chrono::duration_cast<Clock::duration>((end - began) * share);
    };
    c.report.integer_ran = true;
    IntegerModel model = IntegerModel::arc_flow;
    // A plan at the bound among the patterns of low reduced cost; when they are every pattern a
    // plan at the bound could cut and none is found (the search or CBC over a set that holds them
    // ends without one), the bound keeper raises the bound by a step.
    if (!good_enough() && c.aside && c.aside->search.pending() &&
        c.aside->bound == c.bound.value() && c.aside->listed.size() <= most_for_cbc) {
        // The search aside has the complete list and goes on: CBC over it meanwhile.
        const Units looked_at = c.bound.value();
        if (patterns_at_bound(c, looked_at, by(Budget::cbc_over_list_share), &c.aside->listed)
                .proven) {
            c.bound.none_at(looked_at);
            // It looks for what CBC has shown not to be there.
            if (c.bound.value() > looked_at) collect_aside(c, true);
        }
    }
    // No search aside, or one that has ended (the bound then a step above its own where it
    // looked everywhere): the search at the bound here, which raises it again where it can.
    if (!good_enough() && !(c.aside && c.aside->search.pending()))
        search_at_bound(c, r, by(Budget::bound_search_share), by(Budget::cbc_over_list_share));
    if (!good_enough()) tighten_bound(c, r, by(Budget::tighter_bound_share));
    if (!good_enough()) remove_bars(c, by(Budget::bar_removal_share));
    if (!good_enough()) patterns_at_bound(c, c.bound.value(), by(Budget::cbc_over_list_share));
    if (!good_enough()) {
        const StepOutcome at_bound =
            cover_at_bound(c, c.bound.value(), by(Budget::covering_share), model);
        if (!at_bound.ran) {
            model = IntegerModel::patterns;
            cover_at_bound(c, c.bound.value(), by(Budget::covering_share), model);
        }
    }
    if (!good_enough() || always) {
        const StepOutcome better = better_plan(c, c.bound.value(), end, model);
        if (!better.ran) better_plan(c, c.bound.value(), end, IntegerModel::patterns);
    }
    c.report.integer_seconds = std::chrono::duration<double>(Clock::now() - began).count();
}

}  // namespace rebarcut
