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
#include <set>
#include <tuple>

#include "order/exact_decimal.h"
#include "order/plan_error.h"
#include "order/plan_input.h"
#include "plan/bounded_knapsack.h"
#include "plan/cbc_mip.h"
#include "plan/column_generation.h"
#include "plan/cutting_model.h"
#include "plan/model_solution.h"
#include "plan/pattern_combination.h"
#include "plan/pattern_set.h"

namespace rebarcut {

namespace {

using Clock = std::chrono::steady_clock;

// The plan's order as a cutting model: one demand per distinct length, longest first.
struct ModelOfPlan {
    CuttingModel model;
    std::vector<std::size_t> demand_of_row;
};

ModelOfPlan model_of_plan(const Plan& plan) {
    ModelOfPlan out;
    std::vector<Units> lengths;
    for (const OrderRow& o : plan.order) lengths.push_back(o.length);
    std::sort(lengths.begin(), lengths.end(), std::greater<>());
    lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());
    for (Units l : lengths) out.model.demands.push_back({l, l + plan.kerf, 0});
    for (const OrderRow& o : plan.order) {
        const std::size_t i =
            std::lower_bound(lengths.begin(), lengths.end(), o.length, std::greater<>()) -
            lengths.begin();
        out.demand_of_row.push_back(i);
        out.model.demands[i].pieces += o.quantity;
    }
    for (const StockRow& s : plan.stock)
        out.model.stocks.push_back({s.length + plan.kerf, s.available, s.cost});
    return out;
}

Solution solution_of_plan(const Plan& plan, const ModelOfPlan& m) {
    Solution s;
    for (const PlanPattern& p : plan.patterns) {
        std::vector<std::int64_t> counts(m.model.demands.size(), 0);
        for (const PatternPiece& piece : p.pieces)
            counts[m.demand_of_row[piece.order]] += piece.count;
        s.cuts.push_back({pattern_of(p.stock, counts), p.times});
    }
    return merged(s);
}

// The plan of a solution that covers the order exactly: each pattern's pieces of a length go to
// the rows of that length in row order, a pattern split where a row runs out within its bars.
Plan plan_of_solution(const Plan& base, const ModelOfPlan& m, const Solution& solution) {
    Plan plan = base;
    plan.patterns.clear();
    plan.shortage.clear();
    std::vector<std::vector<std::size_t>> rows_of(m.model.demands.size());
    for (std::size_t r = 0; r < m.demand_of_row.size(); ++r)
        rows_of[m.demand_of_row[r]].push_back(r);
    std::vector<std::int64_t> left;
    for (const OrderRow& o : base.order) left.push_back(o.quantity);
    std::vector<std::size_t> next(m.model.demands.size(), 0);
    std::map<std::pair<std::size_t, std::vector<std::pair<std::size_t, std::int64_t>>>, std::size_t>
        seen;
    for (const CutPattern& cut : solution.cuts) {
        // Bars of the cut, in blocks that give the same rows.
        std::int64_t bars = cut.times;
        while (bars > 0) {
            std::int64_t block = bars;
            std::vector<PatternPiece> pieces;
            // The block is as long as every length's current row lasts.
            for (const PieceCount& piece : cut.pattern.pieces) {
                std::size_t& at = next[piece.demand];
                const auto& rows = rows_of[piece.demand];
                while (at < rows.size() && left[rows[at]] == 0) ++at;
                if (at < rows.size() && left[rows[at]] >= piece.count)
                    block = std::min(block, left[rows[at]] / piece.count);
                else
                    block = 1;
            }
            for (const PieceCount& piece : cut.pattern.pieces) {
                std::size_t& at = next[piece.demand];
                const auto& rows = rows_of[piece.demand];
                std::int64_t need = piece.count;
                for (std::size_t r = at; need > 0 && r < rows.size(); ++r) {
                    const std::int64_t per_bar = block == 1 ? std::min(need, left[rows[r]]) : need;
                    if (per_bar == 0) continue;
                    pieces.push_back({rows[r], per_bar});
                    left[rows[r]] -= per_bar * block;
                    need -= per_bar;
                }
            }
            std::sort(
                pieces.begin(), pieces.end(),
                [](const PatternPiece& a, const PatternPiece& b) { return a.order < b.order; });
            std::vector<std::pair<std::size_t, std::int64_t>> key;
            for (const PatternPiece& p : pieces) key.emplace_back(p.order, p.count);
            const auto [it, added] = seen.emplace(std::make_pair(cut.pattern.stock, std::move(key)),
                                                  plan.patterns.size());
            if (added) {
                const Units used = used_width(m.model, cut.pattern);
                const Units remnant = std::max<Units>(
                    0, m.model.stocks[cut.pattern.stock].capacity - used - base.kerf);
                plan.patterns.push_back({cut.pattern.stock, block, std::move(pieces), remnant});
            } else {
                plan.patterns[it->second].times += block;
            }
            bars -= block;
        }
    }
    std::stable_sort(plan.patterns.begin(), plan.patterns.end(),
                     [](const PlanPattern& a, const PlanPattern& b) {
                         if (a.stock != b.stock) return a.stock < b.stock;
                         return a.times > b.times;
                     });
    plan.bars = 0;
    plan.stock_used = 0;
    plan.cost = 0;
    Units cut_length = 0;
    for (const PlanPattern& p : plan.patterns) {
        plan.bars += p.times;
        plan.stock_used += p.times * plan.stock[p.stock].length;
        plan.cost += p.times * plan.stock[p.stock].cost;
        for (const PatternPiece& piece : p.pieces)
            cut_length += p.times * piece.count * plan.order[piece.order].length;
    }
    plan.waste = plan.stock_used - cut_length;
    plan.optimal = false;
    return plan;
}

// The best pattern count at the same cost: a tie-break that costs nothing.
constexpr double tiny_setup = 1e-3;

std::int64_t times_bound(const Pattern& p, const CuttingModel& m) {
    std::int64_t most = 0;
    for (const PieceCount& c : p.pieces)
        most = std::max(most, (m.demands[c.demand].pieces + c.count - 1) / c.count);
    const std::int64_t available = m.stocks[p.stock].available;
    return available >= 0 ? std::min(most, available) : most;
}

// The sequential heuristic with a starting waste allowance (a fraction of the bar): at each step
// the pattern of the largest frequency f that keeps to the allowance, f tried at each count left
// of a length (so that the step finishes that length), the pattern the fullest bar whose pieces
// of each length are at most what is left divided by f (a bounded knapsack).
Solution sequential_plan(const CuttingModel& m, double allowance, Clock::time_point deadline) {
    std::vector<std::int64_t> left;
    for (const Demand& d : m.demands) left.push_back(d.pieces);
    std::vector<std::int64_t> stock_left;
    for (const StockLength& s : m.stocks) stock_left.push_back(s.available);
    Solution out;
    std::int64_t pieces_left = 0;
    for (std::int64_t x : left) pieces_left += x;
    KnapsackLimits limits;
    limits.nodes = 20000;
    limits.deadline = deadline;
    while (pieces_left > 0) {
        if (Clock::now() >= deadline) return {};
        std::vector<std::int64_t> frequencies;
        for (std::int64_t x : left)
            if (x > 0) frequencies.push_back(x);
        std::sort(frequencies.begin(), frequencies.end(), std::greater<>());
        frequencies.erase(std::unique(frequencies.begin(), frequencies.end()), frequencies.end());
        bool taken = false;
        for (double a = allowance; !taken; a *= 2) {
            for (std::int64_t f : frequencies) {
                std::vector<KnapsackItem> items;
                for (std::size_t i = 0; i < m.demands.size(); ++i) {
                    const double w = static_cast<double>(m.demands[i].width);
                    items.push_back({m.demands[i].width, left[i] / f, w});
                }
                std::vector<Units> capacities;
                std::vector<std::size_t> stocks;
                for (std::size_t j = 0; j < m.stocks.size(); ++j)
                    if (stock_left[j] < 0 || stock_left[j] >= f) {
                        capacities.push_back(m.stocks[j].capacity);
                        stocks.push_back(j);
                    }
                if (capacities.empty()) continue;
                const std::vector<KnapsackFill> fills =
                    solve_bounded_knapsack(items, capacities, limits);
                // The stock whose bar this fills with the least waste for its cost.
                double best_waste = 2.0;
                std::size_t best = fills.size();
                for (std::size_t c = 0; c < fills.size(); ++c) {
                    Units used = 0;
                    for (std::size_t i = 0; i < items.size(); ++i)
                        used += fills[c].counts[i] * items[i].weight;
                    if (used == 0) continue;
                    const double waste = static_cast<double>(capacities[c] - used) /
                                         static_cast<double>(capacities[c]);
                    if (waste < best_waste) {
                        best_waste = waste;
                        best = c;
                    }
                }
                if (best == fills.size() || best_waste > a + 1e-12) continue;
                const Pattern p = pattern_of(stocks[best], fills[best].counts);
                for (const PieceCount& c : p.pieces) {
                    left[c.demand] -= c.count * f;
                    pieces_left -= c.count * f;
                }
                if (stock_left[p.stock] > 0) stock_left[p.stock] -= f;
                out.cuts.push_back({p, f});
                taken = true;
                break;
            }
            if (a > 1.0) break;
        }
        if (!taken) return {};  // the stock cannot cover what is left
    }
    return merged(out);
}

// The setup-cost program over the pool: with cap > 0 at most cap setups. With cost_limit > 0,
// instead, the fewest setups whose steel costs at most cost_limit (the steel's cost then only
// chooses among plans of as many setups: all of it weighs less than one setup).
Solution setup_program(const CuttingModel& m, const std::vector<Pattern>& columns,
                       double setup_price, std::size_t cap, Units cost_limit, const Solution* start,
                       Clock::time_point deadline, const std::atomic<bool>* stop) {
    MipProblem mip;
    const std::size_t demands = m.demands.size();
    // The order exactly: taking surplus out afterwards would split patterns into more setups.
    for (const Demand& d : m.demands) {
        mip.row_lower.push_back(static_cast<double>(d.pieces));
        mip.row_upper.push_back(static_cast<double>(d.pieces));
    }
    std::vector<int> stock_row(m.stocks.size(), -1);
    for (std::size_t j = 0; j < m.stocks.size(); ++j)
        if (m.stocks[j].available >= 0) {
            stock_row[j] = static_cast<int>(mip.row_lower.size());
            mip.row_lower.push_back(-1e300);
            mip.row_upper.push_back(static_cast<double>(m.stocks[j].available));
        }
    const int link0 = static_cast<int>(mip.row_lower.size());
    for (std::size_t k = 0; k < columns.size(); ++k) {
        mip.row_lower.push_back(-1e300);
        mip.row_upper.push_back(0.0);
    }
    const int cap_row = static_cast<int>(mip.row_lower.size());
    if (cap > 0) {
        mip.row_lower.push_back(-1e300);
        mip.row_upper.push_back(static_cast<double>(cap));
    }
    // Costs in steps of their greatest common divisor: whole numbers in the cost row.
    Units step = 0;
    for (const StockLength& st : m.stocks) step = std::gcd(step, st.cost);
    step = std::max<Units>(step, 1);
    const int cost_row = static_cast<int>(mip.row_lower.size());
    double steel_weight = 1.0;
    if (cost_limit > 0) {
        mip.row_lower.push_back(-1e300);
        mip.row_upper.push_back(static_cast<double>(cost_limit / step) + 0.5);
        steel_weight = 0.5 / static_cast<double>(cost_limit);
        setup_price = 1.0;
    }
    std::map<Pattern, std::int64_t> start_times;
    if (start)
        for (const CutPattern& c : start->cuts) start_times[c.pattern] += c.times;
    for (std::size_t k = 0; k < columns.size(); ++k) {
        const Pattern& p = columns[k];
        MipColumn x;
        for (const PieceCount& c : p.pieces) {
            x.rows.push_back(static_cast<int>(c.demand));
            x.elements.push_back(static_cast<double>(c.count));
        }
        if (stock_row[p.stock] >= 0) {
            x.rows.push_back(stock_row[p.stock]);
            x.elements.push_back(1.0);
        }
        x.rows.push_back(link0 + static_cast<int>(k));
        x.elements.push_back(1.0);
        if (cost_limit > 0) {
            x.rows.push_back(cost_row);
            x.elements.push_back(static_cast<double>(m.stocks[p.stock].cost / step));
        }
        const std::int64_t upper = times_bound(p, m);
        x.upper = static_cast<double>(upper);
        x.objective = steel_weight * static_cast<double>(m.stocks[p.stock].cost);
        const auto at = start_times.find(p);
        x.start = at == start_times.end() ? 0.0 : static_cast<double>(at->second);
        mip.columns.push_back(std::move(x));
    }
    for (std::size_t k = 0; k < columns.size(); ++k) {
        MipColumn y;
        y.rows = {link0 + static_cast<int>(k)};
        y.elements = {-static_cast<double>(times_bound(columns[k], m))};
        if (cap > 0) {
            y.rows.push_back(cap_row);
            y.elements.push_back(1.0);
        }
        y.upper = 1.0;
        y.objective = setup_price;
        y.start = mip.columns[k].start > 0 ? 1.0 : 0.0;
        mip.columns.push_back(std::move(y));
    }
    (void)demands;
    mip.limits.deadline = deadline;
    mip.limits.stop = stop;
    const MipResult r = solve_mip_by_cbc(mip);
    Solution out;
    if (!r.found) return out;
    // Ended at its deadline, CBC may hand back values that are not whole: rounded, they are a
    // plan like any other, which joins the trade-off only if it covers the order and checks.
    for (std::size_t k = 0; k < columns.size(); ++k) {
        const std::int64_t times = std::llround(r.values[k]);
        if (times > 0) out.cuts.push_back({columns[k], times});
    }
    return without_surplus(m, merged(out));
}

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

// The bins a packing of the widths (one each) into bars of the capacity needs at least: the
// larger of the widths' sum over the capacity and Martello and Toth's L2, which counts the
// widths above half a bar, that no two share, and the room the others leave them.
std::size_t bins_needed_at_least(std::vector<Units> widths, Units capacity) {
    std::sort(widths.begin(), widths.end());
    const auto over = [&](Wide sum) {
        return static_cast<std::size_t>((sum + capacity - 1) / capacity);
    };
    Wide all = 0;
    for (Units w : widths) all += w;
    std::size_t best = over(all);
    std::vector<Units> thresholds{0};
    for (Units w : widths)
        if (2 * w <= capacity) thresholds.push_back(w);
    thresholds.erase(std::unique(thresholds.begin(), thresholds.end()), thresholds.end());
    for (Units k : thresholds) {
        std::size_t alone = 0;   // above capacity - k: nothing of k or more fits beside them
        std::size_t halves = 0;  // above half a bar
        Wide room = 0, small = 0;
        for (Units w : widths) {
            if (w > capacity - k)
                ++alone;
            else if (2 * w > capacity) {
                ++halves;
                room += capacity - w;
            } else if (w >= k) {
                small += w;
            }
        }
        best = std::max(best, alone + halves + (small > room ? over(small - room) : 0));
    }
    return best;
}

}  // namespace

