// From an order and a stock to a plan: the relaxation by column generation; plans that never
// depend on the integer step (the relaxation rounded down and repaired greedily, rounded up, the
// greedy alone, and a few dives that fix bars and solve the relaxation of the rest again); then
// the integer step (CBC) over the generated patterns, first asked for a plan at the bound, then
// for any better one, and only taken when it checks out; last, with a bounded part of the time
// left, CBC once more for the fewest bars at no more than the best plan's cost. The bound is the
// relaxation's, or the pieces' total width at the cheapest rate per length when that is higher
// (it holds even when the generation was cut short).
//
// Time: past 60% of it the greedy fill stops pricing bars by the knapsack, and CBC is told to
// stop a little before the end, since it takes a while to wind down.
//
// Plans are compared exactly, as they will be cut (surplus pieces out), in this order: fewer
// uncovered piece length (only with limited stock), lower cost, fewer bars, fewer distinct
// patterns. The integer step's objective is the cost plus delta per bar, with delta * bars <
// step / 2 for every plan at most as costly as the start (bars <= start cost / cheapest bar + 1),
// so it orders plans by cost first and bars next. Uncovered pieces cost a penalty above the
// dearest bar, so covering a piece that one more bar can hold is always preferred; that makes a
// partial plan cover much, not provably the most.
#include "plan/plan_solver.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <numeric>

#include "plan/bounded_knapsack.h"
#include "plan/column_generation.h"
#include "order/plan_error.h"
#include "order/wide_int.h"

