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

#include "order/plan_error.h"
#include "plan/bounded_knapsack.h"
#include "plan/coin_turn.h"
#include "plan/column_pricing.h"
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

}  // namespace

Units integer_bound(double bound, Units step) {
    if (!(bound > 0.0)) return 0;
    const double steps = std::ceil(down(bound / static_cast<double>(step), 1));
    return static_cast<Units>(steps) * step;
}

namespace {

// One column generation: the master program in CLP, the pricing tiers, and the run's result.
// The constructor builds the first program; run() is the rounds.
class Generation {
public:
    Generation(const CuttingModel& model, const std::vector<double>& penalty,
               const RelaxationLimits& limits, PatternSet& patterns)
        : model_(model),
          penalty_(penalty),
          limits_(limits),
          patterns_(patterns),
          step_(cost_step(model)),
          until_(limits),
          exchanges_from_(started_ + (limits.deadline - started_) / 3),
          stock_row_(model.stocks.size(), -1),
          pricing_(model, limits.deadline) {
        lp_.setLogLevel(0);
        add_rows();
        add_uncovered_columns();
        add_single_piece_patterns();
        add_new_columns();
        pi_.assign(model.demands.size(), 0.0);
        mu_.assign(model.stocks.size(), 0.0);
    }

    Relaxation run() {
        for (;;) {
            limits_.check_stop();
            if (exchanges_due()) add_exchanges();
            primal(lp_);
            // With the uncovered columns the program is always feasible and bounded; without
            // them every demand has a pattern on an unlimited stock.
            if (lp_.status() != 0)
                solver_failed("the linear program ended with status " +
                              std::to_string(lp_.status()));
            ++result_.rounds;
            read_duals();
            const Next next = pricing_.cheap_round(result_.rounds) && priced_cheaply()
                                  ? after_cheap_round()
                                  : exact_round();
            if (next == Next::round) continue;
            if (next == Next::solve_and_end) primal(lp_);
            break;
        }
        result_.times = times_now();
        result_.value = lp_.objectiveValue();
        return std::move(result_);
    }

private:
    // What a round leads to: another, the end, or the end after the program is solved again
    // (over the columns the round added, so that its solution is the last program's).
    enum class Next { round, end, solve_and_end };
    // Rows: one per demand (covered >= demand), then one per limited stock (bars <= available).
    void add_rows() {
        std::vector<double> lower, upper;
        for (const Demand& d : model_.demands) {
            lower.push_back(static_cast<double>(d.pieces));
            upper.push_back(COIN_DBL_MAX);
        }
        for (std::size_t j = 0; j < model_.stocks.size(); ++j) {
            if (model_.stocks[j].available < 0) continue;
            stock_row_[j] = static_cast<int>(lower.size());
            lower.push_back(-COIN_DBL_MAX);
            upper.push_back(static_cast<double>(model_.stocks[j].available));
        }
        const std::vector<CoinBigIndex> starts(lower.size() + 1, 0);
        lp_.addRows(static_cast<int>(lower.size()), lower.data(), upper.data(), starts.data(),
                    nullptr, nullptr);
    }

    // Uncovered pieces, when allowed, come first: columns 0 .. demands - 1; then the patterns,
    // each at its pattern_column_.
    void add_uncovered_columns() {
        for (std::size_t i = 0; i < penalty_.size(); ++i) {
            const int row = static_cast<int>(i);
            const double one = 1.0;
            lp_.addColumn(1, &row, &one, 0.0, COIN_DBL_MAX, penalty_[i]);
        }
    }

    // One pattern of each piece alone on each stock, as many as fit.
    void add_single_piece_patterns() {
        for (std::size_t j = 0; j < model_.stocks.size(); ++j) {
            if (model_.stocks[j].available == 0) continue;
            for (std::size_t i = 0; i < model_.demands.size(); ++i) {
                const Demand& d = model_.demands[i];
                if (d.width > model_.stocks[j].capacity || d.pieces == 0) continue;
                patterns_.add(Pattern{
                    j,
                    {{i, std::min<std::int64_t>(d.pieces, model_.stocks[j].capacity / d.width)}}});
            }
        }
    }

