// From an order and a stock to a plan. Every source of plans hands what it finds to one keeper,
// which takes a plan only when it keeps to the model and beats the best so far; so no plan
// returned is worse than any source's, the greedy ones included. The sources, in the order of
// the time budget (Budget below names its phases):
// - greedy: first-fit and best-fit decreasing over every stock length, in cost terms and within
//   what is available (milliseconds, whatever the time limit);
// - the relaxation by column generation (the bound, and the patterns), started from the greedy
//   plans' patterns;
// - residual: the relaxation's whole part fixed and the rest filled by the greedy, the relaxation
//   rounded up, its patterns (and then every pattern met, least waste first) taken whole while
//   they cut nothing beyond the order, and a dive (fix what the relaxation cuts whole, solve the
//   rest's relaxation again);
// - with one stock length, a bar fewer at a time by local search (bar_removal_search.h), after
//   the roundings and again in the integer steps;
// - a tighter bound, the relaxation again, where the first stopped just short of its optimum;
// - a plan at the bound among the patterns of low reduced cost (reduced_cost_search.h), which
//   raises the bound by a step where it shows that none exists;
// - the integer steps (CBC), by the arc-flow model where the capacity is small and over every
//   pattern met elsewhere: first a plan at the bound, sought as a covering problem (which finds
//   the plans that need exactly the stock available, so a shortage is only reported when none was
//   found), then any better plan, started from the best one;
// - fewer bars, then fewer distinct patterns, at no more than the best plan's cost.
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

namespace rebarcut {

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void stopped() { throw stopped_error(); }

[[noreturn]] void solver_failed(const std::string& why) { throw solver_error(why); }

// How the time of one solve is spent. The greedy plans come first and take milliseconds, so
// they need no share of their own.
struct Budget {
    // The column generation may use half of the time: the bound and the patterns; the integer
    // step then has as long to choose among them.
    static constexpr double relaxation_share = 0.5;
    // The fewest bars at the best cost are a tie-break: a tenth of the time is kept for them, and
    // when the integer step ended early they may take up to a fifth (CBC needs about 2 s of 10
    // to find the 35-length order's fewest bars among its patterns).
    static constexpr double fewer_bars_share = 0.1;
    static constexpr double fewer_bars_most = 0.2;

    Clock::time_point start;
    Clock::time_point end;

    Clock::duration share(double fraction) const {
        return std::chrono::duration_cast<Clock::duration>((end - start) * fraction);
    }
    Clock::time_point relaxation_end() const { return start + share(relaxation_share); }
    // The dive (relaxations of what is left, again and again) may use half of what is left
    // before the integer step's end: it often lands on the bound, and CBC then need not run.
    Clock::time_point dive_end() const {
        const Clock::time_point now = Clock::now();
        return now < integer_end() ? now + (integer_end() - now) / 2 : now;
    }
    Clock::time_point integer_end() const { return end - share(fewer_bars_share); }
    double seconds_left() const {
        return std::chrono::duration<double>(end - Clock::now()).count();
    }
};

Budget budget_of(const SolveOptions& options, Clock::time_point start) {
    return Budget{start, std::max(start, options.deadline)};
}

struct Publisher {
    PlanProgress* progress;
    void phase(PlanPhase p) const {
        if (progress) progress->phase.store(p);
    }
    void check_stop() const {
        if (progress && progress->stop_requested.load(std::memory_order_relaxed)) stopped();
    }
    void bound(double b) const {
        if (progress) progress->lower_bound.store(b);
    }
    void patterns(std::size_t n) const {
        if (progress) progress->patterns.store(static_cast<std::int64_t>(n));
    }
};

// The one keeper of the best plan: every source hands its plans here. A plan is taken when it
// keeps to the model and, surplus pieces out, beats the best so far; its patterns join the set,
// so that the integer step can choose among them.
class BestPlan {
public:
    BestPlan(const CuttingModel& model, PatternSet& patterns, const Publisher& publish)
        : model_(model), patterns_(patterns), publish_(publish) {}

    /// Patterns of a plan that is not taken join the set too, unless `patterns` says only
    /// those of a plan taken should (the greedy-filled rests of many roundings would crowd the
    /// integer step: Hard28 BPP_742 and an AI instance a bar above the bound so).
    enum class Join { always, when_taken };
    bool update_solution(Solution offered, PlanSource source, Join patterns = Join::always) {
        if (!keeps_to(model_, offered)) return false;
        offered = without_surplus(model_, std::move(offered));
        if (patterns == Join::always)
            for (const CutPattern& cut : offered.cuts) patterns_.add(cut.pattern);
        const Score score = score_of(model_, offered);
        if (found_ && !(score < score_)) return false;
        if (patterns == Join::when_taken)
            for (const CutPattern& cut : offered.cuts) patterns_.add(cut.pattern);
        best_ = std::move(offered);
        score_ = score;
        source_ = source;
        found_ = true;
        if (publish_.progress) publish_.progress->best_cost.store(static_cast<double>(score.cost));
        return true;
    }