namespace rebarcut {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t dives = 8;  // enough to vary the start, few enough to leave CBC time

// A solution of the model: bars per pattern and pieces left uncovered per demand.
struct Solution {
    std::vector<Pattern> patterns;
    std::vector<std::int64_t> times;
};

struct Score {
    Wide uncovered = 0;  // uncovered piece length
    Wide cost = 0;
    std::int64_t bars = 0;
    std::size_t distinct = 0;
    auto operator<=>(const Score&) const = default;
};

std::vector<std::int64_t> covered_of(const CuttingModel& m, const Solution& s) {
    std::vector<std::int64_t> covered(m.demand.size(), 0);
    for (std::size_t k = 0; k < s.patterns.size(); ++k)
        for (std::size_t i = 0; i < covered.size(); ++i)
            covered[i] += s.patterns[k].counts[i] * s.times[k];
    return covered;
}

Score score_of(const CuttingModel& m, const Solution& s) {
    Score score;
    const std::vector<std::int64_t> covered = covered_of(m, s);
    for (std::size_t i = 0; i < covered.size(); ++i)
        if (covered[i] < m.demand[i])
            score.uncovered += static_cast<Wide>(m.demand[i] - covered[i]) * m.length[i];
    for (std::size_t k = 0; k < s.patterns.size(); ++k) {
        if (s.times[k] == 0) continue;
        score.cost += static_cast<Wide>(m.cost[s.patterns[k].stock]) * s.times[k];
        score.bars += s.times[k];
        ++score.distinct;
    }
    return score;
}

// Whether a solution keeps to the model: patterns fit, counts and times are not negative, no
// stock is used beyond what is available.
bool keeps_to(const CuttingModel& m, const Solution& s) {
    std::vector<std::int64_t> used(m.capacity.size(), 0);
    for (std::size_t k = 0; k < s.patterns.size(); ++k) {
        if (s.times[k] < 0 || !fits(m, s.patterns[k])) return false;
        for (std::int64_t c : s.patterns[k].counts)
            if (c < 0) return false;
        used[s.patterns[k].stock] += s.times[k];
    }
    for (std::size_t j = 0; j < used.size(); ++j)
        if (m.available[j] >= 0 && used[j] > m.available[j]) return false;
    return true;
}

// Adds bars to s until every demand is covered or no stock left can hold a missing piece. Each
// step takes the longest missing piece (as first-fit decreasing does, so that long pieces are
// not left to bars of their own at the end) and fills the rest of the bar with the most missing
// length (a bounded knapsack), on the stock that holds the most length per cost; the pattern is
// cut as many times as the missing pieces allow.
void fill_greedily(const CuttingModel& m, Solution& s,
                   Clock::time_point deadline = Clock::time_point::max()) {
    std::vector<std::int64_t> missing = m.demand;
    const std::vector<std::int64_t> covered = covered_of(m, s);
    for (std::size_t i = 0; i < missing.size(); ++i)
        missing[i] = std::max<std::int64_t>(0, missing[i] - covered[i]);
    std::vector<std::int64_t> left = m.available;
    for (std::size_t k = 0; k < s.patterns.size(); ++k)
        if (left[s.patterns[k].stock] >= 0) left[s.patterns[k].stock] -= s.times[k];
    std::vector<KnapsackItem> items(m.demand.size());
    std::vector<bool> cannot(m.demand.size(), false);  // no stock left holds this piece
    std::vector<Units> room(m.capacity.size());
    for (;;) {
        // Demands are longest first.
        std::size_t first = 0;
        while (first < missing.size() && (missing[first] == 0 || cannot[first])) ++first;
        if (first == missing.size()) return;  // what is missing stays uncovered
        for (std::size_t i = 0; i < items.size(); ++i)
            items[i] = {m.width[i], missing[i] - (i == first ? 1 : 0),
                        static_cast<double>(m.length[i])};
        for (std::size_t j = 0; j < room.size(); ++j)
            room[j] = left[j] != 0 && m.width[first] <= m.capacity[j]
                          ? m.capacity[j] - m.width[first]
                          : 0;
        // Past the deadline the bar holds the longest missing piece alone, as often as it fits:
        // worse, but it covers the order in a moment, so that a plan is always there in time.
        if (Clock::now() >= deadline)
            for (std::size_t i = 0; i < items.size(); ++i)
                if (i != first) items[i].bound = 0;
        const std::vector<KnapsackFill> fills = solve_bounded_knapsack(items, room);
        std::size_t chosen = m.capacity.size();
        double best = 0.0, best_value = 0.0;
        for (std::size_t j = 0; j < fills.size(); ++j) {
            if (left[j] == 0 || m.width[first] > m.capacity[j]) continue;
            const double value = fills[j].value + static_cast<double>(m.length[first]);
            const double rate = value / static_cast<double>(m.cost[j]);
            if (chosen == m.capacity.size() || rate > best ||
                (rate == best && value > best_value)) {
                chosen = j;
                best = rate;
                best_value = value;
            }
        }
        if (chosen == m.capacity.size()) {
            cannot[first] = true;
            continue;
        }
        Pattern p{chosen, fills[chosen].counts};
        p.counts[first] += 1;
        std::int64_t times = std::numeric_limits<std::int64_t>::max();
        for (std::size_t i = 0; i < missing.size(); ++i)
            if (p.counts[i] > 0) times = std::min(times, missing[i] / p.counts[i]);
        if (left[chosen] >= 0) times = std::min(times, left[chosen]);
        times = std::max<std::int64_t>(times, 1);
        for (std::size_t i = 0; i < missing.size(); ++i)
            missing[i] = std::max<std::int64_t>(0, missing[i] - p.counts[i] * times);
        if (left[chosen] >= 0) left[chosen] -= times;
        s.patterns.push_back(std::move(p));
        s.times.push_back(times);
    }
}

// The same patterns cut more than once in a solution become one.
Solution merged(const Solution& s) {
    std::map<std::pair<std::size_t, std::vector<std::int64_t>>, std::size_t> index;
    Solution out;
    for (std::size_t k = 0; k < s.patterns.size(); ++k) {
        if (s.times[k] == 0) continue;
        bool empty = true;
        for (std::int64_t c : s.patterns[k].counts) empty = empty && c == 0;
        if (empty) continue;
        const auto key = std::make_pair(s.patterns[k].stock, s.patterns[k].counts);
        const auto [at, added] = index.emplace(key, out.patterns.size());
        if (added) {
            out.patterns.push_back(s.patterns[k]);
            out.times.push_back(s.times[k]);
        } else {
            out.times[at->second] += s.times[k];
        }
    }
    return out;
}

// The relaxation's values rounded by round (down or up), within what is available, then filled
// greedily.
template <class Round>
Solution rounded_and_filled(const CuttingModel& m, const Relaxation& r, Clock::time_point deadline,
                            Round round) {
    Solution s;
    std::vector<std::int64_t> used(m.capacity.size(), 0);
    for (std::size_t k = 0; k < r.patterns.size(); ++k) {
        std::int64_t t = round(r.times[k]);
        const std::size_t j = r.patterns[k].stock;
        if (m.available[j] >= 0) t = std::min(t, m.available[j] - used[j]);
        if (t <= 0) continue;
        used[j] += t;
        s.patterns.push_back(r.patterns[k]);
        s.times.push_back(t);
    }
    fill_greedily(m, s, deadline);
    return merged(s);
}

Solution rounded_and_repaired(const CuttingModel& m, const Relaxation& r,
                              Clock::time_point deadline) {
    return rounded_and_filled(
        m, r, deadline, [](double x) { return static_cast<std::int64_t>(std::floor(x + 1e-9)); });
}

Solution rounded_up(const CuttingModel& m, const Relaxation& r, Clock::time_point deadline) {
    return rounded_and_filled(
        m, r, deadline, [](double x) { return static_cast<std::int64_t>(std::ceil(x - 1e-9)); });
}

[[noreturn]] void stopped() {
    PlanErrorInfo e;
    e.kind = PlanErrorKind::stopped;
    throw PlanError(e);
}

// Rounds the relaxation by diving: the bars that the relaxation cuts whole are fixed, or, when
// it cuts none whole, one bar of its largest pattern; then the relaxation of what is left is
// solved again, from the patterns known so far, until the order is covered or the time is up;
// the greedy fill covers what is left then.
Solution dived(const CuttingModel& m, const Relaxation& first, const std::vector<double>& penalty,
               const RelaxationLimits& limits, std::size_t skip) {
    Solution fixed;
    CuttingModel rest = m;
    Relaxation r = first;
    const auto fix = [&](Pattern p, std::int64_t t) {
        bool empty = true;
        for (std::size_t i = 0; i < p.counts.size(); ++i) {
            p.counts[i] = std::min(p.counts[i], rest.demand[i]);
            if (p.counts[i] > 0) {
                empty = false;
                t = std::min(t, rest.demand[i] / p.counts[i]);
            }
        }
        if (rest.available[p.stock] >= 0) t = std::min(t, rest.available[p.stock]);
        if (empty || t <= 0) return false;
        for (std::size_t i = 0; i < p.counts.size(); ++i) rest.demand[i] -= p.counts[i] * t;
        if (rest.available[p.stock] >= 0) rest.available[p.stock] -= t;
        fixed.patterns.push_back(std::move(p));
        fixed.times.push_back(t);
        return true;
    };
    for (;;) {
        bool any = false;
        for (std::size_t k = 0; k < r.patterns.size(); ++k) {
            const double whole = std::floor(r.times[k] + 1e-9);
            if (whole >= 1.0) any = fix(r.patterns[k], static_cast<std::int64_t>(whole)) || any;
        }
        if (!any) {
            std::vector<std::size_t> order(r.patterns.size());
            std::iota(order.begin(), order.end(), 0);
            std::sort(order.begin(), order.end(),
                      [&](std::size_t a, std::size_t b) { return r.times[a] > r.times[b]; });
            for (std::size_t k : order) {
                if (r.times[k] <= 1e-9) break;
                // The first time, another dive may pass over the largest patterns.
                if (skip > 0 && r.times[k] < 1.0) {
                    --skip;
                    continue;
                }
                if ((any = fix(r.patterns[k], 1))) break;
            }
            skip = 0;
        }
        bool done = true;
        for (std::int64_t d : rest.demand) done = done && d == 0;
        if (!any || done || Clock::now() >= limits.deadline) break;
        if (limits.stop && limits.stop->load(std::memory_order_relaxed)) stopped();
        r = solve_relaxation(rest, penalty, limits, r.patterns);
    }
    fill_greedily(m, fixed, limits.deadline);
    return merged(fixed);
}

std::vector<double> penalties(const CuttingModel& m) {
    if (!has_limited_stock(m)) return {};
    const double dearest = static_cast<double>(*std::max_element(m.cost.begin(), m.cost.end()));
    const double longest = static_cast<double>(*std::max_element(m.length.begin(), m.length.end()));
    std::vector<double> p;
    for (Units l : m.length)
        p.push_back((dearest + 1.0) * (1.0 + static_cast<double>(l) / longest));
    return p;
}

// Takes surplus pieces out of the patterns (the last patterns first), splitting a pattern whose
// bars lose different numbers, so that exactly min(demand, covered) pieces are cut.
Solution without_surplus(const CuttingModel& m, Solution s) {
    std::vector<std::int64_t> surplus = covered_of(m, s);
    for (std::size_t i = 0; i < surplus.size(); ++i)
        surplus[i] = std::max<std::int64_t>(0, surplus[i] - m.demand[i]);
    for (std::size_t i = 0; i < surplus.size(); ++i) {
        for (std::size_t k = s.patterns.size(); k-- > 0 && surplus[i] > 0;) {
            const std::int64_t a = s.patterns[k].counts[i], t = s.times[k];
            if (a == 0 || t == 0) continue;
            const std::int64_t take = std::min(surplus[i], a * t);
            surplus[i] -= take;
            const std::int64_t q = take / t, rest = take % t;
            if (rest > 0) {
                Pattern fewer = s.patterns[k];
                fewer.counts[i] = a - q - 1;
                s.patterns.push_back(std::move(fewer));
                s.times.push_back(rest);
            }
            s.patterns[k].counts[i] = a - q;
            s.times[k] = t - rest;
        }
    }
    return merged(s);
}

struct Publisher {
    PlanProgress* progress;
    void phase(PlanPhase p) const {
        if (progress) progress->phase.store(p);
    }
    void check_stop() const {
        if (progress && progress->stop_requested.load(std::memory_order_relaxed)) stopped();
    }
};

// No plan costs less than its pieces' widths at the lowest cost per length of any stock: a
// bound that holds whether the relaxation ended or not. Every piece must fit some stock, so that
// an uncovered piece's penalty (above the dearest bar) exceeds what it adds here; otherwise 0.
double length_bound(const CuttingModel& m) {
    Wide total = 0;
    for (std::size_t i = 0; i < m.demand.size(); ++i) {
        if (m.demand[i] == 0) continue;
        if (m.width[i] > *std::max_element(m.capacity.begin(), m.capacity.end())) return 0.0;
        total += static_cast<Wide>(m.width[i]) * m.demand[i];
    }
    // ceil(min_j total * cost_j / capacity_j), exactly.
    Wide least = -1;
    for (std::size_t j = 0; j < m.capacity.size(); ++j) {
        if (m.capacity[j] <= 0) continue;
        const Wide product = total * static_cast<Wide>(m.cost[j]);
        const Wide cap = m.capacity[j];
        const Wide bound = (product + cap - 1) / cap;
        if (least < 0 || bound < least) least = bound;
    }
    if (least < 0) return 0.0;
    double out = static_cast<double>(least);
    if (static_cast<Wide>(out) > least) out = std::nextafter(out, 0.0);  // never rounded up
    return out;
}

/// The integer problem over these patterns: the order's demand and the stock's limits, with no
/// objective yet.
IntegerProblem problem_over(const CuttingModel& m, const std::vector<Pattern>& columns) {
    IntegerProblem problem;
    problem.demand = m.demand;
    problem.available = m.available;
    for (const Pattern& p : columns) {
        problem.stock.push_back(p.stock);
        problem.counts.push_back(p.counts);
    }
    return problem;
}

// No plan that covers the order has fewer bars: its pieces' widths fill the longest bars.
std::int64_t fewest_bars(const CuttingModel& m) {
    Wide total = 0;
    for (std::size_t i = 0; i < m.demand.size(); ++i)
        total += static_cast<Wide>(m.width[i]) * m.demand[i];
    const Wide longest = *std::max_element(m.capacity.begin(), m.capacity.end());
    return longest > 0 ? static_cast<std::int64_t>((total + longest - 1) / longest) : 0;
}

// Plans of equal cost differ in bars: with the time left, the integer step looks for the fewest
// bars at no more than the best plan's cost, over the patterns known and those that the
// relaxation priced for few bars (each bar's cost raised by less than one cost unit in sum)
// adds. Only a plan that checks out and is no worse is taken.
void fewer_bars(const CuttingModel& m, const Relaxation& r, const SolveOptions& options,
                Clock::time_point end, SolveReport& report, Solution& best) {
    const Score first = score_of(m, best);
    if (first.uncovered != 0 || first.bars <= fewest_bars(m)) return;
    const auto seconds_to = [](Clock::time_point t) {
        return std::chrono::duration<double>(t - Clock::now()).count();
    };
    if (seconds_to(end) < 0.05) return;
    const Publisher publish{options.progress};
    publish.phase(PlanPhase::integer);

    // Costs times (bars + 1) plus one per bar: the relaxation then prefers fewer bars among
    // equally costly patterns.
    CuttingModel weighted = m;
    for (Units& c : weighted.cost) c = c * static_cast<Units>(first.bars + 1) + 1;
    RelaxationLimits limits;
    limits.deadline = Clock::now() + (end - Clock::now()) / 4;
    limits.stop = options.progress ? &options.progress->stop_requested : nullptr;
    std::vector<Pattern> seed = best.patterns;
    seed.insert(seed.end(), r.patterns.begin(), r.patterns.end());
    const Relaxation priced = solve_relaxation(weighted, penalties(weighted), limits, seed);
    publish.check_stop();
    // Its roundings first: cheap, and often already the fewest bars.
    Score start = first;
    for (Solution s : {rounded_and_repaired(m, priced, end), rounded_up(m, priced, end)}) {
        s = without_surplus(m, s);
        const Score score = score_of(m, s);
        if (score < start && keeps_to(m, s)) {
            best = std::move(s);
            start = score;
        }
    }
    if (start.bars <= fewest_bars(m)) return;

    std::vector<Pattern> columns;
    {
        std::map<std::pair<std::size_t, std::vector<std::int64_t>>, bool> seen;
        const std::vector<Pattern>* const all[] = {&best.patterns, &priced.patterns, &r.patterns};
        for (const std::vector<Pattern>* from : all)
            for (const Pattern& p : *from)
                if (seen.emplace(std::make_pair(p.stock, p.counts), true).second)
                    columns.push_back(p);
    }
    IntegerProblem problem = problem_over(m, columns);
    for (const Pattern& p : columns) {
        problem.objective.push_back(1.0);
        problem.budget_use.push_back(static_cast<double>(m.cost[p.stock]));
    }
    problem.budget = static_cast<double>(start.cost) + 0.5;
    problem.start_times.assign(columns.size(), 0);
    for (std::size_t k = 0; k < best.patterns.size(); ++k)
        problem.start_times[k] = best.times[k];  // best's patterns come first
    problem.good_enough = static_cast<double>(fewest_bars(m)) + 0.5;
    problem.cutoff = static_cast<double>(start.bars) - 0.5;
    problem.seconds = seconds_to(end);
    problem.stop = limits.stop;
    if (problem.seconds <= 0.0) return;

    CbcIntegerSolver cbc;
    IntegerSolver& solver = options.integer ? *options.integer : cbc;
    report.integer_ran = true;
    const IntegerSolution found = solver.solve(problem);
    publish.check_stop();
    if (!found.found || found.times.size() != columns.size()) return;
    Solution s{columns, found.times};
    if (!keeps_to(m, s)) return;
    s = without_surplus(m, merged(s));
    if (score_of(m, s) < start) {
        best = std::move(s);
        report.from_integer_step = true;
    }
}

// One solve of the model: the best solution found and the relaxation's bound.
struct ModelResult {
    Solution solution;
    double bound = 0.0;
};

ModelResult solve_model(const CuttingModel& m, const SolveOptions& options, Clock::time_point start,
                        SolveReport& report, Units step) {
    const Publisher publish{options.progress};
    const auto budget = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(std::max(0.0, options.seconds)));
    RelaxationLimits limits;
    limits.deadline = start + budget * 4 / 10;
    limits.stop = options.progress ? &options.progress->stop_requested : nullptr;
    const std::vector<double> penalty = penalties(m);

