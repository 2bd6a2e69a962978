// Plans with fewer patterns: patterns of the plan combined (pattern_combination.h), and two known
// methods over one pool of patterns (the plan's own, the
// solve's generated columns when handed over, and the columns a relaxation generates from the
// singles):
// - a sequential heuristic (after Haessler's): take the pattern that cuts the most of what is
//   left within a waste allowance, as many times as the order allows without surplus, and again
//   on what is left; the allowance grows only when no pattern keeps to it. Each allowance gives
//   one plan, the small ones few patterns at a little waste, the large ones fewer still.
// - a setup-cost integer program over the pool by CBC: times x_p and a setup y_p in {0, 1} per
//   pattern, x_p <= u_p y_p, the order covered, the stock kept, min cost + setup price * sum y
//   (or at most K setups), started from the best plan in hand that keeps to it; and, for plans of
//   many patterns, the fewest setups within steps of more steel (0.25 % to 5 %) over the plans
//   in hand and their patterns less a piece, started from the fewest-setup plan within the step.
// Every plan is checked (plan_checks) before it joins the trade-off.
#include "plan/setup_reduction.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <tuple>
#include <utility>

#include "order/exact_decimal.h"
#include "order/plan_error.h"
#include "order/plan_input.h"
#include "plan/column_generation.h"
#include "plan/cutting_model.h"
#include "plan/model_solution.h"
#include "plan/pattern_combination.h"
#include "plan/pattern_set.h"
#include "plan/plan_as_model.h"
#include "plan/sequential_plan.h"
#include "plan/setup_program.h"