    const Solution& solution() const { return best_; }
    const Score& score() const { return score_; }
    /// The best plan covers the order at no more than the bound.
    bool meets(Units bound) const {
        return found_ && score_.uncovered == 0 && score_.cost <= static_cast<Wide>(bound);
    }
    /// The best plan covers the order within `percent` above the bound: good enough that no
    /// source need look further (with 0, when it meets the bound).
    bool good_enough(Units bound, double percent) const {
        return meets(bound) || (found_ && score_.uncovered == 0 && percent > 0.0 &&
                                static_cast<double>(score_.cost) <=
                                    static_cast<double>(bound) * (1.0 + percent / 100.0));
    }
    PlanSource source() const { return source_; }

private:
    const CuttingModel& model_;
    PatternSet& patterns_;
    const Publisher& publish_;
    Solution best_;
    Score score_;
    PlanSource source_ = PlanSource::greedy;
    bool found_ = false;
};

std::vector<double> penalties(const CuttingModel& m) {
    if (!has_limited_stock(m)) return {};
    Units dearest = 0, longest = 0;
    for (const StockLength& s : m.stocks) dearest = std::max(dearest, s.cost);
    for (const Demand& d : m.demands) longest = std::max(longest, d.length);
    std::vector<double> p;
    for (const Demand& d : m.demands)
        p.push_back((static_cast<double>(dearest) + 1.0) *
                    (1.0 + static_cast<double>(d.length) / static_cast<double>(longest)));
    return p;
}

// No plan costs less than its pieces' widths at the lowest cost per length of any stock: a
// bound that holds whether the relaxation ended or not. Every piece must fit some stock, so that
// an uncovered piece's penalty (above the dearest bar) exceeds what it adds here; otherwise 0.
double length_bound(const CuttingModel& m) {
    Units widest = 0;
    for (const StockLength& s : m.stocks) widest = std::max(widest, s.capacity);
    Wide total = 0;
    for (const Demand& d : m.demands) {
        if (d.pieces == 0) continue;
        if (d.width > widest) return 0.0;
        total += static_cast<Wide>(d.width) * d.pieces;
    }
    // ceil(min_j total * cost_j / capacity_j), exactly.
    Wide least = -1;
    for (const StockLength& s : m.stocks) {
        if (s.capacity <= 0 || s.available == 0) continue;
        const Wide product = total * static_cast<Wide>(s.cost);
        const Wide bound = (product + s.capacity - 1) / s.capacity;
        if (least < 0 || bound < least) least = bound;
    }
    if (least < 0) return 0.0;
    double out = static_cast<double>(least);
    if (static_cast<Wide>(out) > least) out = std::nextafter(out, 0.0);  // never rounded up
    return out;
}

// No plan that covers the order has fewer bars: its pieces' widths fill the longest bars.
std::int64_t fewest_bars(const CuttingModel& m) {
    Wide total = 0;
    for (const Demand& d : m.demands) total += static_cast<Wide>(d.width) * d.pieces;
    Units longest = 0;
    for (const StockLength& s : m.stocks)
        if (s.available != 0) longest = std::max(longest, s.capacity);
    return longest > 0 ? static_cast<std::int64_t>((total + longest - 1) / longest) : 0;
}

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

// How the rest of a rounded relaxation is filled.
enum class Repair { first_fit, best_fit, knapsack };

// The relaxation's values rounded down (the whole part kept, within what is available), the
// rest filled by a greedy.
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

// The relaxation's values rounded up within what is available: few distinct patterns.
Solution rounded_up(const CuttingModel& m, const PatternSet& patterns, const Relaxation& r) {
    Solution s = without_surplus(m, rounded_within_stock(m, patterns, r, Rounding::up));
    fill_decreasing(m, s, FitRule::first_fit, cheapest_per_length(m));
    return s;
}

// Patterns taken whole while they cut no piece beyond what is still needed, in the order given,
// each as many times as `times` allows (at least once), and the rest filled by first-fit
// decreasing. Where the relaxation is far from whole (3 or 4 pieces a bar, most values near a
// half), its floor leaves nearly the whole order to the greedy; this keeps its patterns instead.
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
        if (!any || done || Clock::now() + round >= limits.deadline ||
            (limits.interrupt && limits.interrupt->load(std::memory_order_relaxed)))
            break;
        if (limits.stop && limits.stop->load(std::memory_order_relaxed)) stopped();
        r = solve_relaxation(rest, penalties(rest), limits, patterns);
    }
    return fixed;
}

// The integer problem over every pattern of the set: the order's demand and the stock's limits,
// with the best plan as the start and no objective yet.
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
    problem.stop = stop;
    return problem;
}

// The solution an integer answer stands for, or none when it does not fit the problem.
std::optional<Solution> solution_of(const IntegerProblem& problem, const IntegerSolution& found) {
    if (!found.found || found.times.size() != problem.columns.size()) return std::nullopt;
    Solution s;
    for (std::size_t k = 0; k < problem.columns.size(); ++k)
        if (found.times[k] != 0)
            s.cuts.push_back(
                {Pattern{problem.columns[k].stock, problem.columns[k].pieces}, found.times[k]});
    return s;
}

// What a round of the solve's first relaxation took: the steps whose first program cannot stop
// at its deadline start only with a few rounds' time.
double seconds_a_round(const SolveReport& report) {
    return report.rounds > 0 ? report.relaxation_seconds / report.rounds : 0.0;
}

struct SolveContext {
    const CuttingModel& m;
    const SolveOptions& options;
    const Budget& budget;
    const Publisher& publish;
    const std::vector<double>& penalty;
    const std::atomic<bool>* stop;
    Units step;
    PatternSet& patterns;
    BestPlan& best;
    SolveReport& report;
    IntegerSolver& solver;
    unsigned search_orders_used = 0;  // tie-break orders the searches at the bound have taken
    struct BoundSearchAside* aside = nullptr;  // the search at the bound running aside, if any
};

// A step whose call into the libraries failed: the plan goes on without it (what it would have
// found or proven is not taken), and says so.
void note_left_out(SolveContext& c, const std::string& failure) {
    std::vector<std::string>& left_out = c.report.steps_left_out;
    if (!failure.empty() && std::find(left_out.begin(), left_out.end(), failure) == left_out.end())
        left_out.push_back(failure);
}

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

// Where the capacity is small enough, the integer steps use the arc-flow model (every pattern at
// once); elsewhere the patterns met so far.
enum class IntegerModel { arc_flow, patterns };

// Penalties of uncovered pieces for the search of a covering plan: the model's, or the pieces'
// widths where the stock is unlimited (any positive weights would do: a covering plan is 0).
std::vector<double> cover_penalties(const SolveContext& c) {
    if (!c.penalty.empty()) return c.penalty;
    std::vector<double> p;
    for (const Demand& d : c.m.demands) p.push_back(static_cast<double>(d.width));
    return p;
}

// What an integer step gave: whether it ran, and whether it finished its search.
struct StepOutcome {
    bool ran = false;
    bool proven = false;
};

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
        request.deadline = deadline;
        request.stop = c.stop;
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
    problem.deadline = deadline;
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
        request.deadline = deadline;
        request.stop = c.stop;
        const ArcFlowResult found = solve_arc_flow(c.m, request);
        c.publish.check_stop();
        note_left_out(c, found.failure);
        if (found.solution) c.best.update_solution(*found.solution, PlanSource::integer);
        return {found.built, found.proven};
    }
    IntegerProblem problem = priced_problem_from_best(c, delta);
    problem.good_enough = good_enough;
    problem.cutoff = cutoff;
    problem.deadline = deadline;
    return solved_and_offered(c, problem, PlanSource::integer);
}

// A plan at the bound over the patterns met: the objective of the best-plan search, but only a
// plan that meets the bound is of use, so tight a cutoff that CBC prunes most of its search.
StepOutcome patterns_at_bound(SolveContext& c, Units bound, Clock::time_point deadline,
                              const PatternSet* only = nullptr) {
    const double delta = per_bar_term(c);
    IntegerProblem problem =
        only ? priced_problem(c, *only, Solution{}, delta) : priced_problem_from_best(c, delta);
    problem.good_enough = static_cast<double>(bound) + static_cast<double>(c.step) / 2.0;
    problem.cutoff = problem.good_enough;
    problem.deadline = deadline;
    c.publish.phase(PlanPhase::integer);
    return solved_and_offered(c, problem, PlanSource::integer);
}