std::size_t fewest_setups_possible(const Plan& plan, Clock::time_point deadline,
                                   const std::atomic<bool>* stop) {
    const ModelOfPlan m = model_of_plan(plan);
    Units widest = 0;
    for (const StockLength& s : m.model.stocks)
        if (s.available != 0) widest = std::max(widest, s.capacity);
    std::vector<Units> widths;
    for (const Demand& d : m.model.demands)
        if (d.pieces > 0) widths.push_back(d.width);
    if (widths.empty()) return 0;
    if (widest == 0) return widths.size();
    std::size_t fewest = bins_needed_at_least(widths, widest);
    // The packing's relaxation (Gilmore and Gomory's bound, rarely below the packing's optimum
    // by more than one bin): each length once, bars of the widest stock at 1 each.
    CuttingModel packing;
    for (Units w : widths)
        if (w <= widest) packing.demands.push_back({w, w, 1});
    packing.stocks.push_back({widest, -1, 1});
    if (packing.demands.size() == widths.size()) {
        RelaxationLimits limits;
        limits.deadline = deadline;
        limits.stop = stop;
        PatternSet columns;
        const Relaxation r = solve_relaxation(packing, {}, limits, columns);
        fewest = std::max(fewest, static_cast<std::size_t>(integer_bound(r.bound, 1)));
    }
    return fewest;
}