    publish.phase(PlanPhase::relaxing);
    const Relaxation r = solve_relaxation(m, penalty, limits);
    report.relaxation_seconds = std::chrono::duration<double>(Clock::now() - start).count();
    report.rounds += r.rounds;
    report.patterns = r.patterns.size();
    report.relaxation_optimal = r.optimal;
    const double lower = std::max(r.bound, length_bound(m));
    if (options.progress) {
        options.progress->patterns.store(static_cast<std::int64_t>(r.patterns.size()));
        // The bound the plan will state: every plan costs a multiple of the step.
        options.progress->lower_bound.store(static_cast<double>(integer_bound(lower, step)));
    }
    publish.check_stop();

    // Plans that never depend on the integer step: the relaxation rounded down and repaired, the
    // relaxation rounded up (few distinct patterns), the greedy plan alone and a dive. Each is
    // compared as it will be cut, with its surplus pieces taken out.
    // Past this the plans without the integer step fill what is left fast and plainly.
    const Clock::time_point plain_deadline = start + budget * 6 / 10;
    Solution best = without_surplus(m, rounded_and_repaired(m, r, plain_deadline));
    const std::vector<Pattern> repaired_patterns = best.patterns;
    const auto consider = [&](Solution s) {
        s = without_surplus(m, s);
        if (score_of(m, s) < score_of(m, best)) best = std::move(s);
    };
    consider(rounded_up(m, r, plain_deadline));
    {
        Solution greedy;
        fill_greedily(m, greedy, plain_deadline);
        consider(merged(greedy));
    }
    const auto meets_bound = [&] {
        const Score score = score_of(m, best);
        return score.uncovered == 0 && score.cost <= integer_bound(lower, step);
    };
    // Dives that differ in the first pattern they fix, while the time allows.
    for (std::size_t skip = 0; skip < dives && !meets_bound(); ++skip) {
        RelaxationLimits dive_limits = limits;
        dive_limits.deadline = plain_deadline;
        if (Clock::now() >= dive_limits.deadline) break;
        consider(dived(m, r, penalty, dive_limits, skip));
    }
    Score best_score = score_of(m, best);
    if (options.progress) options.progress->best_cost.store(static_cast<double>(best_score.cost));