// Past four, more searches side by side found no plan sooner (Hard28's lists at 8 and 14).
unsigned search_threads(const SolveOptions& options) {
    const unsigned asked =
        options.search_threads ? options.search_threads : std::thread::hardware_concurrency();
    return std::clamp(asked, 1u, 4u);
}

// Whether a search at the bound is of use over any list, or only over one known complete.
enum class ListNeeded { any, complete };

// The list of a search at the bound: the patterns of lowest reduced cost under the relaxation's
// duals, within the slack that a plan at the bound leaves.
struct BoundList {
    ReducedCostPatterns found;
    PatternSet listed;
    double slack = 0.0;
};

// The list as long as it comes (up to 20,000): the search takes long lists in its stride (Hard28
// BPP_900's complete list of 10,882, a plan at the bound in 1.2 s), but CBC over many more than
// 4000 columns overruns its time (CLP at its root), so it gets only shorter ones.
constexpr std::size_t most_for_cbc = 4000;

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

// A search at the bound over a complete list, on threads of its own (search_aside.h) until the
// integer steps end, while the dives and the integer steps go on: on Hard28 each finds plans the
// other misses (the search BPP_60's and _144's in under a second, the dives BPP_485's in
// seconds), and searched first, before the dives, it held them back by up to two seconds.
struct BoundSearchAside {
    SearchAside search;
    PatternSet listed;           // its list, for CBC over it
    Units bound = 0;             // the bound it looks at
    bool proves = false;         // whether a search that looks everywhere raises the bound
    bool none_at_bound = false;  // it looked everywhere and found no plan
};

void start_search_aside(SolveContext& c, const Relaxation& r, Units bound,
                        BoundSearchAside& aside) {
    const Clock::time_point now = Clock::now();
    const Clock::time_point end = std::max(now, c.budget.integer_end());
    std::optional<BoundList> list = list_at_bound(c, r, bound, now + (end - now) / 20);
    c.publish.check_stop();
    if (!list || !list->found.complete || c.best.good_enough(bound, c.options.gap_goal_percent))
        return;
    aside.listed = std::move(list->listed);
    aside.bound = bound;
    // With limited stock the penalties of pieces left out would need their own argument.
    aside.proves = c.penalty.empty();
    if (aside.search.start(c.m, std::move(list->found.patterns), r.duals, list->slack,
                           bound_search_limits(c, end)))
        c.aside = &aside;
}

// What the search aside found, once it has ended (with `wait`, ended now): its plan to the
// keeper of `c`, and whether it looked everywhere.
void collect_aside(SolveContext& c, bool wait = false) {
    BoundSearchAside* aside = c.aside;
    if (!aside) return;
    const std::optional<ReducedCostSearchResult> got =
        wait ? aside->search.finish() : aside->search.take_if_ended();
    if (!got) return;
    if (got->solution) c.best.update_solution(*got->solution, PlanSource::integer);
    aside->none_at_bound = got->exhausted;
}

// The bound once no plan is shown to cost `none_at`: every plan costs a multiple of the step, so
// the step above it. Taken as a maximum, so that two proofs of one fact (the search aside and CBC
// over its list both showing that no plan is at the bound) raise it once.
Units raised_past(Units bound, Units none_at, Units step) {
    return std::max(bound, none_at + step);
}

// The bound, a step above the search aside's where it has shown that no plan is at that one.
Units proven_bound(const SolveContext& c, Units bound) {
    const BoundSearchAside* aside = c.aside;
    return aside && aside->proves && aside->none_at_bound ? raised_past(bound, aside->bound, c.step)
                                                          : bound;
}

// Whether the best plan meets the bound, after taking what the search aside has found (and the
// bound a step higher where it has shown that none is at it).
bool meets_bound_now(SolveContext& c, Units& bound) {
    collect_aside(c);
    bound = proven_bound(c, bound);
    return c.best.good_enough(bound, c.options.gap_goal_percent);
}

// The search at the bound in the solve's own thread, over the list; it returns whether the list
// held every pattern a plan at the bound can cut and none was found: then no plan is at the bound.
// A complete list is searched until `complete_deadline` (where the dives missed, as Hard28 BPP_60,
// _419, _485, _709 a bar above the bound in most runs at 10 s, it finds such plans in 0.2 to
// 0.7 s), and then CBC looks over it. With `needed` complete, an incomplete list is left at its
// patterns taken whole.
bool search_at_bound(SolveContext& c, const Relaxation& r, Units bound, Clock::time_point deadline,
                     Clock::time_point complete_deadline, ListNeeded needed = ListNeeded::any) {
    const Clock::time_point began = Clock::now();
    const auto by = [&](double share) {
        return began + std::chrono::duration_cast<Clock::duration>((deadline - began) * share);
    };
    std::optional<BoundList> list = list_at_bound(c, r, bound, by(0.2));
    if (!list) return false;
    const ReducedCostPatterns& found = list->found;
    if (!found.complete && needed == ListNeeded::complete) return false;
    // Over a complete list the search, then CBC over it, have until the later end.
    const Clock::time_point list_end = std::max(deadline, complete_deadline);
    const ReducedCostSearchLimits search_limits = bound_search_limits(
        c, found.complete ? Clock::now() + (list_end - Clock::now()) * 9 / 10 : by(0.4));
    const ReducedCostSearchResult searched =
        search_at_reduced_cost(c.m, found.patterns, r.duals, list->slack, search_limits);
    c.publish.check_stop();
    if (searched.solution) c.best.update_solution(*searched.solution, PlanSource::integer);
    if (!found.complete || searched.solution) return false;
    if (searched.exhausted) return true;
    // CBC over those patterns alone: a plan at the bound, or the proof that they hold none.
    if (found.patterns.size() > most_for_cbc) return false;
    const StepOutcome over_list = patterns_at_bound(c, bound, list_end, &list->listed);
    return over_list.proven && !c.best.meets(bound);
}

