// Column generation for the cutting-stock relaxation, with a lower bound that rounding cannot
// make unsound.
//
// The master program (CLP) holds the patterns found so far; its duals pi (one per demand, >= 0)
// and mu (one per limited stock, <= 0) price new patterns: a pattern of stock j helps when
// pi * counts > cost_j - mu_j, and the best one is a bounded knapsack (bounded_knapsack.cpp).
// Generation ends when no stock has such a pattern, or at the deadline. Where the exact pricing's
// table is large, a branch and bound of a few thousand nodes prices first, then a table over
// coarse units (widths rounded up, so its patterns fit), and the exact pricing runs every eighth
// round (for the bound) and every round once the cheaper ones find nothing; rounds priced only
// cheaply give no bound, so the bound below is always the exact rounds'. Columns that let a
// longer piece serve a shorter one may join for a while (see add_exchanges); they leave the
// optimum as it is and the bound's argument below does not depend on them.
//
// The bound does not trust the floating duals. For any pi >= 0, mu <= 0 and theta > 0, if
// theta * (pi * a + mu_j) <= cost_j for every pattern a of every stock j, and theta * pi_i <=
// penalty_i, then (theta pi, theta mu) is feasible for the dual of the full relaxation (all
// patterns), so by weak duality theta * (pi * demand + mu * available) is at most the cost of
// every plan (Farley's bound). We clamp the duals into those signs, take V_j >= max pi * a from
// the knapsack's upper_bound (exact fits, value error bounded there), pick theta = min(1, min_j
// cost_j / (V_j + mu_j)), and round every step of the bound's arithmetic downwards by a factor
// that covers the rounding of each operation. So the bound is sound whatever the duals are, and
// it is the relaxation's optimum when the duals are optimal. The stopping rules (a tolerance on the
// reduced cost, the deadline, a bound that proves a known plan or that more columns cannot raise
// when rounded up) then only decide how tight the bound is, never whether it holds.
#include "plan/column_generation.h"

#include <algorithm>
#include <cmath>
#include <coin/ClpSimplex.hpp>
#include <coin/CoinError.hpp>
#include <limits>
#include <numeric>

#include "order/plan_error.h"
#include "plan/bounded_knapsack.h"
#include "plan/coin_turn.h"
#include "plan/rounding.h"