namespace rebarcut {

namespace {

using Clock = std::chrono::steady_clock;

// The best pattern count at the same cost: a tie-break that costs nothing.
constexpr double tiny_setup = 1e-3;

Clock::time_point share_of(Clock::time_point end, double part) {
    const Clock::time_point now = Clock::now();
    if (now >= end) return now;
    return now + std::chrono::duration_cast<Clock::duration>((end - now) * part);
}

// Whether a pattern given from outside is one of the model's: its stock and demands there, its
// counts above 0 and its pieces within the bar.
bool fits_model(const CuttingModel& m, const Pattern& p) {
    if (p.stock >= m.stocks.size() || p.pieces.empty()) return false;
    for (const PieceCount& c : p.pieces)
        if (c.demand >= m.demands.size() || c.count <= 0) return false;
    return fits(m, p);
}

SetupPoint point_of(const Plan& plan, std::string method) {
    return {setups_of(plan), plan.cost, plan.stock_used, plan.bars, std::move(method)};
}

}  // namespace

Units setup_cost_units(std::string_view text, int decimals) {
    const std::optional<ExactDecimal> number = parse_exact_decimal(text);
    if (!number || number->negative || number->digits.empty()) return 0;
    const int needed = static_cast<int>(decimals_needed(*number));
    if (needed > max_decimals) return 0;
    const std::optional<Units> scaled = scaled_units(*number, std::max(needed, decimals));
    if (!scaled) return 0;
    Units unit = 1;
    for (int i = decimals; i < needed; ++i) unit *= 10;
    return (*scaled + unit - 1) / unit;
}

std::size_t setups_of(const Plan& plan) {
    std::set<std::pair<Units, std::vector<std::pair<Units, std::int64_t>>>> seen;
    for (const PlanPattern& p : plan.patterns) {
        if (p.times <= 0) continue;
        std::map<Units, std::int64_t> lengths;
        for (const PatternPiece& piece : p.pieces)
            lengths[plan.order[piece.order].length] += piece.count;
        seen.insert({plan.stock[p.stock].length, {lengths.begin(), lengths.end()}});
    }
    return seen.size();
}

bool plan_checks(const Plan& plan) {
    std::vector<std::int64_t> cut(plan.order.size(), 0), missing(plan.order.size(), 0);
    for (const Shortage& s : plan.shortage) {
        if (s.order >= plan.order.size()) return false;
        missing[s.order] += s.missing;
    }
    std::vector<std::int64_t> used_bars(plan.stock.size(), 0);
    std::int64_t bars = 0;
    Units stock_used = 0, cost = 0, cut_length = 0;
    for (const PlanPattern& p : plan.patterns) {
        if (p.stock >= plan.stock.size() || p.times <= 0) return false;
        Units used = 0;
        std::size_t pieces = 0;
        for (const PatternPiece& piece : p.pieces) {
            if (piece.order >= plan.order.size() || piece.count <= 0) return false;
            used += piece.count * plan.order[piece.order].length;
            pieces += static_cast<std::size_t>(piece.count);
            cut[piece.order] += piece.count * p.times;
            cut_length += p.times * piece.count * plan.order[piece.order].length;
        }
        const Units length = plan.stock[p.stock].length;
        // The cuts between pieces, and the remnant's when anything is left.
        const Units with_cuts = used + static_cast<Units>(pieces > 0 ? pieces - 1 : 0) * plan.kerf;
        if (with_cuts > length) return false;
        if (p.remnant != std::max<Units>(0, length - with_cuts - plan.kerf)) return false;
        used_bars[p.stock] += p.times;
        bars += p.times;
        stock_used += p.times * length;
        cost += p.times * plan.stock[p.stock].cost;
    }
    for (std::size_t j = 0; j < plan.stock.size(); ++j)
        if (plan.stock[j].available >= 0 && used_bars[j] > plan.stock[j].available) return false;
    for (std::size_t r = 0; r < plan.order.size(); ++r)
        if (cut[r] + missing[r] != plan.order[r].quantity) return false;
    return bars == plan.bars && stock_used == plan.stock_used && cost == plan.cost &&
           plan.waste == stock_used - cut_length;
}

namespace {

void throw_if_stopped(const std::atomic<bool>* stop) {
    if (stop && stop->load()) throw stopped_error();
}

// What a plan short of stock pays per piece in the relaxation: more than the dearest bar, the
// longer lengths more.
std::vector<double> shortage_penalty(const CuttingModel& model) {
    std::vector<double> penalty;
    if (has_limited_stock(model)) {
        Units dearest = 0;
        for (const StockLength& s : model.stocks) dearest = std::max(dearest, s.cost);
        for (const Demand& d : model.demands)
            penalty.push_back((static_cast<double>(dearest) + 1.0) *
                              (1.0 + static_cast<double>(d.length) /
                                         static_cast<double>(model.demands.front().length)));
    }
    return penalty;
}

// The pool of patterns the methods share: the plan's own, each length alone, the solver's
// columns that fit, and the columns a relaxation generates.
PatternSet pool_of(const CuttingModel& model, const Solution& original,
                   const std::vector<Pattern>& solver_columns, Clock::time_point deadline,
                   const std::atomic<bool>* stop) {
    PatternSet pool;
    for (const CutPattern& c : original.cuts) pool.add(c.pattern);
    // Each length alone, as often as the longest bar holds it: the heuristic can always finish.
    for (std::size_t i = 0; i < model.demands.size(); ++i)
        for (std::size_t j = 0; j < model.stocks.size(); ++j) {
            const std::int64_t n = std::min(model.stocks[j].capacity / model.demands[i].width,
                                            model.demands[i].pieces);
            if (n > 0) pool.add(Pattern{j, {{i, n}}});
        }
    for (const Pattern& p : solver_columns)
        if (fits_model(model, p)) pool.add(p);
    RelaxationLimits limits;
    limits.deadline = share_of(deadline, 0.2);
    limits.stop = stop;
    limits.settled_bound_ends = false;
    const std::vector<double> penalty = shortage_penalty(model);
    // From the singles alone, so that it generates columns of its own (from the plan's
    // patterns it would start at its optimum and add none).
    PatternSet generated;
    solve_relaxation(model, penalty, limits, generated);
    for (std::size_t k = 0; k < generated.size(); ++k) pool.add(generated[k]);
    return pool;
}

// A plan found, with the solution it came from and how it was found.
struct Candidate {
    Solution solution;
    Plan plan;
    std::string method;
};

// The plans found: a solution joins only if it covers the order exactly and its plan checks.
struct Candidates {
    const Plan& plan;
    const ModelOfPlan& m;
    std::vector<Candidate> found;

