#pragma once

// What the phases of one solve share (plan_solver.cpp runs them): the time budget, the one keeper
// of the best plan, the context each phase takes, and the phases of each family, one file each.
// Internal to src/plan.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "order/plan_error.h"
#include "plan/column_generation.h"
#include "plan/cutting_model.h"
#include "plan/integer_solver.h"
#include "plan/model_solution.h"
#include "plan/pattern_set.h"
#include "plan/search_aside.h"
#include "plan/solve_options.h"

namespace rebarcut {

using Clock = std::chrono::steady_clock;

[[noreturn]] inline void stopped() { throw stopped_error(); }

[[noreturn]] inline void solver_failed(const std::string& why) { throw solver_error(why); }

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
    // Shares of what is left of a phase's time when a step starts:
    static constexpr double dive_share = 0.5;       // the dives, of the time to the integer end
    static constexpr double list_share = 1.0 / 20;  // the list of low reduced cost, before aside
    static constexpr double first_bar_removal_share = 1.0 / 20;  // a bar fewer after roundings
    static constexpr double quiet_share = 1.0 / 4;  // a quiet solve's search; the solve at bound
    static constexpr double fewer_bars_relaxation_share = 1.0 / 4;  // of the fewer-bars time
    // Where each integer step ends, as a fraction of the integer steps' time:
    static constexpr double bound_search_share =
        0.15;  // the search at the bound (a list cut short)
    static constexpr double tighter_bound_share = 0.4;
    static constexpr double bar_removal_share = 0.5;
    static constexpr double cbc_over_list_share = 0.6;  // the search over a complete list, then CBC
    static constexpr double covering_share = 0.7;       // the covering search; then any better plan
    // Within a search at the bound: its list, and the search over a list cut short, end by these
    // shares of its time; over a complete list the search has this share of the later end.
    static constexpr double list_end_share = 0.2;
    static constexpr double short_list_search_share = 0.4;
    static constexpr double complete_list_search_share = 0.9;
    // A program of every demand cannot stop within its first round: a step that starts one needs
    // this many rounds of the first relaxation's time.
    static constexpr double first_program_rounds = 4.0;
    // A tie-break with less time than this left is not started, in seconds.
    static constexpr double least_seconds = 0.05;
    // The first pass's limit, in seconds, and the factor from one pass's limit to the next.
    static constexpr double first_pass_seconds = 1.0;
    static constexpr double pass_growth = 10.0;

    Clock::time_point start;
    Clock::time_point end;

    Clock::duration share(double fraction) const {
        return std::chrono::duration_cast<Clock::duration>((end - start) * fraction);
    }
    Clock::time_point relaxation_end() const { return start + share(relaxation_share); }
    // The dive (relaxations of what is left, again and again) may use half of what is left
    // before the integer step's end: it often lands on the bound, and CBC then need not run.
    Clock::time_point dive_end() const { return part_of_left(integer_end(), dive_share); }
    Clock::time_point integer_end() const { return end - share(fewer_bars_share); }
    /// `fraction` of what is left from now until `until` (nothing once it has passed).
    static Clock::time_point part_of_left(Clock::time_point until, double fraction) {
        const Clock::time_point now = Clock::now();
        return now < until
                   ? now + std::chrono::duration_cast<Clock::duration>((until - now) * fraction)
                   : now;
    }
    double seconds_left() const {
        return std::chrono::duration<double>(end - Clock::now()).count();
    }
};

// The steps after the solve (the plan split into its order rows, then the job's less-scrap step)
// take about a microsecond an order row: 0.95 s of a 10^6-row order's plan, which ran that far
// past the deadline. They are kept this much of the time, up to four fifths of it: they run
// whatever the time left, so a huge order's solve is the part cut short.
inline constexpr double after_solve_seconds_a_row = 1.5e-6;

inline Budget budget_of(Clock::time_point deadline, Clock::time_point start, std::size_t rows = 0) {
    deadline = std::max(start, deadline);
    const auto after = std::min(
        std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(after_solve_seconds_a_row * static_cast<double>(rows))),
        (deadline - start) * 4 / 5);
    return Budget{start, deadline - after};
}