    const Units bound = integer_bound(lower, step);
    // CBC stops a while after it is told to (its cleanup, cut passes between events), so it is
    // told to stop a little before the end.
    const Clock::time_point integer_end =
        start + budget -
        std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(std::min(0.4, std::max(0.0, options.seconds) / 10.0)));
    const double left = std::chrono::duration<double>(integer_end - Clock::now()).count();
    const bool optimal = best_score.uncovered == 0 && best_score.cost <= bound;
    report.integer_finished = optimal;
    if ((!optimal || options.integer_always) && left > 0.0) {
        publish.phase(PlanPhase::integer);
        // The patterns the integer step chooses from: the generated ones, the repaired rounding's
        // and the best plan's (which of them CBC is given changes its luck, not its soundness).
        std::vector<Pattern> columns = r.patterns;
        columns.insert(columns.end(), repaired_patterns.begin(), repaired_patterns.end());
        columns.insert(columns.end(), best.patterns.begin(), best.patterns.end());
        {
            std::map<std::pair<std::size_t, std::vector<std::int64_t>>, bool> seen;
            std::vector<Pattern> unique;
            for (Pattern& p : columns)
                if (seen.emplace(std::make_pair(p.stock, p.counts), true).second)
                    unique.push_back(std::move(p));
            columns = std::move(unique);
        }
        const Units cheapest = *std::min_element(m.cost.begin(), m.cost.end());
        const double bars_at_most =
            static_cast<double>(best_score.cost / std::max<Units>(cheapest, 1)) + 1.0;
        const double delta = static_cast<double>(step) / (2.0 * (bars_at_most + 1.0));

        IntegerProblem problem = problem_over(m, columns);
        for (const Pattern& p : columns)
            problem.objective.push_back(static_cast<double>(m.cost[p.stock]) + delta);
        problem.penalty = penalty;
        problem.start_times.assign(columns.size(), 0);
        for (std::size_t k = 0; k < best.patterns.size(); ++k) {
            const std::size_t at =
                std::find(columns.begin(), columns.end(), best.patterns[k]) - columns.begin();
            problem.start_times[at] += best.times[k];
        }
        const std::vector<std::int64_t> covered = covered_of(m, best);
        double start_objective = 0.0;
        for (std::size_t k = 0; k < columns.size(); ++k)
            start_objective += problem.objective[k] * static_cast<double>(problem.start_times[k]);
        problem.start_short.assign(m.demand.size(), 0);
        for (std::size_t i = 0; i < penalty.size(); ++i) {
            problem.start_short[i] = std::max<std::int64_t>(0, m.demand[i] - covered[i]);
            start_objective += penalty[i] * static_cast<double>(problem.start_short[i]);
        }
        problem.good_enough = static_cast<double>(bound) + static_cast<double>(step) / 2.0;
        problem.stop = limits.stop;

        CbcIntegerSolver cbc;
        IntegerSolver& solver = options.integer ? *options.integer : cbc;
        report.integer_ran = true;
        const Clock::time_point integer_start = Clock::now();
        const auto take = [&](const IntegerSolution& found) {
            if (!found.found || found.times.size() != columns.size()) return;
            Solution s{columns, found.times};
            if (!keeps_to(m, s)) return;
            s = without_surplus(m, merged(s));
            const Score score = score_of(m, s);
            if (score < best_score) {
                best = std::move(s);
                best_score = score;
                report.from_integer_step = true;
            }
        };
        // First only a plan that meets the bound is sought: so tight a cutoff prunes most of the
        // search, and such a plan is often there. Then any plan better than the start.
        problem.cutoff = problem.good_enough;
        problem.seconds = left / 2.0;
        const IntegerSolution at_bound = solver.solve(problem);
        publish.check_stop();
        take(at_bound);
        report.integer_finished = at_bound.found;
        const bool next_is_worth = best_score.cost > bound + step;
        if (!at_bound.found && (next_is_worth || !at_bound.proven)) {
            problem.cutoff = start_objective - delta / 2.0;
            problem.seconds = std::chrono::duration<double>(integer_end - Clock::now()).count();
            if (problem.seconds > 0.0) {
                const IntegerSolution better = solver.solve(problem);
                publish.check_stop();
                take(better);
                report.integer_finished = better.proven;
            }
        } else if (!at_bound.found) {
            report.integer_finished = true;  // no plan meets the bound; the start is next best
        }
        report.integer_seconds =
            std::chrono::duration<double>(Clock::now() - integer_start).count();
    }
    // A bounded part of the budget, so that a plan proven cheapest does not wait for the limit.
    const Clock::time_point bars_end = std::min(
        integer_end, Clock::now() + std::max(budget / 5, std::min<Clock::duration>(
                                                             budget, std::chrono::seconds(1))));
    fewer_bars(m, r, options, bars_end, report, best);
    return ModelResult{std::move(best), lower};
}