    void consider(Solution s, const std::string& method) {
        if (s.cuts.empty() || !keeps_to(m.model, s)) return;
        const std::vector<std::int64_t> covered = covered_of(m.model, s);
        for (std::size_t i = 0; i < covered.size(); ++i)
            if (covered[i] != m.model.demands[i].pieces) return;
        Plan p = plan_of_solution(plan, m, s);
        if (!plan_checks(p)) return;
        found.push_back({std::move(s), std::move(p), method});
    }
};

// Patterns combined, at no more bars while that can be done, else a bar more: each plan a
// point, until 5 % more steel.
void add_combined_plans(const Solution& original, Clock::time_point deadline,
                        const std::atomic<bool>* stop, Candidates& candidates) {
    const CuttingModel& model = candidates.m.model;
    const Clock::time_point until = share_of(deadline, 0.3);
    Solution current = original;
    const Units most = candidates.plan.cost + candidates.plan.cost / 20;
    while (Clock::now() < until) {
        throw_if_stopped(stop);
        Solution next = with_one_pattern_fewer(model, current, 0, until);
        if (next.cuts.empty()) next = with_one_pattern_fewer(model, current, 1, until);
        if (next.cuts.empty() || !keeps_to(model, next)) break;
        current = std::move(next);
        if (score_of(model, current).cost > most) break;
        candidates.consider(current, "combined");
    }
}

void add_sequential_plans(Clock::time_point deadline, const std::atomic<bool>* stop,
                          Candidates& candidates) {
    const Clock::time_point until = share_of(deadline, 0.3);
    for (double allowance : {0.001, 0.002, 0.005, 0.01, 0.02, 0.04}) {
        throw_if_stopped(stop);
        if (Clock::now() >= until) break;
        candidates.consider(sequential_plan(candidates.m.model, allowance, until), "sequential");
    }
}

// Each pattern less one piece, so that the exact cover has room to finish a length.
void add_less_one(std::vector<Pattern>& to, std::size_t most) {
    std::set<Pattern> have(to.begin(), to.end());
    const std::size_t originals = to.size();
    for (std::size_t k = 0; k < originals && to.size() < most; ++k)
        for (std::size_t i = 0; i < to[k].pieces.size(); ++i) {
            Pattern less = to[k];
            if (--less.pieces[i].count == 0)
                less.pieces.erase(less.pieces.begin() + static_cast<std::ptrdiff_t>(i));
            if (!less.pieces.empty() && have.insert(less).second) to.push_back(std::move(less));
        }
}

// The program's columns: the pool, largest patterns' first when it is too large for CBC.
std::vector<Pattern> program_columns(const PatternSet& pool, const std::vector<Candidate>& found) {
    std::vector<Pattern> columns;
    for (std::size_t k = 0; k < pool.size(); ++k) columns.push_back(pool[k]);
    if (columns.size() > 2500) columns.resize(2500);  // the plan's own and the singles come first
    for (const Candidate& c : found)
        for (const CutPattern& cut : c.solution.cuts)
            if (std::find(columns.begin(), columns.end(), cut.pattern) == columns.end())
                columns.push_back(cut.pattern);
    add_less_one(columns, 6000);
    return columns;
}

// The columns of the programs of fewest setups within more steel: the plans in hand and their
// patterns less a piece, a pool small enough for CBC to improve on its start in the time.
std::vector<Pattern> near_columns(const Solution& original, const std::vector<Candidate>& found) {
    std::vector<Pattern> near;
    std::set<Pattern> have;
    const auto add = [&](const Pattern& p) {
        if (have.insert(p).second) near.push_back(p);
    };
    for (const CutPattern& c : original.cuts) add(c.pattern);
    for (const Candidate& c : found)
        for (const CutPattern& cut : c.solution.cuts) add(cut.pattern);
    add_less_one(near, 1500);
    return near;
}

// The caps of setups the programs try: the shop's, and every count down from the plan's for a
// few patterns; none below the fewest possible or at the plan's own.
std::vector<std::size_t> caps_of(const SetupOptions& options, std::size_t original_setups,
                                 std::size_t fewest) {
    std::vector<std::size_t> caps;
    if (options.max_patterns > 0) caps.push_back(options.max_patterns);
    if (original_setups <= 12)
        for (std::size_t k = 1; k < original_setups; ++k) caps.push_back(k);
    std::sort(caps.begin(), caps.end(), std::greater<>());
    caps.erase(std::unique(caps.begin(), caps.end()), caps.end());
    std::erase_if(caps, [&](std::size_t k) { return k < fewest || k >= original_setups; });
    return caps;
}

// For many patterns, the steps of more steel within which the programs find the fewest.
std::vector<Units> cost_limits_of(const Plan& plan, std::size_t original_setups) {
    std::vector<Units> cost_limits;
    if (original_setups > 12)
        for (double more : {0.0025, 0.005, 0.01, 0.02, 0.05})
            cost_limits.push_back(plan.cost +
                                  static_cast<Units>(static_cast<double>(plan.cost) * more));
    return cost_limits;
}

// The cheapest plan in hand within a cap of setups (null when none is).
const Solution* best_within(const Plan& plan, const Solution& original,
                            const std::vector<Candidate>& found, std::size_t cap) {
    const Solution* best = &original;
    Units best_cost = -1;
    if (setups_of(plan) > cap)
        best = nullptr;
    else
        best_cost = plan.cost;
    for (const Candidate& c : found)
        if (setups_of(c.plan) <= cap && (best_cost < 0 || c.plan.cost < best_cost)) {
            best = &c.solution;
            best_cost = c.plan.cost;
        }
    return best;
}

// The fewest setups among the plans in hand whose steel costs at most the limit.
const Solution* fewest_within(const Solution& original, std::size_t original_setups,
                              const std::vector<Candidate>& found, Units limit) {
    const Solution* best = &original;
    std::size_t best_setups = original_setups;
    for (const Candidate& c : found)
        if (c.plan.cost <= limit && setups_of(c.plan) < best_setups) {
            best = &c.solution;
            best_setups = setups_of(c.plan);
        }
    return best;
}

// The setup-cost programs, each with an even share of the time left: the shop's price, each
// cap, each step of more steel.
void add_program_plans(const SetupOptions& options, const Solution& original,
                       const std::vector<Pattern>& columns, const std::vector<Pattern>& near,
                       const std::vector<std::size_t>& caps, const std::vector<Units>& cost_limits,
                       Clock::time_point deadline, const std::atomic<bool>* stop,
                       Candidates& candidates) {
    const CuttingModel& model = candidates.m.model;
    const Plan& plan = candidates.plan;
    const std::size_t original_setups = setups_of(plan);
    const std::size_t programs =
        caps.size() + cost_limits.size() + (options.setup_cost > 0 ? 1 : 0);
    std::size_t done = 0;
    if (options.setup_cost > 0) {
        throw_if_stopped(stop);
        candidates.consider(
            setup_program(model, columns, static_cast<double>(options.setup_cost), 0, 0, &original,
                          share_of(deadline, 1.0 / static_cast<double>(programs)), stop),
            "integer");
        ++done;
    }
    for (std::size_t cap : caps) {
        throw_if_stopped(stop);
        const std::size_t left = programs - done;
        candidates.consider(
            setup_program(model, columns, tiny_setup, cap, 0,
                          best_within(plan, original, candidates.found, cap),
                          share_of(deadline, 1.0 / static_cast<double>(left)), stop),
            "integer");
        ++done;
    }
    for (Units limit : cost_limits) {
        throw_if_stopped(stop);
        const std::size_t left = programs - done;
        candidates.consider(
            setup_program(model, near, 0.0, 0, limit,
                          fewest_within(original, original_setups, candidates.found, limit),
                          share_of(deadline, 1.0 / static_cast<double>(left)), stop),
            "integer");
        ++done;
    }
}

using Front = std::vector<std::pair<SetupPoint, const Plan*>>;

// The trade-off: by decreasing patterns, each point cheaper than every one with fewer. The
// fewest-waste plan heads it: the original when no other costs as little.
Front front_of(const Plan& plan, const std::vector<Candidate>& found) {
    Front all{{point_of(plan, "plan"), &plan}};
    for (const Candidate& c : found) all.push_back({point_of(c.plan, c.method), &c.plan});
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
        return std::tie(a.first.patterns, a.first.cost) < std::tie(b.first.patterns, b.first.cost);
    });
    Front front;
    for (const auto& point : all)
        if (front.empty() || point.first.cost < front.back().first.cost) front.push_back(point);
    std::reverse(front.begin(), front.end());
    return front;
}