namespace {}  // namespace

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
    PatternSet pool;
    for (const CutPattern& c : original.cuts) pool.add(c.pattern);
    // Each length alone, as often as the longest bar holds it: the heuristic can always finish.
    for (std::size_t i = 0; i < m.model.demands.size(); ++i)
        for (std::size_t j = 0; j < m.model.stocks.size(); ++j) {
            const std::int64_t n = std::min(m.model.stocks[j].capacity / m.model.demands[i].width,
                                            m.model.demands[i].pieces);
            if (n > 0) pool.add(Pattern{j, {{i, n}}});
        }
    for (const Pattern& p : solver_columns)
        if (fits_model(m.model, p)) pool.add(p);
    {
        RelaxationLimits limits;
        limits.deadline = share_of(deadline, 0.2);
        limits.stop = stop;
        limits.settled_bound_ends = false;
        std::vector<double> penalty;
        if (has_limited_stock(m.model)) {
            Units dearest = 0;
            for (const StockLength& s : m.model.stocks) dearest = std::max(dearest, s.cost);
            for (const Demand& d : m.model.demands)
                penalty.push_back((static_cast<double>(dearest) + 1.0) *
                                  (1.0 + static_cast<double>(d.length) /
                                             static_cast<double>(m.model.demands.front().length)));
        }
        // From the singles alone, so that it generates columns of its own (from the plan's
        // patterns it would start at its optimum and add none).
        PatternSet generated;
        solve_relaxation(m.model, penalty, limits, generated);
        for (std::size_t k = 0; k < generated.size(); ++k) pool.add(generated[k]);
    }

    struct Candidate {
        Solution solution;
        Plan plan;
        std::string method;
    };
    std::vector<Candidate> found;
    const auto consider = [&](Solution s, const std::string& method) {
        if (s.cuts.empty() || !keeps_to(m.model, s)) return;
        const std::vector<std::int64_t> covered = covered_of(m.model, s);
        for (std::size_t i = 0; i < covered.size(); ++i)
            if (covered[i] != m.model.demands[i].pieces) return;
        Plan p = plan_of_solution(plan, m, s);
        if (!plan_checks(p)) return;
        found.push_back({std::move(s), std::move(p), method});
    };

    // Patterns combined, at no more bars while that can be done, else a bar more: each plan a
    // point, until 5 % more steel.
    {
        const Clock::time_point until = share_of(deadline, 0.3);
        Solution current = original;
        const Units most = plan.cost + plan.cost / 20;
        while (Clock::now() < until) {
            if (stop && stop->load()) throw stopped_error();
            Solution next = with_one_pattern_fewer(m.model, current, 0, until);
            if (next.cuts.empty()) next = with_one_pattern_fewer(m.model, current, 1, until);
            if (next.cuts.empty() || !keeps_to(m.model, next)) break;
            current = std::move(next);
            if (score_of(m.model, current).cost > most) break;
            consider(current, "combined");
        }
    }
    {
        const Clock::time_point until = share_of(deadline, 0.3);
        for (double allowance : {0.001, 0.002, 0.005, 0.01, 0.02, 0.04}) {
            if (stop && stop->load()) throw stopped_error();
            if (Clock::now() >= until) break;
            consider(sequential_plan(m.model, allowance, until), "sequential");
        }
    }

    // The program's columns: the pool, largest patterns' first when it is too large for CBC.
    std::vector<Pattern> columns;
    for (std::size_t k = 0; k < pool.size(); ++k) columns.push_back(pool[k]);
    if (columns.size() > 2500) columns.resize(2500);  // the plan's own and the singles come first
    for (const Candidate& c : found)
        for (const CutPattern& cut : c.solution.cuts)
            if (std::find(columns.begin(), columns.end(), cut.pattern) == columns.end())
                columns.push_back(cut.pattern);
    // Each pattern less one piece, so that the exact cover has room to finish a length.
    const auto add_less_one = [](std::vector<Pattern>& to, std::size_t most) {
        std::set<Pattern> have(to.begin(), to.end());
        const std::size_t originals = to.size();
        for (std::size_t k = 0; k < originals && to.size() < most; ++k)
            for (std::size_t i = 0; i < to[k].pieces.size(); ++i) {
                Pattern less = to[k];
                if (--less.pieces[i].count == 0)
                    less.pieces.erase(less.pieces.begin() + static_cast<std::ptrdiff_t>(i));
                if (!less.pieces.empty() && have.insert(less).second) to.push_back(std::move(less));
            }
    };
    add_less_one(columns, 6000);
    // The programs of fewest setups within more steel over the plans in hand and their patterns
    // less a piece: a pool small enough for CBC to improve on its start in the time.
    std::vector<Pattern> near;
    {
        std::set<Pattern> have;
        const auto add = [&](const Pattern& p) {
            if (have.insert(p).second) near.push_back(p);
        };
        for (const CutPattern& c : original.cuts) add(c.pattern);
        for (const Candidate& c : found)
            for (const CutPattern& cut : c.solution.cuts) add(cut.pattern);
        add_less_one(near, 1500);
    }

    const std::size_t original_setups = setups_of(plan);
    std::vector<std::size_t> caps;
    if (options.max_patterns > 0) caps.push_back(options.max_patterns);
    // Every count down from the plan's for a few patterns; for many, the fewest patterns within
    // steps of more steel.
    if (original_setups <= 12)
        for (std::size_t k = 1; k < original_setups; ++k) caps.push_back(k);
    std::sort(caps.begin(), caps.end(), std::greater<>());
    caps.erase(std::unique(caps.begin(), caps.end()), caps.end());
    const std::size_t fewest = tradeoff.fewest_possible;
    std::erase_if(caps, [&](std::size_t k) { return k < fewest || k >= original_setups; });
    std::vector<Units> cost_limits;
    if (original_setups > 12)
        for (double more : {0.0025, 0.005, 0.01, 0.02, 0.05})
            cost_limits.push_back(plan.cost +
                                  static_cast<Units>(static_cast<double>(plan.cost) * more));

    const auto best_within = [&](std::size_t cap) -> const Solution* {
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
    };
    // The fewest setups among the plans in hand whose steel costs at most the limit.
    const auto fewest_within = [&](Units limit) -> const Solution* {
        const Solution* best = &original;
        std::size_t best_setups = original_setups;
        for (const Candidate& c : found)
            if (c.plan.cost <= limit && setups_of(c.plan) < best_setups) {
                best = &c.solution;
                best_setups = setups_of(c.plan);
            }
        return best;
    };
    const std::size_t programs =
        caps.size() + cost_limits.size() + (options.setup_cost > 0 ? 1 : 0);
    std::size_t done = 0;
    if (options.setup_cost > 0) {
        if (stop && stop->load()) throw stopped_error();
        consider(
            setup_program(m.model, columns, static_cast<double>(options.setup_cost), 0, 0,
                          &original, share_of(deadline, 1.0 / static_cast<double>(programs)), stop),
            "integer");
        ++done;
    }
    for (std::size_t cap : caps) {
        if (stop && stop->load()) throw stopped_error();
        const std::size_t left = programs - done;
        consider(setup_program(m.model, columns, tiny_setup, cap, 0, best_within(cap),
                               share_of(deadline, 1.0 / static_cast<double>(left)), stop),
                 "integer");
        ++done;
    }
    for (Units limit : cost_limits) {
        if (stop && stop->load()) throw stopped_error();
        const std::size_t left = programs - done;
        consider(setup_program(m.model, near, 0.0, 0, limit, fewest_within(limit),
                               share_of(deadline, 1.0 / static_cast<double>(left)), stop),
                 "integer");
        ++done;
    }

    // The trade-off: by decreasing patterns, each point cheaper than every one with fewer.
    std::vector<std::pair<SetupPoint, const Plan*>> all{{point_of(plan, "plan"), &plan}};
    for (const Candidate& c : found) all.push_back({point_of(c.plan, c.method), &c.plan});
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
        return std::tie(a.first.patterns, a.first.cost) < std::tie(b.first.patterns, b.first.cost);
    });
    std::vector<std::pair<SetupPoint, const Plan*>> front;
    for (const auto& point : all)
        if (front.empty() || point.first.cost < front.back().first.cost) front.push_back(point);
    // The fewest-waste plan heads the table: the original when no other costs as little.
    std::reverse(front.begin(), front.end());
    tradeoff.points.clear();
    for (const auto& [point, p] : front) tradeoff.points.push_back(point);

    // The choice.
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
    if (options.max_patterns > 0) {
        std::size_t within = front.size();
        for (std::size_t k = 0; k < front.size(); ++k)
            if (front[k].first.patterns <= options.max_patterns) {
                within = k;
                break;
            }
        if (within == front.size()) {
            tradeoff.cap_refused = true;
            tradeoff.chosen = 0;
            return plan;
        }
        // The cheaper of the cap's point and the price's choice, when both are asked.
        if (options.setup_cost == 0 || front[chosen].first.patterns > options.max_patterns)
            chosen = within;
    }
    tradeoff.chosen = chosen;
    if (front[chosen].second == &plan) return plan;
    Plan out = *front[chosen].second;
    out.lower_bound = plan.lower_bound;
    out.optimal = out.cost == out.lower_bound;
    return out;
}

}  // namespace rebarcut