// Splits each pattern's pieces of a length among the order rows of that length, in row order,
// so that each row gets exactly its covered quantity.
std::vector<PlanPattern> by_order_rows(const PlanInput& input, const CuttingModel& m,
                                       const std::vector<std::size_t>& demand_of_row,
                                       const Solution& s, std::vector<std::int64_t>& row_left) {
    struct Group {
        std::size_t stock;
        std::int64_t times;
        std::vector<std::int64_t> demand_counts;
        std::vector<std::int64_t> row_counts;
    };
    std::vector<Group> groups;
    for (std::size_t k = 0; k < s.patterns.size(); ++k)
        groups.push_back({s.patterns[k].stock, s.times[k], s.patterns[k].counts,
                          std::vector<std::int64_t>(input.order.size(), 0)});
    for (std::size_t i = 0; i < m.demand.size(); ++i) {
        std::vector<std::size_t> rows;
        for (std::size_t r = 0; r < input.order.size(); ++r)
            if (demand_of_row[r] == i) rows.push_back(r);
        std::size_t at = 0;  // the first row with pieces left to assign
        std::vector<Group> next;
        for (Group& g : groups) {
            const std::int64_t a = g.demand_counts[i];
            if (a == 0) {
                next.push_back(std::move(g));
                continue;
            }
            std::int64_t t = g.times;
            while (t > 0) {
                while (row_left[rows[at]] == 0) ++at;
                if (row_left[rows[at]] >= a) {
                    // Whole bars for this row.
                    const std::int64_t bars = std::min(t, row_left[rows[at]] / a);
                    Group part = g;
                    part.times = bars;
                    part.row_counts[rows[at]] = a;
                    row_left[rows[at]] -= a * bars;
                    next.push_back(std::move(part));
                    t -= bars;
                } else {
                    // One bar shared by this row and the next ones.
                    Group part = g;
                    part.times = 1;
                    std::int64_t pieces = a;
                    for (std::size_t r = at; pieces > 0; ++r) {
                        const std::int64_t n = std::min(pieces, row_left[rows[r]]);
                        part.row_counts[rows[r]] += n;
                        row_left[rows[r]] -= n;
                        pieces -= n;
                    }
                    next.push_back(std::move(part));
                    t -= 1;
                }
            }
        }
        groups = std::move(next);
    }
    std::map<std::pair<std::size_t, std::vector<std::int64_t>>, std::size_t> index;
    std::vector<PlanPattern> out;
    for (const Group& g : groups) {
        const auto [at, added] = index.emplace(std::make_pair(g.stock, g.row_counts), out.size());
        if (!added) {
            out[at->second].times += g.times;
            continue;
        }
        PlanPattern p;
        p.stock = g.stock;
        p.times = g.times;
        p.pieces = pieces_of_counts(g.row_counts);
        Units used = 0;
        for (std::size_t i = 0; i < g.demand_counts.size(); ++i)
            used += g.demand_counts[i] * m.width[i];
        p.remnant = m.capacity[g.stock] - used;
        out.push_back(std::move(p));
    }
    std::stable_sort(out.begin(), out.end(), [](const PlanPattern& a, const PlanPattern& b) {
        if (a.stock != b.stock) return a.stock < b.stock;
        return a.times > b.times;
    });
    return out;
}

}  // namespace