    // The patterns of the set that are not columns yet join the program.
    void add_new_columns() {
        std::vector<int> rows;
        std::vector<double> elements;
        for (; columns_ < patterns_.size(); ++columns_) {
            const Pattern& p = patterns_[columns_];
            rows.clear();
            elements.clear();
            for (const PieceCount& c : p.pieces) {
                rows.push_back(static_cast<int>(c.demand));
                elements.push_back(static_cast<double>(c.count));
            }
            if (stock_row_[p.stock] >= 0) {
                rows.push_back(stock_row_[p.stock]);
                elements.push_back(1.0);
            }
            pattern_column_.push_back(lp_.getNumCols());
            lp_.addColumn(static_cast<int>(rows.size()), rows.data(), elements.data(), 0.0,
                          COIN_DBL_MAX, static_cast<double>(model_.stocks[p.stock].cost));
        }
    }

    // Counts above a demand are cut down to it: the program needs no more.
    bool add_pattern(std::size_t stock, const std::vector<std::int64_t>& counts) {
        Pattern p{stock, {}};
        for (std::size_t i = 0; i < counts.size(); ++i)
            if (counts[i] > 0)
                p.pieces.push_back({i, std::min(counts[i], model_.demands[i].pieces)});
        if (p.pieces.empty()) return false;
        const std::size_t before = patterns_.size();
        patterns_.add(std::move(p));
        return patterns_.size() > before;
    }

    // A longer piece cut down serves a shorter one (demands are longest first): at no cost, a
    // piece of demand i - 1 covers one of demand i. Every plan of the program with these columns
    // becomes one without them, of the same cost, by swapping such pieces in their patterns, so
    // the optimum is unchanged; its duals are then ordered as the lengths are (pi_{i-1} >= pi_i),
    // which takes the generation to its bound in fewer rounds. Their solution, though, cuts
    // longer pieces for shorter ones, which the roundings read as surplus and shortage, so they
    // join only once the generation has taken a third of its time without settling, and go
    // again (bounds 0) once it settles or no column improves it (RelaxationLimits::exchanges).
    // Only where the generation is long in rounds: a first program of thousands of lengths takes
    // its time in CLP, where these columns would only slow it.
    bool exchanges_due() const {
        using Exchanges = RelaxationLimits::Exchanges;
        return exchange_columns_.empty() && model_.demands.size() > 1 && !settled_ &&
               (limits_.exchanges == Exchanges::from_the_start ||
                (limits_.exchanges == Exchanges::when_slow && result_.rounds >= 50 &&
                 std::chrono::steady_clock::now() >= exchanges_from_));
    }

    void add_exchanges() {
        for (std::size_t i = 1; i < model_.demands.size(); ++i) {
            const int pair[2] = {static_cast<int>(i - 1), static_cast<int>(i)};
            const double moved[2] = {-1.0, 1.0};
            exchange_columns_.push_back(lp_.getNumCols());
            lp_.addColumn(2, pair, moved, 0.0, COIN_DBL_MAX, 0.0);
        }
        exchanging_ = true;
    }

    void drop_exchanges() {
        for (int k : exchange_columns_) lp_.setColumnUpper(k, 0.0);
        exchanging_ = false;
    }

    // The program's duals, clamped into the signs the bound needs, price the next patterns.
    void read_duals() {
        const double* duals = lp_.dualRowSolution();
        for (std::size_t i = 0; i < pi_.size(); ++i) {
            pi_[i] = std::max(0.0, duals[i]);
            if (!penalty_.empty()) pi_[i] = std::min(pi_[i], penalty_[i]);
        }
        pricing_.set_values(pi_);
        for (std::size_t j = 0; j < mu_.size(); ++j)
            mu_[j] = stock_row_[j] >= 0 ? std::min(0.0, duals[stock_row_[j]]) : 0.0;
    }

    // The fillings that improve the program at the duals of this round join the set.
    bool add_improving(const std::vector<KnapsackFill>& fills) {
        bool added = false;
        for (std::size_t j = 0; j < model_.stocks.size(); ++j) {
            if (model_.stocks[j].available == 0) continue;
            const double cost = static_cast<double>(model_.stocks[j].cost);
            if (fills[j].value - mu_[j] > cost * (1.0 + improving))
                added = add_pattern(j, fills[j].counts) || added;
        }
        return added;
    }

