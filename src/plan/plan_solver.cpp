// From an order and a stock to a plan: solve_model runs a list of phases (`phases` below), each a
// function of one signature that takes the solve's context (solve_context.h), hands its plans to
// the one keeper of the best plan, labelled with its name, and its bounds to the one keeper of
// the bound. The keeper takes a plan only when it keeps to the model and beats the best so far,
// so no plan returned is worse than any phase's. The phases, in the order they run (each but the
// greedy one and the tie-breaks only while the best plan is not within the gap of the bound):
// 1. greedy: first-fit and best-fit decreasing over every stock length, in cost terms and within
//    what is available (milliseconds, whatever the time limit); the pieces' length bound;
// 2. the relaxation by column generation (column_generation.h): the bound, and the patterns;
// 3. roundings (roundings.cpp): its whole part kept and the rest repaired, rounded up, its
//    patterns taken whole, a bar fewer by local search;
// 4. the search at the bound (bound_search.cpp), aside on threads of its own while the phases
//    after it run (in a quiet solve, here);
// 5. dives of the same order on unlimited stock, one limited stock length short (dives.cpp);
// 6. eight dives (dives.cpp);
// 7. the program as it stood when the bound settled: its roundings and dives;
// 8. the solve at the bound: one unlimited stock length, the order with only the bound's bars;
// 9. the integer steps (integer_steps.cpp): CBC over the search's list, the search at the bound
//    again, a tighter bound, a bar fewer, a plan at the bound over the patterns met and as a
//    covering problem, then any better plan;
// 10. the search aside's end: its plan, and its proof that no plan is at the bound;
// 11. the tie-breaks (tie_breaks.cpp): fewer bars, then fewer distinct patterns.
// Their time: Budget's named shares (solve_context.h). The list runs in passes (pass_budgets),
// each with the budget of a longer limit (1 s, 10 s... and the solve's own), each from what the
// ones before it found, while the plan is not good enough: at each of those checkpoints a solve
// has done what a solve with that limit does, so a plan and a proof found within 1 s come within
// 1 s whatever the limit. The greedy plans run in the first pass only; the search aside, once
// started, goes on through the passes; its end and the tie-breaks run once, after the last pass
// that ran, with the time of the whole solve.
// A new heuristic is a phase in the family file it belongs to, and a row of `phases` where its
// start is best.
//
// The bound is the relaxation's, or the pieces' total width at the cheapest rate per length when
// that is higher (it holds even when the generation was cut short). It is sound whatever the
// duals were (column_generation.cpp); the plan's cost is checked against it at the end, as an
// unsound bound must never be shown as "proven optimal".
//
// Plans are compared exactly, as they will be cut (surplus pieces out), in this order: fewer
// uncovered piece length (only with limited stock), lower cost, fewer bars, fewer distinct
// patterns. The integer step's objective is the cost plus delta per bar, with delta * bars <
// step / 2 for every plan at most as costly as the start (bars <= start cost / cheapest bar + 1),
// so it orders plans by cost first and bars next. Uncovered pieces cost a penalty above the
// dearest bar, so covering a piece that one more bar can hold is always preferred.
#include "plan/plan_solver.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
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
#include "plan/order_rows.h"
#include "plan/pattern_set.h"
#include "plan/reduced_cost_search.h"
#include "plan/search_aside.h"
#include "plan/solve_context.h"