namespace rebarcut {

namespace {

constexpr double improving = 1e-9;  // relative reduced cost a new pattern must beat

[[noreturn]] void solver_failed(const std::string& why) { throw solver_error(why); }

// The simplex in its turn with the other COIN-OR calls of the process (coin_turn.h). CLP's own
// exceptions are not std::exception: as they are, nothing would take them and the process would
// end; the relaxation is what the bound comes from, so it fails as the solver's failure.
void primal(ClpSimplex& lp) {
    const std::lock_guard turn(coin_turn());
    try {
        lp.primal();
    } catch (const CoinError& e) {
        solver_failed("CLP: " + e.className() + "::" + e.methodName() + ": " + e.message());
    }
}

double down(double x, double terms) { return x * (1.0 - rounding_allowance(terms)); }
double up(double x, double terms) { return x * (1.0 + rounding_allowance(terms)); }

// The safe Farley bound of the duals; see the top of the file. pi is already clamped to [0,
// penalty], so theta <= 1 keeps theta * pi within the penalties.
double farley_bound(const CuttingModel& model, const std::vector<double>& pi,
                    const std::vector<double>& mu, const std::vector<KnapsackFill>& fills,
                    RelaxationDuals& scaled) {
    double theta = 1.0;
    std::vector<double> mu_used = mu;
    for (std::size_t j = 0; j < model.stocks.size(); ++j) {
        if (model.stocks[j].available == 0) continue;  // no bar of it is cut: its rows say nothing
        // The denominator rounded upwards: V_j + mu_j with mu_j <= 0.
        const double denominator = up(fills[j].upper_bound + mu[j], -1);
        if (denominator <= 0.0) continue;
        if (model.stocks[j].cost == 0 && model.stocks[j].available > 0) {
            // A free bar (an offcut in the yard) would force theta to 0 for the least rounding
            // above 0; mu_j = -V_j (rounded away from 0) keeps its row feasible instead, at a
            // cost of V_j + mu_j per bar, next to nothing at the relaxation's end.
            mu_used[j] = -up(fills[j].upper_bound, 1);
            continue;
        }
        theta = std::min(theta, down(static_cast<double>(model.stocks[j].cost) / denominator, 1));
    }
    double covered = 0.0;
    for (std::size_t i = 0; i < pi.size(); ++i)
        covered += pi[i] * static_cast<double>(model.demands[i].pieces);
    covered = down(covered, static_cast<double>(2 * pi.size()));
    double limited = 0.0;  // <= 0; rounded away from zero
    for (std::size_t j = 0; j < mu_used.size(); ++j)
        if (model.stocks[j].available > 0)
            limited += mu_used[j] * static_cast<double>(model.stocks[j].available);
    limited = up(limited, 2.0 * static_cast<double>(mu.size()));
    const double total = covered + limited;
    scaled.pi.resize(pi.size());
    for (std::size_t i = 0; i < pi.size(); ++i) scaled.pi[i] = theta * pi[i];
    scaled.mu.resize(mu_used.size());
    for (std::size_t j = 0; j < mu_used.size(); ++j)
        scaled.mu[j] = model.stocks[j].available > 0 ? theta * mu_used[j] : 0.0;
    scaled.value = std::max(0.0, total * theta);
    if (total <= 0.0) return 0.0;
    return down(down(total, 1) * theta, 1);
}

// The exact pricing's table: about its cells (the longest bar in units of the widths' common
// divisor times the parts the lengths split into, bounded_knapsack.cpp) and that divisor.
struct PricingTable {
    double cells = 0.0;
    Units divisor = 1;
};

PricingTable pricing_table_of(const CuttingModel& model) {
    Units top = 0;
    for (const StockLength& s : model.stocks) top = std::max(top, s.capacity);
    double parts = 0.0;
    Units g = 0;
    for (const Demand& d : model.demands) {
        if (d.pieces == 0 || d.width > top) continue;
        g = std::gcd(g, d.width);
        const double copies = static_cast<double>(std::min<std::int64_t>(d.pieces, top / d.width));
        parts += std::floor(std::log2(copies)) + 1.0;
    }
    if (g == 0) return {};
    return {static_cast<double>(top / g) * parts, g};
}

}  // namespace

Units integer_bound(double bound, Units step) {
    if (!(bound > 0.0)) return 0;
    const double steps = std::ceil(down(bound / static_cast<double>(step), 1));
    return static_cast<Units>(steps) * step;
}

Relaxation solve_relaxation(const CuttingModel& model, const std::vector<double>& penalty,
                            const RelaxationLimits& limits, PatternSet& patterns) {
    const std::size_t demands = model.demands.size();
    const std::size_t stocks = model.stocks.size();
    const Units step = cost_step(model);
    Relaxation result;
    const auto started = std::chrono::steady_clock::now();
    // Past the settled bound the generation goes on towards the optimum for at most as long
    // again as it took to settle: Hard28's reach it in a tenth more, where Scholl's class-3
    // orders would spend the rest of the share short of it.
    Limits until = limits;

    ClpSimplex lp;  // its own message handler: nothing shared with another thread's program
    lp.setLogLevel(0);
    // Rows: one per demand (covered >= demand), then one per limited stock (bars <= available).
    std::vector<int> stock_row(stocks, -1);
    std::vector<double> lower, upper;
    for (const Demand& d : model.demands) {
        lower.push_back(static_cast<double>(d.pieces));
        upper.push_back(COIN_DBL_MAX);
    }
    for (std::size_t j = 0; j < stocks; ++j) {
        if (model.stocks[j].available < 0) continue;
        stock_row[j] = static_cast<int>(lower.size());
        lower.push_back(-COIN_DBL_MAX);
        upper.push_back(static_cast<double>(model.stocks[j].available));
    }
    const std::vector<CoinBigIndex> starts(lower.size() + 1, 0);
    lp.addRows(static_cast<int>(lower.size()), lower.data(), upper.data(), starts.data(), nullptr,
               nullptr);

    // Uncovered pieces, when allowed, come first: columns 0 .. demands - 1; then the patterns,
    // each at its pattern_column.
    for (std::size_t i = 0; i < penalty.size(); ++i) {
        const int row = static_cast<int>(i);
        const double one = 1.0;
        lp.addColumn(1, &row, &one, 0.0, COIN_DBL_MAX, penalty[i]);
    }
    // A longer piece cut down serves a shorter one (demands are longest first): at no cost, a
    // piece of demand i - 1 covers one of demand i. Every plan of the program with these columns
    // becomes one without them, of the same cost, by swapping such pieces in their patterns, so
    // the optimum is unchanged; its duals are then ordered as the lengths are (pi_{i-1} >= pi_i),
    // which cuts the generation's rounds by half on Hard28 and lets 600 lengths reach their
    // bound. Their solution, though, cuts longer pieces for shorter ones, which the roundings
    // read as surplus and shortage (Hard28 a bar above the bound so), so they join only once the
    // generation has taken a third of its time without settling, and go again (bounds 0) once it
    // settles or no column improves it (RelaxationLimits::exchanges).
    std::vector<int> exchange_columns;
    bool exchanging = false, settled = false;
    const auto add_exchanges = [&] {
        for (std::size_t i = 1; i < demands; ++i) {
            const int pair[2] = {static_cast<int>(i - 1), static_cast<int>(i)};
            const double moved[2] = {-1.0, 1.0};
            exchange_columns.push_back(lp.getNumCols());
            lp.addColumn(2, pair, moved, 0.0, COIN_DBL_MAX, 0.0);
        }
        exchanging = true;
    };
    const auto drop_exchanges = [&] {
        for (int k : exchange_columns) lp.setColumnUpper(k, 0.0);
        exchanging = false;
    };
    const auto exchanges_from =
        started + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                      (limits.deadline - started) / 3);
    std::vector<int> pattern_column;
    const auto times_now = [&] {
        const double* x = lp.primalColumnSolution();
        std::vector<double> times;
        for (int k : pattern_column) times.push_back(x[k]);
        return times;
    };
    std::size_t columns = 0;  // patterns of the set that are columns already
    std::vector<int> rows;
    std::vector<double> elements;
    const auto add_new_columns = [&] {
        for (; columns < patterns.size(); ++columns) {
            const Pattern& p = patterns[columns];
            rows.clear();
            elements.clear();
            for (const PieceCount& c : p.pieces) {
                rows.push_back(static_cast<int>(c.demand));
                elements.push_back(static_cast<double>(c.count));
            }
            if (stock_row[p.stock] >= 0) {
                rows.push_back(stock_row[p.stock]);
                elements.push_back(1.0);
            }
            pattern_column.push_back(lp.getNumCols());
            lp.addColumn(static_cast<int>(rows.size()), rows.data(), elements.data(), 0.0,
                         COIN_DBL_MAX, static_cast<double>(model.stocks[p.stock].cost));
        }
    };
    // Counts above a demand are cut down to it: the program needs no more.
    const auto add_pattern = [&](std::size_t stock, const std::vector<std::int64_t>& counts) {
        Pattern p{stock, {}};
        for (std::size_t i = 0; i < counts.size(); ++i)
            if (counts[i] > 0)
                p.pieces.push_back({i, std::min(counts[i], model.demands[i].pieces)});
        if (p.pieces.empty()) return false;
        const std::size_t before = patterns.size();
        patterns.add(std::move(p));
        return patterns.size() > before;
    };
    // Start from one pattern of each piece alone on each stock, as many as fit.
    for (std::size_t j = 0; j < stocks; ++j) {
        if (model.stocks[j].available == 0) continue;
        for (std::size_t i = 0; i < demands; ++i) {
            const Demand& d = model.demands[i];
            if (d.width > model.stocks[j].capacity || d.pieces == 0) continue;
            patterns.add(Pattern{
                j, {{i, std::min<std::int64_t>(d.pieces, model.stocks[j].capacity / d.width)}}});
        }
    }
    add_new_columns();