// The point of least cost + setup cost * patterns (the first without a price).
std::size_t cheapest_with_setups(const SetupOptions& options, const Front& front) {
    std::size_t chosen = 0;
    if (options.setup_cost > 0) {
        Wide best = 0;
        for (std::size_t k = 0; k < front.size(); ++k) {
            const Wide total =
                static_cast<Wide>(front[k].first.cost) +
                static_cast<Wide>(options.setup_cost) * static_cast<Wide>(front[k].first.patterns);
            if (k == 0 || total < best) {
                best = total;
                chosen = k;
            }
        }
    }
    return chosen;
}

// The point the options choose; none when no point keeps to the cap.
std::optional<std::size_t> chosen_point(const SetupOptions& options, const Front& front) {
    std::size_t chosen = cheapest_with_setups(options, front);
    if (options.max_patterns > 0) {
        std::size_t within = front.size();
        for (std::size_t k = 0; k < front.size(); ++k)
            if (front[k].first.patterns <= options.max_patterns) {
                within = k;
                break;
            }
        if (within == front.size()) return std::nullopt;
        // The cheaper of the cap's point and the price's choice, when both are asked.
        if (options.setup_cost == 0 || front[chosen].first.patterns > options.max_patterns)
            chosen = within;
    }
    return chosen;
}

}  // namespace

