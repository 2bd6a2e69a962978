// Column generation for the cutting-stock relaxation, with a lower bound that rounding cannot
// make unsound.
//
// The master program (CLP) holds the patterns found so far; its duals pi (one per demand, >= 0)
// and mu (one per limited stock, <= 0) price new patterns: a pattern of stock j helps when
// pi * counts > cost_j - mu_j, and the best one is a bounded knapsack (bounded_knapsack.cpp).
// Generation ends when no stock has such a pattern, or at the deadline.
//
// The bound does not trust the floating duals. For any pi >= 0, mu <= 0 and theta > 0, if
// theta * (pi * a + mu_j) <= cost_j for every pattern a of every stock j, and theta * pi_i <=
// penalty_i, then (theta pi, theta mu) is feasible for the dual of the full relaxation (all
// patterns), so by weak duality theta * (pi * demand + mu * available) is at most the cost of
// every plan (Farley's bound). We clamp the duals into those signs, take V_j >= max pi * a from
// the knapsack's upper_bound (exact fits, value error bounded there), pick theta = min(1, min_j
// cost_j / (V_j + mu_j)), and round every step of the bound's arithmetic downwards by a factor
// that covers the rounding of each operation. So the bound is sound whatever the duals are, and
// it is the relaxation's optimum when the duals are optimal. The stopping rule (a tolerance on
// the reduced cost) then only decides how tight the bound is, never whether it holds.
#include "plan/column_generation.h"

#include <algorithm>
#include <cmath>
#include <coin/ClpSimplex.hpp>
#include <limits>
#include <map>

#include "order/plan_error.h"
#include "plan/bounded_knapsack.h"