    std::vector<KnapsackItem> items(demands);
    std::vector<Units> capacities;
    for (std::size_t i = 0; i < demands; ++i) {
        items[i].weight = model.demands[i].width;
        items[i].bound = model.demands[i].pieces;
    }
    for (const StockLength& s : model.stocks) capacities.push_back(s.capacity);
    KnapsackLimits knapsack_limits;
    knapsack_limits.deadline = limits.deadline;
    std::vector<double> pi(demands), mu(stocks, 0.0);
    KnapsackLimits quick_limits = knapsack_limits;
    quick_limits.table = false;
    quick_limits.nodes = 20000;
    // Only where the exact pricing is dear: on bars of 10^5 units and 200 lengths its table
    // takes some 15 ms a round, and the generation some 300 rounds. Where it is cheap, the
    // exact columns make fewer rounds (and Hard28's roundings land on the bound).
    // Tiers, cheapest first: a branch and bound of few nodes, then a table over coarse units
    // (its patterns fit exactly, but it misses those within a unit a piece of full), then the
    // exact table. A tier that finds nothing gives way to the next for good.
    enum class Pricing { quick, coarse, exact };
    const PricingTable table = pricing_table_of(model);
    constexpr double dear_table = 4e6, coarse_table = 1e6;  // cells
    Pricing pricing = table.cells > dear_table ? Pricing::quick : Pricing::exact;
    const Units coarse_scale =
        table.divisor * static_cast<Units>(std::ceil(table.cells / coarse_table));
    constexpr int exact_every = 8;  // rounds: the bound is the exact rounds' only
    // The fillings that improve the program at the duals of this round join it.
    const auto add_improving = [&](const std::vector<KnapsackFill>& fills) {
        bool added = false;
        for (std::size_t j = 0; j < stocks; ++j) {
            if (model.stocks[j].available == 0) continue;
            const double cost = static_cast<double>(model.stocks[j].cost);
            if (fills[j].value - mu[j] > cost * (1.0 + improving))
                added = add_pattern(j, fills[j].counts) || added;
        }
        return added;
    };
    // One round priced by the cheap tiers, moving on while they find nothing.
    const auto priced_cheaply = [&] {
        for (; pricing != Pricing::exact;
             pricing = pricing == Pricing::quick ? Pricing::coarse : Pricing::exact) {
            const std::vector<KnapsackFill> fills =
                pricing == Pricing::quick
                    ? solve_bounded_knapsack(items, capacities, quick_limits)
                    : solve_coarse_knapsack(items, capacities, coarse_scale, knapsack_limits);
            if (add_improving(fills)) return true;
        }
        return false;
    };
    for (;;) {
        limits.check_stop();
        // Only where the generation is long in rounds: a first program of thousands of lengths
        // takes its time in CLP, where these columns would only slow it.
        using Exchanges = RelaxationLimits::Exchanges;
        if (exchange_columns.empty() && demands > 1 && !settled &&
            (limits.exchanges == Exchanges::from_the_start ||
             (limits.exchanges == Exchanges::when_slow && result.rounds >= 50 &&
              std::chrono::steady_clock::now() >= exchanges_from)))
            add_exchanges();
        primal(lp);
        if (lp.status() != 0) {
            // With the uncovered columns the program is always feasible and bounded; without
            // them every demand has a pattern on an unlimited stock.
            solver_failed("the linear program ended with status " + std::to_string(lp.status()));
        }
        ++result.rounds;
        const double* duals = lp.dualRowSolution();
        for (std::size_t i = 0; i < demands; ++i) {
            pi[i] = std::max(0.0, duals[i]);
            if (!penalty.empty()) pi[i] = std::min(pi[i], penalty[i]);
            items[i].value = pi[i];
        }
        for (std::size_t j = 0; j < stocks; ++j)
            mu[j] = stock_row[j] >= 0 ? std::min(0.0, duals[stock_row[j]]) : 0.0;
        // While a cheap tier finds improving patterns, the exact pricing (whose table over a
        // long bar takes milliseconds a round) is needed only now and then, for the bound.
        if (pricing != Pricing::exact && result.rounds % exact_every != 0 && priced_cheaply()) {
            add_new_columns();
            if (until.over()) {
                primal(lp);
                break;
            }
            continue;
        }
        const std::vector<KnapsackFill> fills =
            solve_bounded_knapsack(items, capacities, knapsack_limits);
        RelaxationDuals scaled;
        const double farley = farley_bound(model, pi, mu, fills, scaled);
        if (farley >= result.bound || result.duals.pi.empty()) {
            result.bound = std::max(result.bound, farley);
            result.duals = std::move(scaled);
        }

        bool all_exact = true;
        for (std::size_t j = 0; j < stocks; ++j)
            all_exact = all_exact && (model.stocks[j].available == 0 || fills[j].exact);
        const bool added = add_improving(fills);
        add_new_columns();
        if (!added) {
            if (exchanging) {
                drop_exchanges();
                continue;
            }
            result.optimal = all_exact;
            break;
        }
        if (static_cast<double>(integer_bound(result.bound, step)) >= limits.bound_wanted) break;
        // The program's value only falls towards the bound from here, so once both round up to
        // the same multiple of the cost step no more columns can raise the whole-number bound.
        if (integer_bound(result.bound, step) >= integer_bound(lp.objectiveValue(), step)) {
            if (!settled) {
                settled = true;
                const auto now = std::chrono::steady_clock::now();
                // (and at least a tenth of what is left, so small programs end at the optimum)
                const auto left = until.deadline - now;
                until.deadline = now + std::min(left, std::max(now - started, left / 10));
            }
            if (exchanging) {
                drop_exchanges();
                continue;
            }
            if (limits.settled_bound_ends) break;
            if (result.settled_times.empty()) result.settled_times = times_now();
        }
        if (until.over()) {
            primal(lp);
            break;
        }
    }
    result.times = times_now();
    result.value = lp.objectiveValue();
    return result;
}

}  // namespace rebarcut