Plan with_fewer_setups(const Plan& plan, const SetupOptions& options, Clock::time_point deadline,
                       const std::atomic<bool>* stop, SetupTradeoff& tradeoff,
                       const std::vector<Pattern>& solver_columns) {
    tradeoff = {};
    tradeoff.lower_bound = plan.lower_bound;
    tradeoff.points.push_back(point_of(plan, "plan"));
    if (!plan.shortage.empty() || plan.patterns.empty()) return plan;
    tradeoff.fewest_possible = fewest_setups_possible(plan, share_of(deadline, 0.05), stop);

    const ModelOfPlan m = model_of_plan(plan);
    const Solution original = solution_of_plan(plan, m);
    const PatternSet pool = pool_of(m.model, original, solver_columns, deadline, stop);
    Candidates candidates{plan, m, {}};
    add_combined_plans(original, deadline, stop, candidates);
    add_sequential_plans(deadline, stop, candidates);

    const std::vector<Pattern> columns = program_columns(pool, candidates.found);
    const std::vector<Pattern> near = near_columns(original, candidates.found);
    const std::size_t original_setups = setups_of(plan);
    const std::vector<std::size_t> caps =
        caps_of(options, original_setups, tradeoff.fewest_possible);
    const std::vector<Units> cost_limits = cost_limits_of(plan, original_setups);
    add_program_plans(options, original, columns, near, caps, cost_limits, deadline, stop,
                      candidates);

    const Front front = front_of(plan, candidates.found);
    tradeoff.points.clear();
    for (const auto& [point, p] : front) tradeoff.points.push_back(point);
    const std::optional<std::size_t> chosen = chosen_point(options, front);
    if (!chosen) {
        tradeoff.cap_refused = true;
        tradeoff.chosen = 0;
        return plan;
    }
    tradeoff.chosen = *chosen;
    if (front[*chosen].second == &plan) return plan;
    Plan out = *front[*chosen].second;
    out.lower_bound = plan.lower_bound;
    out.optimal = out.cost == out.lower_bound;
    return out;
}

}  // namespace rebarcut