Plan solve_plan(const PlanInput& input, const SolveOptions& options, SolveReport* report_out) {
    const Clock::time_point start = Clock::now();
    SolveReport report;

    // Each distinct length is one demand, longest first.
    std::vector<Units> lengths;
    for (const OrderRow& o : input.order) lengths.push_back(o.length);
    std::sort(lengths.begin(), lengths.end(), std::greater<>());
    lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());
    CuttingModel m;
    m.length = lengths;
    m.demand.assign(lengths.size(), 0);
    std::vector<std::size_t> demand_of_row;
    for (const OrderRow& o : input.order) {
        const std::size_t i =
            std::lower_bound(lengths.begin(), lengths.end(), o.length, std::greater<>()) -
            lengths.begin();
        demand_of_row.push_back(i);
        m.demand[i] += o.quantity;
    }
    for (Units l : lengths) m.width.push_back(l + input.kerf);
    for (const StockRow& s : input.stock) {
        m.capacity.push_back(s.length + input.kerf);
        m.available.push_back(s.available);
        m.cost.push_back(s.cost);
    }
    const Units step = cost_step(m);

    ModelResult result = solve_model(m, options, start, report, step);
    Solution solution = without_surplus(m, result.solution);
    const std::vector<std::int64_t> covered = covered_of(m, solution);
    bool short_of_stock = false;
    for (std::size_t i = 0; i < covered.size(); ++i) short_of_stock |= covered[i] < m.demand[i];
    double bound = result.bound;
    if (short_of_stock) {
        // The bound speaks of the part of the order that the plan covers.
        CuttingModel part = m;
        part.demand = covered;
        RelaxationLimits limits;
        limits.deadline =
            start + std::chrono::duration_cast<Clock::duration>(
                        std::chrono::duration<double>(std::max(0.0, options.seconds)));
        limits.stop = options.progress ? &options.progress->stop_requested : nullptr;
        bound = std::max(solve_relaxation(part, penalties(part), limits).bound, length_bound(part));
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
    for (const PlanPattern& p : plan.patterns) {
        plan.bars += p.times;
        plan.stock_used += p.times * input.stock[p.stock].length;
        plan.cost += p.times * input.stock[p.stock].cost;
    }
    for (std::size_t i = 0; i < covered.size(); ++i) plan.ordered += covered[i] * m.length[i];
    plan.waste = plan.stock_used - plan.ordered;
    plan.lower_bound = std::min(integer_bound(bound, step), plan.cost);
    plan.optimal = plan.cost == plan.lower_bound;
    plan.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (options.progress) options.progress->phase.store(PlanPhase::done);
    if (report_out) *report_out = report;
    return plan;
}

}  // namespace rebarcut