namespace rebarcut {

namespace {

constexpr double u = 0x1p-53;
constexpr double improving = 1e-9;  // relative reduced cost a new pattern must beat

[[noreturn]] void stopped() {
    PlanErrorInfo e;
    e.kind = PlanErrorKind::stopped;
    throw PlanError(e);
}

[[noreturn]] void solver_failed(const std::string& why) {
    PlanErrorInfo e;
    e.kind = PlanErrorKind::solver_failed;
    e.detail = why;
    throw PlanError(e);
}

double down(double x, double terms) { return x * (1.0 - 4.0 * (terms + 2.0) * u); }

// The safe Farley bound of the duals; see the top of the file.
double farley_bound(const CuttingModel& model, const std::vector<double>& pi,
                    const std::vector<double>& mu, const std::vector<KnapsackFill>& fills,
                    const std::vector<double>& penalty) {
    double theta = 1.0;
    std::vector<double> mu_used = mu;
    for (std::size_t j = 0; j < model.capacity.size(); ++j) {
        if (model.available[j] == 0) continue;  // no bar of it can be cut: its rows say nothing
        // The denominator rounded upwards: V_j + mu_j with mu_j <= 0.
        const double denominator = (fills[j].upper_bound + mu[j]) * (1.0 + 4.0 * u);
        if (denominator <= 0.0) continue;
        if (model.cost[j] == 0 && model.available[j] > 0) {
            // A free bar (an offcut in the yard) would force theta to 0 for the least rounding
            // above 0; mu_j = -V_j (rounded away from 0) keeps its row feasible instead, at a
            // cost of V_j + mu_j per bar, next to nothing at the relaxation's end.
            mu_used[j] = -fills[j].upper_bound * (1.0 + 4.0 * u);
            continue;
        }
        theta = std::min(theta, down(static_cast<double>(model.cost[j]) / denominator, 1));
    }
    (void)penalty;  // pi was clamped to the penalties already, and theta <= 1
    double covered = 0.0;
    for (std::size_t i = 0; i < pi.size(); ++i)
        covered += pi[i] * static_cast<double>(model.demand[i]);
    covered = down(covered, static_cast<double>(2 * pi.size()));
    double limited = 0.0;  // <= 0; rounded away from zero
    for (std::size_t j = 0; j < mu_used.size(); ++j)
        if (model.available[j] > 0) limited += mu_used[j] * static_cast<double>(model.available[j]);
    limited *= 1.0 + 4.0 * (2.0 * static_cast<double>(mu.size()) + 2.0) * u;
    const double total = covered + limited;
    if (total <= 0.0) return 0.0;
    return down(down(total, 1) * theta, 1);
}

}  // namespace

Units integer_bound(double bound, Units step) {
    if (!(bound > 0.0)) return 0;
    const double steps = std::ceil(down(bound / static_cast<double>(step), 1));
    return static_cast<Units>(steps) * step;
}

Relaxation solve_relaxation(const CuttingModel& model, const std::vector<double>& penalty,
                            const RelaxationLimits& limits, const std::vector<Pattern>& seed) {
    const std::size_t demands = model.demand.size();
    const std::size_t stocks = model.capacity.size();
    Relaxation result;

    ClpSimplex lp;
    lp.setLogLevel(0);
    // Rows: one per demand (covered >= demand), then one per limited stock (bars <= available).
    std::vector<int> stock_row(stocks, -1);
    std::vector<double> lower, upper;
    for (std::size_t i = 0; i < demands; ++i) {
        lower.push_back(static_cast<double>(model.demand[i]));
        upper.push_back(COIN_DBL_MAX);
    }
    for (std::size_t j = 0; j < stocks; ++j) {
        if (model.available[j] < 0) continue;
        stock_row[j] = static_cast<int>(lower.size());
        lower.push_back(-COIN_DBL_MAX);
        upper.push_back(static_cast<double>(model.available[j]));
    }
    const std::vector<CoinBigIndex> starts(lower.size() + 1, 0);
    lp.addRows(static_cast<int>(lower.size()), lower.data(), upper.data(), starts.data(), nullptr,
               nullptr);

    std::vector<std::map<std::vector<std::int64_t>, bool>> seen(stocks);
    auto add_pattern = [&](Pattern p) {
        bool empty = true;
        for (std::size_t i = 0; i < demands; ++i) {
            p.counts[i] = std::min(p.counts[i], model.demand[i]);
            empty = empty && p.counts[i] == 0;
        }
        if (empty || model.available[p.stock] == 0) return false;
        if (!seen[p.stock].emplace(p.counts, true).second) return false;
        std::vector<int> rows;
        std::vector<double> elements;
        for (std::size_t i = 0; i < demands; ++i) {
            if (p.counts[i] == 0) continue;
            rows.push_back(static_cast<int>(i));
            elements.push_back(static_cast<double>(p.counts[i]));
        }
        if (stock_row[p.stock] >= 0) {
            rows.push_back(stock_row[p.stock]);
            elements.push_back(1.0);
        }
        lp.addColumn(static_cast<int>(rows.size()), rows.data(), elements.data(), 0.0, COIN_DBL_MAX,
                     static_cast<double>(model.cost[p.stock]));
        result.patterns.push_back(std::move(p));
        return true;
    };

    // Uncovered pieces, when allowed, come first: columns 0 .. demands - 1.
    const std::size_t first_pattern = penalty.empty() ? 0 : demands;
    for (std::size_t i = 0; i < penalty.size(); ++i) {
        const int row = static_cast<int>(i);
        const double one = 1.0;
        lp.addColumn(1, &row, &one, 0.0, COIN_DBL_MAX, penalty[i]);
    }
    // Start from one pattern of each piece alone on each stock, as many as fit.
    for (std::size_t j = 0; j < stocks; ++j) {
        if (model.available[j] == 0) continue;
        for (std::size_t i = 0; i < demands; ++i) {
            if (model.width[i] > model.capacity[j]) continue;
            Pattern p{j, std::vector<std::int64_t>(demands, 0)};
            p.counts[i] =
                std::min<std::int64_t>(model.demand[i], model.capacity[j] / model.width[i]);
            add_pattern(std::move(p));
        }
    }
    for (const Pattern& p : seed) add_pattern(p);

    std::vector<KnapsackItem> items(demands);
    for (std::size_t i = 0; i < demands; ++i) {
        items[i].weight = model.width[i];
        items[i].bound = model.demand[i];
    }
    std::vector<double> pi(demands), mu(stocks, 0.0);
    for (;;) {
        if (limits.stop && limits.stop->load(std::memory_order_relaxed)) stopped();
        lp.primal();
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
        const std::vector<KnapsackFill> fills = solve_bounded_knapsack(items, model.capacity);
        result.bound = std::max(result.bound, farley_bound(model, pi, mu, fills, penalty));
        result.value = lp.objectiveValue();

        bool added = false, all_exact = true;
        for (std::size_t j = 0; j < stocks; ++j) {
            if (model.available[j] == 0) continue;
            all_exact = all_exact && fills[j].exact;
            const double cost = static_cast<double>(model.cost[j]);
            if (fills[j].value - mu[j] > cost * (1.0 + improving))
                added = add_pattern(Pattern{j, fills[j].counts}) || added;
        }
        if (!added) {
            result.optimal = all_exact;
            break;
        }
        if (std::chrono::steady_clock::now() >= limits.deadline) {
            lp.primal();
            break;
        }
    }
    const double* x = lp.primalColumnSolution();
    result.shortage.assign(demands, 0.0);
    for (std::size_t i = 0; i < penalty.size(); ++i) result.shortage[i] = x[i];
    for (std::size_t k = 0; k < result.patterns.size(); ++k)
        result.times.push_back(x[first_pattern + k]);
    result.value = lp.objectiveValue();
    return result;
}

}  // namespace rebarcut