inline Budget budget_of(const SolveOptions& options, Clock::time_point start,
                        std::size_t rows = 0) {
    return budget_of(options.deadline, start, rows);
}

/// The budgets of a solve's passes: as if its limit were 1 s, then 10, 100..., and last its own
/// limit. A pass starts from what the ones before it found, so that a solve at any moment has at
/// least the plan and the bound that a solve with the shorter limit would have ended with. A
/// limit is left out where the next one is not twice as long, so that the last pass has at
/// least as long as all before it.
std::vector<Budget> pass_budgets(const SolveOptions& options, Clock::time_point start,
                                 std::size_t rows = 0);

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
    /// integer step with poor patterns and keep it from the bound).
    enum class Join { always, when_taken };
    bool update_solution(Solution offered, PlanSource source, Join patterns = Join::always) {
        if (!keeps_to(model_, offered)) return false;
        offered = without_surplus(model_, std::move(offered));
        if (patterns == Join::always) join(offered);
        const Score score = score_of(model_, offered);
        if (found_ && !(score < score_)) return false;
        if (patterns == Join::when_taken) join(offered);
        best_ = std::move(offered);
        score_ = score;
        source_ = source;
        found_by_ = phase_;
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
    /// The phase that plans offered from now on come from (its label in solve_model's list).
    void set_phase(const char* label) { phase_ = label; }
    /// The phase whose plan the best one is.
    const char* found_by() const { return found_by_; }
    /// Where the patterns that join the set join too, from now on (none: nowhere else).
    void also_join(PatternSet* also) { also_ = also; }

private:
    void join(const Solution& s) {
        for (const CutPattern& cut : s.cuts) {
            patterns_.add(cut.pattern);
            if (also_) also_->add(cut.pattern);
        }
    }

    const CuttingModel& model_;
    PatternSet& patterns_;
    PatternSet* also_ = nullptr;
    const Publisher& publish_;
    Solution best_;
    Score score_;
    PlanSource source_ = PlanSource::greedy;
    const char* phase_ = "";
    const char* found_by_ = "";
    bool found_ = false;
};

// How the rest of a rounded relaxation is filled.
enum class Repair { first_fit, best_fit, knapsack };

// The one keeper of the bound: every raise goes through it, and each is published to the
// progress as it happens. A bound shown by a relaxation (or by the pieces' length) is taken as
// it is, rounded up to the cost step. A proof that no plan costs `none_at` (a search that looked
// everywhere, CBC over a complete list) raises it to the step above, where such a proof holds:
// with unlimited stock only (with pieces left out at their penalties it would need its own
// argument), and never past the best plan that covers the order (a plan that costs no more than
// `none_at` says the proof is not one). Raises are taken as a maximum, so two proofs of one fact
// raise it once.
class BoundKeeper {
public:
    BoundKeeper(Units step, bool proofs_hold, const BestPlan& best, const Publisher& publish)
        : step_(step), proofs_hold_(proofs_hold), best_(best), publish_(publish) {}

    /// The bound: no plan costs less; a multiple of the cost step.
    Units value() const { return bound_; }
    /// The bound as the relaxations found it, before rounding (for the bound of a part covered).
    double shown() const { return std::max(shown_, static_cast<double>(bound_)); }

    /// A bound shown by a relaxation or the pieces' length: kept when higher.
    void shown_by(double bound) {
        shown_ = std::max(shown_, bound);
        raise(integer_bound(bound, step_));
    }
    /// A finished search found no plan that costs `none_at`: the bound the step above, where the
    /// proof holds.
    void none_at(Units none_at) {
        if (!proofs_hold_ || best_.meets(none_at)) return;
        raise(none_at + step_);
    }

private:
    void raise(Units bound) {
        if (bound <= bound_) return;
        bound_ = bound;
        publish_.bound(static_cast<double>(bound_));
    }

    Units step_;
    bool proofs_hold_;
    const BestPlan& best_;
    const Publisher& publish_;
    Units bound_ = 0;
    double shown_ = 0.0;
};