namespace rebarcut {

namespace {

// One solve of the model: the best solution found and the bound.
struct ModelResult {
    Solution solution;
    PlanSource source = PlanSource::greedy;
    double bound = 0.0;
    std::string found_by;  // the label of the phase whose plan it is
};

ModelResult solve_model(const CuttingModel& m, const SolveOptions& options,
                        const std::vector<Budget>& passes, SolveReport& report, Units step,
                        Seen seen = Seen::published);

// Greedy plans: from the first milliseconds, whatever the time limit; the pieces' length bound.
void greedy_phase(SolveContext& c) {
    const Clock::time_point start = Clock::now();
    for (Solution& s : greedy_plans(c.m, c.budget.relaxation_end()))
        c.best.update_solution(std::move(s), PlanSource::greedy);
    c.report.greedy_cost = static_cast<Units>(c.best.score().cost);
    c.report.greedy_bars = c.best.score().bars;
    c.greedy_seconds = std::chrono::duration<double>(Clock::now() - start).count();
    c.publish.check_stop();
    c.bound.shown_by(length_bound(c.m));
}

// The relaxation by column generation: the bound, and the patterns the phases after it round.
// A later pass goes on from the columns of the one before, unless that one reached the optimum.
void relaxation_phase(SolveContext& c) {
    if (c.pass > 0 && c.relaxation->optimal) return;
    c.publish.phase(PlanPhase::relaxing);
    RelaxationLimits limits;
    limits.deadline = c.budget.relaxation_end();
    limits.stop = c.stop;
    if (!c.options.integer_always && c.best.score().uncovered == 0)
        limits.bound_wanted =
            static_cast<double>(c.best.score().cost) / (1.0 + c.options.gap_goal_percent / 100.0);
    const Clock::time_point start = Clock::now();
    // The generation starts from its own columns: the greedy plans' patterns, many and poor,
    // would steer it to other solutions, and rounding those does worse.
    PatternSet others = std::move(c.patterns);
    c.patterns = c.generated;
    // To the optimum: the roundings of the optimum may reach the bound where those of the
    // program cut short once the bound had settled stay a bar above, and the latter are tried
    // too when the former do not reach it.
    limits.settled_bound_ends = false;
    limits.exchanges = RelaxationLimits::Exchanges::when_slow;
    *c.relaxation = solve_relaxation(c.m, c.penalty, limits, c.patterns);
    c.generated = c.patterns;
    for (std::size_t k = 0; k < others.size(); ++k) c.patterns.add(others[k]);
    c.dives_from = 0;
    c.report.relaxation_seconds += std::chrono::duration<double>(Clock::now() - start).count();
    c.report.rounds += c.relaxation->rounds;
    c.report.relaxation_optimal = c.relaxation->optimal;
    c.bound.shown_by(c.relaxation->bound);
    c.publish.patterns(c.patterns.size());
    c.publish.check_stop();
}

// Run even at the bound (cheap, and they may cut fewer distinct patterns), once there is a
// relaxation to round.
void roundings_phase(SolveContext& c) {
    if (c.dives_from == 0) c.dives_from = c.patterns.size();
    c.rounded = PatternSet{};
    c.best.also_join(&c.rounded);
    if (!c.relaxation->times.empty()) round_relaxation(c, c.patterns, *c.relaxation);
    c.best.also_join(nullptr);
}

// The search at the bound: over a complete list of low reduced cost, several searches side by
// side find plans at the bound in well under a second where the dives take seconds or miss
// them; and one that looks everywhere raises the bound. Aside, while the dives run;
// in a quiet solve (a share of this one's time, this one's search aside still running), before
// them.
void search_at_bound_phase(SolveContext& c) {
    if (c.seen == Seen::published) {
        // One that goes on from an earlier pass is left to run.
        if (!(c.aside && c.aside->search.pending()))
            start_search_aside(c, *c.relaxation, c.bound.value(), *c.aside_room);
        return;
    }
    const Clock::time_point until =
        Budget::part_of_left(c.budget.integer_end(), Budget::quiet_share);
    search_at_bound(c, *c.relaxation, until, until, ListNeeded::complete);
}

void unlimited_stock_dives_phase(SolveContext& c) { dive_on_unlimited_stock(c); }

// A later pass dives from the set as it stood before the first roundings, with what its own
// roundings added, as the first pass did: the set decides where the dives land, and with the
// plans of the phases before in it they land elsewhere, a bar above where a first pass's dives
// reach the bound.
void dives_phase(SolveContext& c) {
    if (c.pass == 0 || c.dives_from == 0) {
        dive_relaxation(c, c.patterns, *c.relaxation);
        return;
    }
    PatternSet set;
    for (std::size_t k = 0; k < c.dives_from; ++k) set.add(c.patterns[k]);
    for (std::size_t k = 0; k < c.rounded.size(); ++k) set.add(c.rounded[k]);
    dive_relaxation(c, set, *c.relaxation);
    for (std::size_t k = 0; k < set.size(); ++k) c.patterns.add(set[k]);
}

// The program as it stood when the bound settled: its roundings and dives only where the first
// one's missed, so that their plans' patterns are not in the set the first one's dives start
// from.
void settled_program_phase(SolveContext& c) {
    if (c.relaxation->settled_times.empty()) return;
    Relaxation settled = *c.relaxation;
    settled.times = c.relaxation->settled_times;
    round_relaxation(c, c.patterns, settled);
    // From its own columns with one stock length only: on three (a 35-length order), their plan
    // at the same cost took the fewest-bars step from 130 bars to 147.
    if (c.m.stocks.size() == 1)
        dive_from_own_columns(c, settled);
    else
        dive_relaxation(c, c.patterns, settled);
}

// One unlimited stock length a bar above the bound: the same order with only the bound's bars
// available, solved quietly. Its relaxation prices the uncovered pieces and its covering search
// looks for exactly that many bars, which finds plans at the bound that the search for the
// cheapest wanders past, where every bar is cut full.
void solve_at_bound_phase(SolveContext& c) {
    const StockLength& stock = c.m.stocks.front();
    if (c.m.stocks.size() != 1 || stock.available >= 0 || stock.cost <= 0) return;
    CuttingModel at_bound = c.m;
    at_bound.stocks.front().available = c.bound.value() / stock.cost;
    const Clock::time_point now = Clock::now();
    const Budget share{now, Budget::part_of_left(c.budget.integer_end(), Budget::quiet_share)};
    // That solve starts with the greedy plans and a first program of every demand, neither of
    // which stops at its deadline: where its share cannot hold them, it is left out (10,000
    // lengths at 1 s ran 0.8 s over).
    const double needs =
        2.0 * c.greedy_seconds + Budget::first_program_rounds * seconds_a_round(c.report);
    if (std::chrono::duration<double>(share.end - now).count() <= needs) return;
    SolveReport quiet;
    const ModelResult found = solve_model(at_bound, c.options, {share}, quiet, c.step, Seen::quiet);
    c.best.update_solution(found.solution, PlanSource::residual);
    for (const std::string& failure : quiet.steps_left_out) note_left_out(c, failure);
}

void integer_phase(SolveContext& c) { integer_steps(c, *c.relaxation, c.options.integer_always); }

// The search aside ends with the last pass's integer steps (or once the plan is good enough):
// its plan and its proof, if any, are taken before the tie-breaks.
void end_search_aside(SolveContext& c) {
    collect_aside(c, true);
    c.aside = nullptr;
}

// A phase of the solve: each takes the shared context, hands its plans to the keeper (labelled
// with its name) and its bounds to the bound keeper. The time each may take is the budget's
// (solve_context.h): the relaxation half of the time, the dives half of what is left before the
// integer steps' end, the tie-breaks a tenth kept at the end. A new heuristic is a phase here,
// in the family file it belongs to, at the place in the list where its start is best.
struct Phase {
    const char* label;
    void (*run)(SolveContext&);
    // Skipped once the best plan is good enough (within the gap of the bound): every phase but
    // the greedy one and the tie-breaks.
    bool until_good_enough;
    bool published_only;           // left out of a quiet solve (of a changed model)
    bool first_pass_only = false;  // left out of the passes after the first
    // Run once, in the last pass (or after the pass that ended good enough), with the time of
    // the whole solve: the search aside goes on through the passes, and the tie-breaks look
    // for fewer bars and patterns as long as in a solve of one pass.
    bool last_pass_only = false;
};

constexpr Phase phases[] = {
    {"greedy", greedy_phase, false, false, true},
    {"relaxation", relaxation_phase, true, false},
    {"roundings", roundings_phase, false, false},
    {"search at the bound", search_at_bound_phase, true, false},
    // (Not in a quiet solve: that is the order with the bound's bars, and the unlimited order's
    // own dives have run.)
    {"dives on unlimited stock", unlimited_stock_dives_phase, true, true},
    {"dives", dives_phase, true, false},
    {"settled program", settled_program_phase, true, false},
    {"solve at the bound", solve_at_bound_phase, true, true},
    {"integer steps", integer_phase, true, false},
    {"search at the bound", end_search_aside, false, false, false, true},
    {"fewer bars", fewer_bars, false, true, false, true},
    {"fewest patterns", fewest_patterns, false, true, false, true},
};

ModelResult solve_model(const CuttingModel& m, const SolveOptions& options,
                        const std::vector<Budget>& passes, SolveReport& report, Units step,
                        Seen seen) {
    const Publisher publish{seen == Seen::published ? options.progress : nullptr};
    const std::atomic<bool>* stop = options.progress ? &options.progress->stop_requested : nullptr;
    const std::vector<double> penalty = penalties(m);
    PatternSet patterns;
    BestPlan best(m, patterns, publish);
    // With limited stock the penalties of pieces left out would need their own argument.
    BoundKeeper bound(step, penalty.empty(), best, publish);
    CbcIntegerSolver cbc;
    Budget budget = passes.front();
    SolveContext c{m,       options, budget, publish,
                   penalty, stop,    step,   patterns,
                   best,    bound,   report, options.integer ? *options.integer : cbc};
    Relaxation relaxation;
    c.relaxation = &relaxation;
    c.seen = seen;
    c.aside_end = passes.back().integer_end();
    // A room for a search aside each pass that starts one (each runs once); kept until the solve
    // ends. One started in a pass goes on through the passes after it.
    std::vector<std::unique_ptr<BoundSearchAside>> asides;
    const auto run = [&](const Phase& phase) {
        best.set_phase(phase.label);
        phase.run(c);
    };
    for (c.pass = 0; c.pass < passes.size(); ++c.pass) {
        if (c.pass > 0 && good_enough_now(c)) break;
        budget = passes[c.pass];
        if (!(c.aside && c.aside->search.pending()))
            c.aside_room = asides.emplace_back(std::make_unique<BoundSearchAside>()).get();
        const bool last = c.pass + 1 == passes.size();
        for (const Phase& phase : phases) {
            if (phase.published_only && seen == Seen::quiet) continue;
            if (phase.first_pass_only && c.pass > 0) continue;
            if (phase.last_pass_only && !last) continue;
            if (phase.until_good_enough && !options.integer_always && good_enough_now(c)) continue;
            run(phase);
        }
    }
    // Good enough before the last pass: the last pass's own phases now, with its time.
    if (c.pass < passes.size()) {
        budget = passes.back();
        for (const Phase& phase : phases)
            if (phase.last_pass_only && !(phase.published_only && seen == Seen::quiet)) run(phase);
    }
    report.patterns = patterns.size();
    if (options.keep_columns)
        for (std::size_t k = 0; k < patterns.size(); ++k) report.columns.push_back(patterns[k]);
    publish.patterns(patterns.size());
    return ModelResult{best.solution(), best.source(), bound.shown(), best.found_by()};
}

// Whether no plan within the stock cuts every piece, from the bound of the whole order (pieces
// left out at their penalties): a plan that cuts them all costs at most every bar available, so
// a bound above that leaves none. Where some length is unlimited there is no such sum, and the
// answer is no.
bool shortage_shown(const CuttingModel& m, double bound, Units step) {
    Wide most = 0;
    for (const StockLength& s : m.stocks) {
        if (s.available < 0) return false;
        most += static_cast<Wide>(s.available) * s.cost;
    }
    return static_cast<Wide>(integer_bound(bound, step)) > most;
}

// The run's stop, for the steps after the solve.
Limits stop_of(const SolveOptions& options) {
    Limits limits;
    limits.stop = options.progress ? &options.progress->stop_requested : nullptr;
    return limits;
}

// The bound of a plan short of stock speaks of the part of the order that the plan covers.
double bound_of_covered(const CuttingModel& m, const Solution& solution,
                        const std::vector<std::int64_t>& covered, const Budget& budget,
                        const SolveOptions& options) {
    CuttingModel part = m;
    for (std::size_t i = 0; i < covered.size(); ++i) part.demands[i].pieces = covered[i];
    RelaxationLimits limits;
    limits.deadline = budget.end;
    limits.stop = stop_of(options).stop;
    PatternSet patterns;
    for (const CutPattern& cut : solution.cuts) patterns.add(cut.pattern);
    return std::max(solve_relaxation(part, penalties(part), limits, patterns).bound,
                    length_bound(part));
}

// The plan of the input's rows, its patterns yet to come.
Plan plan_for(const PlanInput& input) {
    Plan plan;
    plan.order_file = input.order_file;
    plan.decimals = input.decimals;
    plan.cost_decimals = input.cost_decimals;
    plan.kerf = input.kerf;
    plan.order = input.order;
    plan.stock = input.stock;
    return plan;
}

// The bars, stock, cost, order and waste of the plan's patterns.
void add_figures(const PlanInput& input, const CuttingModel& m,
                 const std::vector<std::int64_t>& covered, Plan& plan) {
    for (const PlanPattern& p : plan.patterns) {
        plan.bars += p.times;
        plan.stock_used += p.times * input.stock[p.stock].length;
        plan.cost += p.times * input.stock[p.stock].cost;
    }
    Units cut_length = 0;
    for (std::size_t i = 0; i < covered.size(); ++i) cut_length += covered[i] * m.demands[i].length;
    for (const OrderRow& o : input.order) plan.ordered += o.quantity * o.length;
    plan.waste = plan.stock_used - cut_length;
}

}  // namespace

Plan solve_plan(const PlanInput& input, const SolveOptions& options, SolveReport* report_out) {
    const std::vector<Budget> passes = pass_budgets(options, Clock::now(), input.order.size());
    const Budget& budget = passes.back();
    SolveReport report;
    std::vector<std::size_t> demand_of_row;
    const CuttingModel m = model_of(input, demand_of_row);
    Publisher{options.progress}.check_stop();  // a tenth of a second on 10^6 rows
    const Units step = cost_step(m);

    const ModelResult result = solve_model(m, options, passes, report, step);
    report.source = result.source;
    report.found_by = result.found_by;
    const Solution& solution = result.solution;
    const std::vector<std::int64_t> covered = covered_of(m, solution);
    bool short_of_stock = false;
    for (std::size_t i = 0; i < covered.size(); ++i)
        short_of_stock |= covered[i] < m.demands[i].pieces;
    const double bound =
        short_of_stock ? bound_of_covered(m, solution, covered, budget, options) : result.bound;

    Plan plan = plan_for(input);
    std::vector<std::int64_t> row_left = rows_given(input, demand_of_row, covered, plan);
    plan.patterns = by_order_rows(input, m, demand_of_row, solution, row_left, stop_of(options));
    add_figures(input, m, covered, plan);
    plan.lower_bound = integer_bound(bound, step);
    // The bound is sound by construction (column_generation.cpp); one above the plan's cost is a
    // fault, and must not be shown as a proof.
    if (plan.lower_bound > plan.cost)
        solver_failed("the lower bound " + std::to_string(plan.lower_bound) +
                      " exceeds the plan's cost " + std::to_string(plan.cost));
    plan.shortage_proven = short_of_stock && shortage_shown(m, result.bound, step);
    // A plan that leaves pieces out is not shown to be the best while a plan within the stock
    // may cut them all.
    plan.optimal = plan.cost == plan.lower_bound && (!short_of_stock || plan.shortage_proven);
    plan.steps_left_out = report.steps_left_out;
    plan.seconds = std::chrono::duration<double>(Clock::now() - budget.start).count();
    if (options.progress) {
        options.progress->lower_bound.store(static_cast<double>(plan.lower_bound));
        options.progress->best_cost.store(static_cast<double>(plan.cost));
        options.progress->phase.store(PlanPhase::done);
    }
    if (report_out) *report_out = report;
    return plan;
}

}  // namespace rebarcut