    // While a cheap tier finds improving patterns, the exact pricing (whose table over a long
    // bar takes milliseconds a round) is needed only now and then, for the bound.
    bool priced_cheaply() {
        return pricing_.priced_cheaply(
            [this](const std::vector<KnapsackFill>& fills) { return add_improving(fills); });
    }

    Next after_cheap_round() {
        add_new_columns();
        return until_.over() ? Next::solve_and_end : Next::round;
    }

    // A round priced exactly: the bound of its duals, its columns, and whether the generation
    // has what it was for.
    Next exact_round() {
        const std::vector<KnapsackFill> fills = pricing_.exact_fills();
        keep_bound(fills);
        bool all_exact = true;
        for (std::size_t j = 0; j < model_.stocks.size(); ++j)
            all_exact = all_exact && (model_.stocks[j].available == 0 || fills[j].exact);
        const bool added = add_improving(fills);
        add_new_columns();
        if (!added) {
            if (exchanging_) return without_exchanges();
            result_.optimal = all_exact;
            return Next::end;
        }
        if (static_cast<double>(integer_bound(result_.bound, step_)) >= limits_.bound_wanted)
            return Next::end;
        if (bound_settled()) {
            settle();
            if (exchanging_) return without_exchanges();
            if (limits_.settled_bound_ends) return Next::end;
            if (result_.settled_times.empty()) result_.settled_times = times_now();
        }
        return until_.over() ? Next::solve_and_end : Next::round;
    }

    Next without_exchanges() {
        drop_exchanges();
        return Next::round;
    }

    void keep_bound(const std::vector<KnapsackFill>& fills) {
        RelaxationDuals scaled;
        const double farley = farley_bound(model_, pi_, mu_, fills, scaled);
        if (farley >= result_.bound || result_.duals.pi.empty()) {
            result_.bound = std::max(result_.bound, farley);
            result_.duals = std::move(scaled);
        }
    }

    // The program's value only falls towards the bound from here, so once both round up to the
    // same multiple of the cost step no more columns can raise the whole-number bound.
    bool bound_settled() const {
        return integer_bound(result_.bound, step_) >= integer_bound(lp_.objectiveValue(), step_);
    }

    // Past the settled bound the generation goes on towards the optimum for at most as long
    // again as it took to settle (some orders reach it soon after, others would spend the rest
    // of the time short of it), and at least a tenth of what is left, so that small programs
    // end at the optimum.
    void settle() {
        if (settled_) return;
        settled_ = true;
        const auto now = std::chrono::steady_clock::now();
        const auto left = until_.deadline - now;
        until_.deadline = now + std::min(left, std::max(now - started_, left / 10));
    }

    std::vector<double> times_now() const {
        const double* x = lp_.primalColumnSolution();
        std::vector<double> times;
        for (int k : pattern_column_) times.push_back(x[k]);
        return times;
    }

    const CuttingModel& model_;
    const std::vector<double>& penalty_;
    const RelaxationLimits& limits_;
    PatternSet& patterns_;
    const Units step_;
    const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    Limits until_;  // the limits, with the deadline brought in once the bound settles
    const std::chrono::steady_clock::time_point exchanges_from_;
    ClpSimplex lp_;  // its own message handler: nothing shared with another thread's program
    std::vector<int> stock_row_;
    std::vector<int> pattern_column_;
    std::size_t columns_ = 0;  // patterns of the set that are columns already
    std::vector<int> exchange_columns_;
    bool exchanging_ = false, settled_ = false;
    ColumnPricing pricing_;
    std::vector<double> pi_, mu_;
    Relaxation result_;
};

}  // namespace

Relaxation solve_relaxation(const CuttingModel& model, const std::vector<double>& penalty,
                            const RelaxationLimits& limits, PatternSet& patterns) {
    return Generation(model, penalty, limits, patterns).run();
}

}  // namespace rebarcut