// How a solve is seen: published to the progress, or quiet (a solve of a changed model, whose
// bound and plans say nothing of the order's own until they are checked against it).
enum class Seen { published, quiet };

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
    BoundKeeper& bound;
    SolveReport& report;
    IntegerSolver& solver;
    /// The solve's first relaxation, once it has run: the one the phases after it round.
    Relaxation* relaxation = nullptr;
    double greedy_seconds = 0.0;                    // what the greedy plans took
    struct BoundSearchAside* aside_room = nullptr;  // where a search aside is kept while it runs
    Seen seen = Seen::published;
    unsigned pass = 0;  // the pass of the solve (pass_budgets), from 0
    /// Where a search aside ends: the last pass's integer end, so that one search goes on
    /// through the passes as it would in one solve of the whole limit.
    Clock::time_point aside_end{};
    /// The patterns of the set when the first roundings started (the set only grows, so its
    /// first ones are those; 0 once a relaxation has rebuilt it), and those of this pass's
    /// roundings' plans.
    std::size_t dives_from = 0;
    PatternSet rounded;
    /// The relaxation's own columns, for a later pass's generation to go on from.
    PatternSet generated;
    unsigned search_orders_used = 0;  // tie-break orders the searches at the bound have taken
    struct BoundSearchAside* aside = nullptr;  // the search at the bound running aside, if any
};

// What an integer step gave: whether it ran, and whether it finished its search.
struct StepOutcome {
    bool ran = false;
    bool proven = false;
};

// Whether a search at the bound is of use over any list, or only over one known complete.
enum class ListNeeded { any, complete };

// The list as long as it comes (up to 20,000): the search takes long lists in its stride, but
// CBC over many more than 4000 columns overruns its time (CLP at its root), so it gets only
// shorter ones.
constexpr std::size_t most_for_cbc = 4000;

// A search at the bound over a complete list, on threads of its own (search_aside.h) until the
// integer steps end, while the dives and the integer steps go on: each finds plans the other
// misses, and searched first, before the dives, it would hold them back by seconds.
struct BoundSearchAside {
    SearchAside search;
    PatternSet listed;  // its list, for CBC over it
    Units bound = 0;    // the bound it looks at
};

// Shared (solve_context.cpp)

// The cost of each piece left out, above the dearest bar (a longer piece costs more); none with
// unlimited stock, where every piece must be cut.
std::vector<double> penalties(const CuttingModel& m);

// No plan costs less than its pieces' widths at the lowest cost per length of any stock: a
// bound that holds whether the relaxation ended or not. Every piece must fit some stock, so that
// an uncovered piece's penalty (above the dearest bar) exceeds what it adds here; otherwise 0.
double length_bound(const CuttingModel& m);

// No plan that covers the order has fewer bars: its pieces' widths fill the longest bars.
std::int64_t fewest_bars(const CuttingModel& m);

// What a round of the solve's first relaxation took: the steps whose first program cannot stop
// at its deadline start only with a few rounds' time.
double seconds_a_round(const SolveReport& report);

// A step whose call into the libraries failed: the plan goes on without it (what it would have
// found or proven is not taken), and says so.
void note_left_out(SolveContext& c, const std::string& failure);

// Roundings (roundings.cpp)

// The relaxation's values rounded down (the whole part kept, within what is available), the
// rest filled by a greedy.
Solution residual(const CuttingModel& m, const PatternSet& patterns, const Relaxation& r,
                  Repair repair, Clock::time_point deadline);

// The relaxation's values rounded up within what is available: few distinct patterns.
Solution rounded_up(const CuttingModel& m, const PatternSet& patterns, const Relaxation& r);

// Patterns taken whole while they cut no piece beyond what is still needed, in the order given,
// each as many times as `times` allows (at least once), and the rest filled by first-fit
// decreasing. Where the relaxation is far from whole (3 or 4 pieces a bar, most values near a
// half), its floor leaves nearly the whole order to the greedy; this keeps its patterns instead.
Solution taken_whole(const CuttingModel& m, const PatternSet& patterns,
                     const std::vector<std::size_t>& order, const std::vector<double>& times);

// The relaxation's roundings, each plan to the keeper: the whole part kept and the rest repaired,
// the relaxation rounded up, its patterns taken whole, and a bar fewer by a short local search.
void round_relaxation(SolveContext& c, PatternSet& patterns, const Relaxation& r);