// Bars taken out of the best plan one at a time by local search (bar_removal_search.h), down
// to the bound: one stock length.
void remove_bars(SolveContext& c, Units bound, Clock::time_point deadline) {
    if (c.m.stocks.size() != 1 || c.m.stocks.front().cost <= 0) return;
    const StockLength& stock = c.m.stocks.front();
    CuttingModel unlimited = c.m;
    unlimited.stocks.front().available = -1;
    Solution start = c.best.solution();
    std::int64_t target = static_cast<std::int64_t>(bound / stock.cost);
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

// Where the generation was cut short just short of its optimum (the program's value within half
// a cost step of the bound) and the best plan is one step above the bound, a tighter bound is
// what can prove it: the relaxation again, from the columns of the first, until its bound proves
// the plan, settles or the time is up. (Scholl's class-3 orders whose relaxation is a hair above
// a whole bar: some runs end the first generation just below it, 57 for a relaxation of 57.007.)
void tighten_bound(SolveContext& c, const Relaxation& r, Units& bound, Clock::time_point deadline) {
    if (r.optimal || !r.settled_times.empty() || c.best.score().uncovered != 0 ||
        c.best.score().cost != static_cast<Wide>(bound + c.step) ||
        r.value - r.bound > static_cast<double>(c.step) / 2.0)
        return;
    // Its first program holds all the first one's columns: no start without a few rounds' time.
    if (std::chrono::duration<double>(deadline - Clock::now()).count() <
        4.0 * seconds_a_round(c.report))
        return;
    PatternSet columns;
    for (std::size_t k = 0; k < r.times.size(); ++k) columns.add(c.patterns[k]);
    RelaxationLimits limits;
    limits.deadline = deadline;
    limits.stop = c.stop;
    limits.enough = static_cast<double>(c.best.score().cost);
    c.publish.phase(PlanPhase::relaxing);
    const Relaxation again = solve_relaxation(c.m, c.penalty, limits, columns);
    c.publish.check_stop();
    for (std::size_t k = r.times.size(); k < columns.size(); ++k) c.patterns.add(columns[k]);
    bound = std::max(bound, integer_bound(again.bound, c.step));
    c.publish.bound(static_cast<double>(bound));
}

void integer_steps(SolveContext& c, const Relaxation& r, Units& bound, bool always) {
    const auto meets_bound = [&] { return meets_bound_now(c, bound); };
    const Clock::time_point end = c.budget.integer_end();
    if ((meets_bound() && !always) || Clock::now() >= end) return;
    const Clock::time_point began = Clock::now();
    const auto by = [&](double share) {
        return began + std::chrono::duration_cast<Clock::duration>((end - began) * share);
    };
    c.report.integer_ran = true;
    IntegerModel model = IntegerModel::arc_flow;
    // A plan at the bound among the patterns of low reduced cost; when they are every pattern a
    // plan at the bound could cut and none is found (the search or CBC over a set that holds them
    // ends without one), the bound rises by a step. (With limited stock the penalties of pieces
    // left out would need their own argument, so no proof is drawn there.)
    if (!meets_bound() && c.aside && c.aside->search.pending() && c.aside->bound == bound &&
        c.aside->listed.size() <= most_for_cbc) {
        // The search aside has the complete list and goes on: CBC over it meanwhile.
        const Units looked_at = bound;
        const StepOutcome over_list = patterns_at_bound(c, looked_at, by(0.6), &c.aside->listed);
        // (meets_bound() takes the search aside's result, which may have raised the bound past
        // the same point already.)
        if (over_list.proven && !meets_bound() && c.penalty.empty()) {
            bound = raised_past(bound, looked_at, c.step);
            collect_aside(c, true);  // it looks for what CBC has shown not to be there
        }
    }
    // No search aside, or one that has ended (the bound then a step above its own where it
    // looked everywhere): the search at the bound here, which raises it again where it can.
    if (!meets_bound() && !(c.aside && c.aside->search.pending())) {
        const Units looked_at = bound;
        if (search_at_bound(c, r, looked_at, by(0.15), by(0.6)) && c.penalty.empty())
            bound = raised_past(bound, looked_at, c.step);
    }
    if (!meets_bound()) tighten_bound(c, r, bound, by(0.4));
    if (!meets_bound()) remove_bars(c, bound, by(0.5));
    if (!meets_bound()) patterns_at_bound(c, bound, by(0.6));
    if (!meets_bound()) {
        const StepOutcome at_bound = cover_at_bound(c, bound, by(0.7), model);
        if (!at_bound.ran) {
            model = IntegerModel::patterns;
            cover_at_bound(c, bound, by(0.7), model);
        }
    }
    if (!meets_bound() || always) {
        const StepOutcome better = better_plan(c, bound, end, model);
        if (!better.ran) better_plan(c, bound, end, IntegerModel::patterns);
    }
    c.report.integer_seconds = std::chrono::duration<double>(Clock::now() - began).count();
}

// Plans of equal cost differ in bars: with a bounded part of the time left, the integer step
// looks for the fewest bars at no more than the best plan's cost, over the patterns known and
// those that the relaxation priced for few bars (each bar's cost raised by less than one cost
// unit in sum) adds.
void fewer_bars(SolveContext& c) {
    const Score first = c.best.score();
    if (first.uncovered != 0 || first.bars <= fewest_bars(c.m)) return;
    const Clock::time_point end =
        std::min(c.budget.end, Clock::now() + c.budget.share(Budget::fewer_bars_most));
    // Its relaxation cannot stop within a round, and its first round solves a program of every
    // demand at once: with less time than a few rounds of the main relaxation took, it would
    // run past the end (10,000 lengths at 1 s: half a second over).
    const double left = std::chrono::duration<double>(end - Clock::now()).count();
    if (left < 0.05 || left < 4.0 * seconds_a_round(c.report)) return;
    Units dearest = 0;
    for (const StockLength& s : c.m.stocks) dearest = std::max(dearest, s.cost);
    // The weighted costs must stay whole numbers well inside 64 bits.
    if (static_cast<Wide>(dearest) * (first.bars + 2) >= (Wide{1} << 62)) return;
    c.publish.phase(PlanPhase::integer);

    // Costs times (bars + 1) plus one per bar: the relaxation then prefers fewer bars among
    // equally costly patterns.
    CuttingModel weighted = c.m;
    for (StockLength& s : weighted.stocks) s.cost = s.cost * static_cast<Units>(first.bars + 1) + 1;
    RelaxationLimits limits;
    limits.deadline = Clock::now() + (end - Clock::now()) / 4;
    limits.stop = c.stop;
    // From the best plan's patterns alone, not every pattern met: the program then prices its
    // own columns, and CBC finds the fewest bars among those few where it does not among all (a
    // 35-length order on three stock lengths: 128 bars so, none below 131 over all in 2 s).
    PatternSet few;
    for (const CutPattern& cut : c.best.solution().cuts) few.add(cut.pattern);
    const Relaxation priced = solve_relaxation(weighted, penalties(weighted), limits, few);
    c.publish.check_stop();
    // Its roundings first: cheap, and often already the fewest bars.
    c.best.update_solution(residual(c.m, few, priced, Repair::first_fit, end),
                           PlanSource::fewer_bars);
    c.best.update_solution(rounded_up(c.m, few, priced), PlanSource::fewer_bars);
    const Score start = c.best.score();
    if (start.bars <= fewest_bars(c.m)) return;

    // CBC among the patterns priced from the best plan's. (The arc-flow model of every pattern
    // was tried first here once: it took 2.4 s of a 300-row job's 2.7 s, most in presolve, and
    // found more bars, not fewer.)
    c.report.integer_ran = true;
    for (const CutPattern& cut : c.best.solution().cuts) few.add(cut.pattern);
    IntegerProblem problem = problem_over(c.m, few, c.best.solution(), c.stop);
    for (IntegerColumn& column : problem.columns) {
        column.objective = 1.0;
        column.budget_use = static_cast<double>(c.m.stocks[column.stock].cost);
    }
    problem.has_budget = true;
    problem.budget = static_cast<double>(start.cost) + 0.5;
    problem.good_enough = static_cast<double>(fewest_bars(c.m)) + 0.5;
    problem.cutoff = static_cast<double>(c.best.score().bars) - 0.5;
    problem.deadline = end;
    const IntegerSolution found = c.solver.solve(problem);
    c.publish.check_stop();
    note_left_out(c, found.failure);
    if (const std::optional<Solution> s = solution_of(problem, found))
        c.best.update_solution(*s, PlanSource::fewer_bars);
}

// Plans of equal cost and bars differ in distinct patterns, each a setting of the shears: with
// time left, and where the patterns met are few enough, CBC looks for the fewest patterns at no
// more cost and bars than the best plan (a pattern counts once it is cut at all).
void fewest_patterns(SolveContext& c) {
    constexpr std::size_t most_columns = 500;  // two variables each: beyond, CBC rarely ends
    // A tie-break, so a short time: it should not make a plan found in a moment wait. A small
    // program ends in milliseconds, but gets longer, so that a slow or loaded machine still
    // finishes it and the plan does not depend on the machine.
    constexpr std::size_t small_program = 20;
    const Clock::duration most_time = c.patterns.size() <= small_program
                                          ? Clock::duration(std::chrono::seconds(2))
                                          : Clock::duration(std::chrono::milliseconds(200));
    const Score first = c.best.score();
    if (first.uncovered != 0 || first.distinct <= 1 || c.patterns.size() > most_columns) return;
    const Clock::time_point end = std::min(c.budget.end, Clock::now() + most_time);
    if (std::chrono::duration<double>(end - Clock::now()).count() < 0.05) return;

    // Pieces cut exactly as ordered: surplus taken out afterwards would split patterns again.
    MipProblem mip;
    for (const Demand& d : c.m.demands) {
        mip.row_lower.push_back(static_cast<double>(d.pieces));
        mip.row_upper.push_back(static_cast<double>(d.pieces));
    }
    std::vector<int> stock_row(c.m.stocks.size(), -1);
    for (std::size_t j = 0; j < c.m.stocks.size(); ++j)
        if (c.m.stocks[j].available >= 0) {
            stock_row[j] = static_cast<int>(mip.row_lower.size());
            mip.row_lower.push_back(-1e300);
            mip.row_upper.push_back(static_cast<double>(c.m.stocks[j].available));
        }
    const int cost_row = static_cast<int>(mip.row_lower.size());
    mip.row_lower.push_back(-1e300);
    mip.row_upper.push_back(static_cast<double>(first.cost / c.step) + 0.5);
    const int bars_row = cost_row + 1;
    mip.row_lower.push_back(-1e300);
    mip.row_upper.push_back(static_cast<double>(first.bars) + 0.5);
    std::map<Pattern, std::int64_t> start;
    for (const CutPattern& cut : c.best.solution().cuts) start[cut.pattern] += cut.times;
    const std::size_t n = c.patterns.size();
    for (std::size_t k = 0; k < n; ++k) {
        const Pattern& p = c.patterns[k];
        // Bars beyond what its most wanted piece needs never help.
        std::int64_t most = 0;
        for (const PieceCount& piece : p.pieces)
            most =
                std::max(most, (c.m.demands[piece.demand].pieces + piece.count - 1) / piece.count);
        MipColumn x;
        for (const PieceCount& piece : p.pieces) {
            x.rows.push_back(static_cast<int>(piece.demand));
            x.elements.push_back(static_cast<double>(piece.count));
        }
        if (stock_row[p.stock] >= 0) {
            x.rows.push_back(stock_row[p.stock]);
            x.elements.push_back(1.0);
        }
        x.rows.push_back(cost_row);
        x.elements.push_back(static_cast<double>(c.m.stocks[p.stock].cost / c.step));
        x.rows.push_back(bars_row);
        x.elements.push_back(1.0);
        // Its link to the pattern's "used" variable: x <= most * used.
        x.rows.push_back(static_cast<int>(mip.row_lower.size()));
        x.elements.push_back(1.0);
        x.upper = static_cast<double>(most);
        const auto at = start.find(p);
        x.start = at == start.end() ? 0.0 : static_cast<double>(at->second);
        MipColumn used;
        used.rows = {static_cast<int>(mip.row_lower.size())};
        used.elements = {-static_cast<double>(most)};
        used.upper = 1.0;
        used.objective = 1.0;
        used.start = x.start > 0.0 ? 1.0 : 0.0;
        mip.row_lower.push_back(-1e300);
        mip.row_upper.push_back(0.0);
        mip.columns.push_back(std::move(x));
        mip.columns.push_back(std::move(used));
    }
    mip.cutoff = static_cast<double>(first.distinct) - 0.5;
    mip.preprocess = false;
    mip.deadline = end;
    mip.stop = c.stop;
    c.publish.phase(PlanPhase::integer);
    const MipResult found = solve_mip_by_cbc(mip);
    c.publish.check_stop();
    note_left_out(c, found.failure);
    if (!found.found) return;
    Solution s;
    for (std::size_t k = 0; k < n; ++k) {
        const std::int64_t times = std::llround(found.values[2 * k]);
        if (times > 0) s.cuts.push_back({c.patterns[k], times});
    }
    c.best.update_solution(std::move(s), PlanSource::fewer_bars);
}

// The relaxation's roundings, each plan to the keeper: the whole part kept and the rest repaired,
// the relaxation rounded up, its patterns taken whole, and a bar fewer by a short local search.
void round_relaxation(SolveContext& c, PatternSet& patterns, const Relaxation& r, Units bound) {
    const CuttingModel& m = c.m;
    BestPlan& best = c.best;
    const auto meets_bound = [&] { return meets_bound_now(c, bound); };
    // Cheap, and even at the bound they may cut fewer distinct patterns.
    // Each repair of a large rest takes a while: past the dive's share only the first.
    const Clock::time_point repairs_end = c.budget.dive_end();
    for (const Repair repair : {Repair::first_fit, Repair::best_fit, Repair::knapsack})
        if (repair == Repair::first_fit || Clock::now() < repairs_end)
            best.update_solution(residual(m, patterns, r, repair, repairs_end),
                                 PlanSource::residual);
    best.update_solution(rounded_up(m, patterns, r), PlanSource::residual);
    round_by_patterns_taken_whole(m, best, patterns, r);
    // A bar fewer by local search: where it works it does so in milliseconds (Scholl's class 3);
    // where it does not (bars cut exactly, as Falkenauer's triplets), the dives and the quiet
    // solve at the bound need the time. The integer steps give it a longer turn.
    if (!meets_bound()) {
        const Clock::time_point now = Clock::now();
        remove_bars(c, bound, now + (std::max(now, c.budget.integer_end()) - now) / 20);
    }
}

// Rounds the relaxation by dives that differ in the first pattern they fix, until one meets the
// bound or their time is up; each rest repaired three ways.
void dive_relaxation(SolveContext& c, PatternSet& patterns, const Relaxation& r, Units bound) {
    const CuttingModel& m = c.m;
    BestPlan& best = c.best;
    const auto meets_bound = [&] { return meets_bound_now(c, bound); };
    if (meets_bound()) return;
    c.publish.phase(PlanPhase::relaxing);
    RelaxationLimits dive_limits{c.budget.dive_end(), c.stop};
    // A plan found by the search aside ends the dive where it is; the keeper takes it after.
    if (c.aside) dive_limits.interrupt = c.aside->search.decided();
    // What a round of the relaxation took, twice over: the rest's program starts from scratch.
    const Clock::duration round = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(2.0 * seconds_a_round(c.report)));
    // Dives that differ in the first pattern they fix, while the time allows.
    constexpr std::size_t dives = 8;
    for (std::size_t skip = 0; skip < dives && !meets_bound(); ++skip) {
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

// Dives of `model` (this order's, or one like it whose plans are this order's too) from the set
// `own` alone, their plans to a keeper of their own, whose best is offered after: the patterns
// of every plan offered join its keeper's set, which is the set the dives start from. The search
// aside's plan is this order's, and ends these dives too.
void dive_apart(SolveContext& c, const CuttingModel& model, const std::vector<double>& penalty,
                PatternSet& own, const Relaxation& r, Units bound) {
    const Publisher quiet{nullptr};
    BestPlan best_apart(c.m, own, quiet);
    best_apart.update_solution(c.best.solution(), c.best.source());
    SolveContext apart{model,  c.options, c.budget,   quiet,    penalty, c.stop,
                       c.step, own,       best_apart, c.report, c.solver};
    apart.aside = c.aside;
    dive_relaxation(apart, own, r, bound);
    c.best.update_solution(best_apart.solution(), best_apart.source(), BestPlan::Join::when_taken);
}

// One stock length, pieces left out although the bound's bars are there: the dives of the order
// on unlimited stock, whose plans keep to the stock where they need no more bars than there are.
// Its program has other solutions than this one's, and the dives depend on which one it finds
// (Hard28 BPP_485, _781 and _900 with exactly their optimum's bars: pieces left out in 10 s, and
// every piece cut by these dives in 4 s). Not without a few rounds' time: its first program does
// not stop at its deadline.
void dive_on_unlimited_stock(SolveContext& c, Units bound) {
    const StockLength& stock = c.m.stocks.front();
    if (c.m.stocks.size() != 1 || stock.available < 0 || stock.cost <= 0 ||
        c.best.score().uncovered == 0 || bound / stock.cost > stock.available ||
        std::chrono::duration<double>(c.budget.dive_end() - Clock::now()).count() <=
            4.0 * seconds_a_round(c.report))
        return;
    CuttingModel unlimited = c.m;
    unlimited.stocks.front().available = -1;
    RelaxationLimits limits;
    limits.deadline = c.budget.dive_end();
    limits.stop = c.stop;
    limits.settled_bound_ends = false;
    limits.exchanges = RelaxationLimits::Exchanges::when_slow;
    // From its own columns, as a solve of that order starts: from this one's, every dive of
    // BPP_485 ended a bar above. Its plans go to a keeper of their own, whose best is offered
    // after: the patterns of every plan offered join the keeper's set, and this order's dives
    // start from that set (BPP_40 with its 59 bars, cut whole by them, was short after the
    // unlimited order's plans had joined).
    PatternSet own;
    const Relaxation there = solve_relaxation(unlimited, {}, limits, own);
    c.publish.check_stop();
    dive_apart(c, unlimited, {}, own, there, bound);
}

// Dives from the relaxation's own columns: a set of their own, and a keeper of their own whose
// best is offered after; their patterns join the set then. The set the dives start from decides
// where they land: from the set of every pattern met (the greedy plans', the roundings', the
// plans of the dives before), the settled program's dives of Hard28 BPP_485 ended a bar above in
// 5 runs of 5, from its own columns they found the bound in 5 s in 4 of 4.
void dive_from_own_columns(SolveContext& c, const Relaxation& r, Units bound) {
    PatternSet own;
    for (std::size_t k = 0; k < r.times.size(); ++k) own.add(c.patterns[k]);
    dive_apart(c, c.m, c.penalty, own, r, bound);
    for (std::size_t k = 0; k < own.size(); ++k) c.patterns.add(own[k]);
}

// One solve of the model: the best solution found and the bound.
struct ModelResult {
    Solution solution;
    PlanSource source = PlanSource::greedy;
    double bound = 0.0;
};

// How a solve is seen: published to the progress, or quiet (a solve of a changed model, whose
// bound and plans say nothing of the order's own until they are checked against it).
enum class Seen { published, quiet };

ModelResult solve_model(const CuttingModel& m, const SolveOptions& options, const Budget& budget,
                        SolveReport& report, Units step, Seen seen = Seen::published) {
    const Publisher publish{seen == Seen::published ? options.progress : nullptr};
    const std::atomic<bool>* stop = options.progress ? &options.progress->stop_requested : nullptr;
    const std::vector<double> penalty = penalties(m);
    PatternSet patterns;
    BestPlan best(m, patterns, publish);
    CbcIntegerSolver cbc;
    SolveContext c{m,
                   options,
                   budget,
                   publish,
                   penalty,
                   stop,
                   step,
                   patterns,
                   best,
                   report,
                   options.integer ? *options.integer : cbc};

    // Greedy plans: from the first milliseconds, whatever the time limit.
    const Clock::time_point greedy_start = Clock::now();
    for (Solution& s : greedy_plans(m, budget.relaxation_end()))
        best.update_solution(std::move(s), PlanSource::greedy);
    report.greedy_cost = static_cast<Units>(best.score().cost);
    report.greedy_bars = best.score().bars;
    const double greedy_seconds =
        std::chrono::duration<double>(Clock::now() - greedy_start).count();
    publish.check_stop();
    double lower = length_bound(m);
    // Published as the plan will state it: every plan costs a multiple of the step.
    publish.bound(static_cast<double>(integer_bound(lower, step)));
    // A greedy plan good enough by the pieces' length alone (short pieces on long bars) needs
    // no relaxation: only the tie-breaks are left.
    if (!options.integer_always &&
        best.good_enough(integer_bound(lower, step), options.gap_goal_percent)) {
        if (seen == Seen::published) {
            fewer_bars(c);
            fewest_patterns(c);
        }
        report.patterns = patterns.size();
        publish.patterns(patterns.size());
        return ModelResult{best.solution(), best.source(), lower};
    }

    publish.phase(PlanPhase::relaxing);
    RelaxationLimits limits;
    limits.deadline = budget.relaxation_end();
    limits.stop = stop;
    if (!options.integer_always && best.score().uncovered == 0)
        limits.enough =
            static_cast<double>(best.score().cost) / (1.0 + options.gap_goal_percent / 100.0);
    const Clock::time_point relaxation_start = Clock::now();
    // The generation starts from its own columns: the greedy plans' patterns, many and poor,
    // would steer it to other solutions and rounding them does worse (measured on Hard28).
    PatternSet greedy_patterns = std::move(patterns);
    patterns = PatternSet{};
    // To the optimum: the roundings of the optimum reach the bound where those of the program
    // cut short once the bound had settled stay a bar above (Hard28 BPP_40, BPP_766), and the
    // latter are tried too when the former do not reach it.
    limits.settled_bound_ends = false;
    limits.exchanges = RelaxationLimits::Exchanges::when_slow;
    const Relaxation r = solve_relaxation(m, penalty, limits, patterns);
    for (std::size_t k = 0; k < greedy_patterns.size(); ++k) patterns.add(greedy_patterns[k]);
    report.relaxation_seconds =
        std::chrono::duration<double>(Clock::now() - relaxation_start).count();
    report.rounds += r.rounds;
    report.relaxation_optimal = r.optimal;
    lower = std::max(lower, r.bound);
    publish.bound(static_cast<double>(integer_bound(lower, step)));
    publish.patterns(patterns.size());
    publish.check_stop();

    Units bound = integer_bound(lower, step);
    const auto meets_bound = [&] { return meets_bound_now(c, bound); };
    round_relaxation(c, patterns, r, bound);
    // The search at the bound: over a complete list of low reduced cost, several searches side by
    // side find Hard28's plans at the bound in 0.2 to 0.7 s, where the dives take seconds and
    // miss them in most runs; and one that looks everywhere raises the bound. Aside, while the
    // dives run; in a quiet solve (a share of this one's time, this one's search aside still
    // running), before them.
    BoundSearchAside aside;
    if (!meets_bound() && seen == Seen::published) {
        start_search_aside(c, r, bound, aside);
    } else if (!meets_bound()) {
        const Clock::time_point now = Clock::now();
        const Clock::time_point until = now + (std::max(now, c.budget.integer_end()) - now) / 4;
        if (const Units looked_at = bound;
            search_at_bound(c, r, looked_at, until, until, ListNeeded::complete) &&
            c.penalty.empty())
            bound = raised_past(bound, looked_at, c.step);
    }
    // (Not in a quiet solve: that is the order with the bound's bars, and the unlimited order's
    // own dives have run.)
    if (!meets_bound() && seen == Seen::published) dive_on_unlimited_stock(c, bound);
    dive_relaxation(c, patterns, r, bound);
    // The program as it stood when the bound settled: its roundings and dives only where this
    // one's missed, so that their plans' patterns are not in the set this one's dives start from.
    if (!meets_bound() && !r.settled_times.empty()) {
        Relaxation settled = r;
        settled.times = r.settled_times;
        round_relaxation(c, patterns, settled, bound);
        // From its own columns with one stock length only: on three (a 35-length order), their
        // plan at the same cost took the fewest-bars step from 130 bars to 147.
        if (m.stocks.size() == 1)
            dive_from_own_columns(c, settled, bound);
        else
            dive_relaxation(c, patterns, settled, bound);
    }
    if (!meets_bound() && seen == Seen::published && m.stocks.size() == 1 &&
        m.stocks.front().available < 0 && m.stocks.front().cost > 0) {
        // One unlimited stock length a bar above the bound: the same order with only the bound's
        // bars available. Its relaxation prices the uncovered pieces and its covering search
        // looks for exactly that many bars, which finds plans at the bound that the search for
        // the cheapest wanders past (Falkenauer t60_10: 20 bars so in 0.1 s, 21 otherwise).
        CuttingModel at_bound = m;
        at_bound.stocks.front().available = bound / m.stocks.front().cost;
        const Clock::time_point now = Clock::now();
        const Budget share{now, now + (budget.integer_end() - now) / 4};
        SolveReport quiet;
        // That solve starts with the greedy plans and a first program of every demand, neither
        // of which stops at its deadline: where its share cannot hold them, it is left out
        // (10,000 lengths at 1 s ran 0.8 s over).
        const double needs = 2.0 * greedy_seconds + 4.0 * seconds_a_round(report);
        if (std::chrono::duration<double>(share.end - now).count() > needs) {
            const ModelResult found =
                solve_model(at_bound, options, share, quiet, step, Seen::quiet);
            best.update_solution(found.solution, PlanSource::residual);
            for (const std::string& failure : quiet.steps_left_out) note_left_out(c, failure);
        }
    }
    integer_steps(c, r, bound, options.integer_always);
    collect_aside(c, true);
    bound = proven_bound(c, bound);
    c.aside = nullptr;
    lower = std::max(lower, static_cast<double>(bound));
    if (seen == Seen::quiet) return ModelResult{best.solution(), best.source(), lower};
    fewer_bars(c);
    fewest_patterns(c);
    report.patterns = patterns.size();
    publish.patterns(patterns.size());
    return ModelResult{best.solution(), best.source(), lower};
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

// The model of an input: each distinct length one demand, longest first; demand_of_row maps
// each order row to its demand.
CuttingModel model_of(const PlanInput& input, std::vector<std::size_t>& demand_of_row) {
    std::vector<Units> lengths;
    for (const OrderRow& o : input.order) lengths.push_back(o.length);
    std::sort(lengths.begin(), lengths.end(), std::greater<>());
    lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());
    CuttingModel m;
    for (Units l : lengths) m.demands.push_back({l, l + input.kerf, 0});
    demand_of_row.clear();
    for (const OrderRow& o : input.order) {
        const std::size_t i =
            std::lower_bound(lengths.begin(), lengths.end(), o.length, std::greater<>()) -
            lengths.begin();
        demand_of_row.push_back(i);
        m.demands[i].pieces += o.quantity;
    }
    for (const StockRow& s : input.stock)
        m.stocks.push_back({s.length + input.kerf, s.available, s.cost});
    return m;
}

// Splits each pattern's pieces of a length among the order rows of that length, in row order,
// so that each row gets exactly its covered quantity. Sparse all through: the work and memory
// grow with the patterns' pieces, not with patterns times order rows.
std::vector<PlanPattern> by_order_rows(const PlanInput& input, const CuttingModel& m,
                                       const std::vector<std::size_t>& demand_of_row,
                                       const Solution& s, std::vector<std::int64_t>& row_left) {
    // Rows of each demand in row order, and the first row of each with pieces left to assign.
    std::vector<std::vector<std::size_t>> rows_of(m.demands.size());
    for (std::size_t r = 0; r < demand_of_row.size(); ++r) rows_of[demand_of_row[r]].push_back(r);
    std::vector<std::size_t> next_row(m.demands.size(), 0);

    struct Part {
        std::int64_t times;
        std::vector<PatternPiece> rows;
    };
    std::map<std::pair<std::size_t, std::vector<std::pair<std::size_t, std::int64_t>>>, std::size_t>
        seen;
    std::vector<PlanPattern> out;
    for (const CutPattern& cut : s.cuts) {
        std::vector<Part> parts{{cut.times, {}}};
        for (const PieceCount& piece : cut.pattern.pieces) {
            const std::vector<std::size_t>& rows = rows_of[piece.demand];
            std::size_t& at = next_row[piece.demand];
            const std::int64_t a = piece.count;
            std::vector<Part> next;
            for (Part& part : parts) {
                std::int64_t t = part.times;
                while (t > 0) {
                    while (row_left[rows[at]] == 0) ++at;
                    if (row_left[rows[at]] >= a) {
                        // Whole bars for this row.
                        const std::int64_t bars = std::min(t, row_left[rows[at]] / a);
                        Part whole{bars, part.rows};
                        whole.rows.push_back({rows[at], a});
                        row_left[rows[at]] -= a * bars;
                        next.push_back(std::move(whole));
                        t -= bars;
                    } else {
                        // One bar shared by this row and the next ones.
                        Part shared{1, part.rows};
                        std::int64_t pieces = a;
                        for (std::size_t r = at; pieces > 0; ++r) {
                            const std::int64_t n = std::min(pieces, row_left[rows[r]]);
                            if (n > 0) shared.rows.push_back({rows[r], n});
                            row_left[rows[r]] -= n;
                            pieces -= n;
                        }
                        next.push_back(std::move(shared));
                        t -= 1;
                    }
                }
            }
            parts = std::move(next);
        }
        const Units remnant = remnant_of(
            m.stocks[cut.pattern.stock].capacity - used_width(m, cut.pattern), input.kerf);
        for (Part& part : parts) {
            std::sort(
                part.rows.begin(), part.rows.end(),
                [](const PatternPiece& x, const PatternPiece& y) { return x.order < y.order; });
            std::vector<std::pair<std::size_t, std::int64_t>> key;
            for (const PatternPiece& p : part.rows) key.emplace_back(p.order, p.count);
            const auto [at, added] =
                seen.emplace(std::make_pair(cut.pattern.stock, std::move(key)), out.size());
            if (!added) {
                out[at->second].times += part.times;
                continue;
            }
            out.push_back({cut.pattern.stock, part.times, std::move(part.rows), remnant});
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const PlanPattern& a, const PlanPattern& b) {
        if (a.stock != b.stock) return a.stock < b.stock;
        return a.times > b.times;
    });
    return out;
}

}  // namespace

Plan solve_plan(const PlanInput& input, const SolveOptions& options, SolveReport* report_out) {
    const Budget budget = budget_of(options, Clock::now());
    SolveReport report;
    std::vector<std::size_t> demand_of_row;
    const CuttingModel m = model_of(input, demand_of_row);
    const Units step = cost_step(m);

    const ModelResult result = solve_model(m, options, budget, report, step);
    report.source = result.source;
    const Solution& solution = result.solution;
    const std::vector<std::int64_t> covered = covered_of(m, solution);
    bool short_of_stock = false;
    for (std::size_t i = 0; i < covered.size(); ++i)
        short_of_stock |= covered[i] < m.demands[i].pieces;
    double bound = result.bound;
    if (short_of_stock) {
        // The bound speaks of the part of the order that the plan covers.
        CuttingModel part = m;
        for (std::size_t i = 0; i < covered.size(); ++i) part.demands[i].pieces = covered[i];
        RelaxationLimits limits;
        limits.deadline = budget.end;
        limits.stop = options.progress ? &options.progress->stop_requested : nullptr;
        PatternSet patterns;
        for (const CutPattern& cut : solution.cuts) patterns.add(cut.pattern);
        bound = std::max(solve_relaxation(part, penalties(part), limits, patterns).bound,
                         length_bound(part));
    }

    Plan plan;
    plan.order_file = input.order_file;
    plan.decimals = input.decimals;
    plan.cost_decimals = input.cost_decimals;
    plan.kerf = input.kerf;
    plan.order = input.order;
    plan.stock = input.stock;

    // Covered pieces go to the order's rows in row order; what is missing falls to the last.
    std::vector<std::int64_t> row_left(input.order.size(), 0);
    {
        std::vector<std::int64_t> to_give = covered;
        for (std::size_t r = 0; r < input.order.size(); ++r) {
            const std::size_t i = demand_of_row[r];
            row_left[r] = std::min(input.order[r].quantity, to_give[i]);
            to_give[i] -= row_left[r];
            if (row_left[r] < input.order[r].quantity)
                plan.shortage.push_back({r, input.order[r].quantity - row_left[r]});
        }
    }
    plan.patterns = by_order_rows(input, m, demand_of_row, solution, row_left);
    Units cut_length = 0;
    for (const PlanPattern& p : plan.patterns) {
        plan.bars += p.times;
        plan.stock_used += p.times * input.stock[p.stock].length;
        plan.cost += p.times * input.stock[p.stock].cost;
    }
    for (std::size_t i = 0; i < covered.size(); ++i) cut_length += covered[i] * m.demands[i].length;
    for (const OrderRow& o : input.order) plan.ordered += o.quantity * o.length;
    plan.waste = plan.stock_used - cut_length;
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
