// The tie-breaks among plans of the best cost: fewer bars (CBC among the patterns of a
// relaxation that prefers them), then fewer distinct patterns, each a setting of the shears.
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

void fewer_bars(SolveContext& c) {
    const Score first = c.best.score();
    if (first.uncovered != 0 || first.bars <= fewest_bars(c.m)) return;
    const Clock::time_point end =
        std::min(c.budget.end, Clock::now() + c.budget.share(Budget::fewer_bars_most));
    // Its relaxation cannot stop within a round, and its first round solves a program of every
    // demand at once: with less time than a few rounds of the main relaxation took, it would
    // run past the end (10,000 lengths at 1 s: half a second over).
    const double left = std::chrono::duration<double>(end - Clock::now()).count();
    if (left < Budget::least_seconds ||
        left < Budget::first_program_rounds * seconds_a_round(c.report))
        return;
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
    limits.deadline = Budget::part_of_left(end, Budget::fewer_bars_relaxation_share);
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

    // CBC among the patterns priced from the best plan's, not the arc-flow model of every
    // pattern: its presolve alone takes most of a job's time, for plans of no fewer bars.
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
    problem.limits.deadline = end;
    const IntegerSolution found = c.solver.solve(problem);
    c.publish.check_stop();
    note_left_out(c, found.failure);
    if (const std::optional<Solution> s = solution_of(problem, found))
        c.best.update_solution(*s, PlanSource::fewer_bars);
}

namespace {

// The program of the fewest distinct patterns among the patterns met: x (bars of each pattern)
// and used (whether it is cut at all, x <= most * used), at no more cost and bars than `first`,
// started from the best plan; its objective counts the patterns used.
MipProblem fewest_patterns_program(const SolveContext& c, const Score& first) {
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
    return mip;
}

}  // namespace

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
    if (std::chrono::duration<double>(end - Clock::now()).count() < Budget::least_seconds) return;

    MipProblem mip = fewest_patterns_program(c, first);
    const std::size_t n = c.patterns.size();
    mip.cutoff = static_cast<double>(first.distinct) - 0.5;
    mip.preprocess = false;
    mip.limits.deadline = end;
    mip.limits.stop = c.stop;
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

}  // namespace rebarcut