// Dives (dives.cpp)

// Rounds the relaxation by dives that differ in the first pattern they fix, until one meets the
// bound or their time is up; each rest repaired three ways.
void dive_relaxation(SolveContext& c, PatternSet& patterns, const Relaxation& r);

// One stock length, pieces left out although the bound's bars are there: the dives of the order
// on unlimited stock, whose plans keep to the stock where they need no more bars than there are.
// Its program has other solutions than this one's, and the dives depend on which one it finds:
// with exactly the optimum's bars on hand, this one's may leave pieces out where these cut every
// piece. Not without a few rounds' time: its first program does not stop at its deadline.
void dive_on_unlimited_stock(SolveContext& c);

// Dives from the relaxation's own columns: a set of their own, and a keeper of their own whose
// best is offered after; their patterns join the set then. The set the dives start from decides
// where they land: the set of every pattern met (the greedy plans', the roundings', the plans of
// the dives before) steers them back to the plans already found, a bar above the bound.
void dive_from_own_columns(SolveContext& c, const Relaxation& r);

// The search at the bound (bound_search.cpp)

// Starts the search at the bound aside (c.aside then points to it) where the list of low reduced
// cost is complete and the best plan is not good enough yet.
void start_search_aside(SolveContext& c, const Relaxation& r, Units bound, BoundSearchAside& aside);

// What the search aside found, once it has ended (with `wait`, ended now): its plan to the
// keeper of `c`, and whether it looked everywhere.
void collect_aside(SolveContext& c, bool wait = false);

// Whether the best plan is good enough (within the gap of the bound), after taking what the
// search aside has found (its plan, and its proof to the bound keeper): what each phase asks
// before it runs.
bool good_enough_now(SolveContext& c);

// The search at the bound in the solve's own thread, over the list; where the list held every
// pattern a plan at the bound can cut and none was found, it tells the bound keeper that no plan
// is at the bound. A complete list is searched until `complete_deadline` (it finds plans at the
// bound in well under a second where the dives end a bar above), and then CBC looks over it. With
// `needed` complete, an incomplete list is left at its patterns taken whole.
void search_at_bound(SolveContext& c, const Relaxation& r, Clock::time_point deadline,
                     Clock::time_point complete_deadline, ListNeeded needed = ListNeeded::any);

// The integer steps (integer_steps.cpp)

// The integer problem over every pattern of the set: the order's demand and the stock's limits,
// with the best plan as the start and no objective yet.
IntegerProblem problem_over(const CuttingModel& m, const PatternSet& patterns,
                            const Solution& start, const std::atomic<bool>* stop);

// The solution an integer answer stands for, or none when it does not fit the problem.
std::optional<Solution> solution_of(const IntegerProblem& problem, const IntegerSolution& found);

// A plan at the bound over the patterns met: the objective of the best-plan search, but only a
// plan that meets the bound is of use, so tight a cutoff that CBC prunes most of its search.
StepOutcome patterns_at_bound(SolveContext& c, Units bound, Clock::time_point deadline,
                              const PatternSet* only = nullptr);

// Bars taken out of the best plan one at a time by local search (bar_removal_search.h), down
// to the bound: one stock length.
void remove_bars(SolveContext& c, Clock::time_point deadline);

// The integer steps in order, within the budget's integer share, while the best plan is not good
// enough (`always`: the better-plan step even then); the bound rises where one proves it.
void integer_steps(SolveContext& c, const Relaxation& r, bool always);

// The tie-breaks (tie_breaks.cpp)

// Plans of equal cost differ in bars: with a bounded part of the time left, the integer step
// looks for the fewest bars at no more than the best plan's cost, over the patterns known and
// those that the relaxation priced for few bars (each bar's cost raised by less than one cost
// unit in sum) adds.
void fewer_bars(SolveContext& c);

// Plans of equal cost and bars differ in distinct patterns, each a setting of the shears: with
// time left, and where the patterns met are few enough, CBC looks for the fewest patterns at no
// more cost and bars than the best plan (a pattern counts once it is cut at all).
void fewest_patterns(SolveContext& c);

}  // namespace rebarcut
