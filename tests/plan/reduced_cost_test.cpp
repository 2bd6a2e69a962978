#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "order/plan_error.h"
#include "plan/reduced_cost_patterns.h"
#include "plan/reduced_cost_search.h"
#include "plan/search_aside.h"

namespace rebarcut {
namespace {

double reduced_cost(const CuttingModel& m, const RelaxationDuals& d, const Pattern& p) {
    double value = 0.0;
    for (const PieceCount& c : p.pieces) value += d.pi[c.demand] * static_cast<double>(c.count);
    return static_cast<double>(m.stocks[p.stock].cost) - d.mu[p.stock] - value;
}

// Every pattern of the model, by trying every count vector.
void every_pattern(const CuttingModel& m, std::size_t stock, std::size_t k, Units room, Pattern& at,
                   std::vector<Pattern>& out) {
    if (k == m.demands.size()) {
        if (!at.pieces.empty()) out.push_back(at);
        return;
    }
    for (std::int64_t n = 0; n <= m.demands[k].pieces && n * m.demands[k].width <= room; ++n) {
        if (n > 0) at.pieces.push_back({k, n});
        every_pattern(m, stock, k + 1, room - n * m.demands[k].width, at, out);
        if (n > 0) at.pieces.pop_back();
    }
}

CuttingModel random_model(std::mt19937_64& random) {
    CuttingModel m;
    const int demands = 2 + static_cast<int>(random() % 5);
    for (int i = 0; i < demands; ++i) {
        const Units w = 5 + static_cast<Units>(random() % 40);
        m.demands.push_back({w, w, 1 + static_cast<std::int64_t>(random() % 3)});
    }
    m.stocks.push_back({60 + static_cast<Units>(random() % 40), -1, 100});
    if (random() % 2) m.stocks.push_back({50, 4, 80});
    return m;
}

RelaxationDuals random_duals(std::mt19937_64& random, const CuttingModel& m) {
    RelaxationDuals d;
    for (const Demand& x : m.demands)
        d.pi.push_back(random() % 4 == 0
                           ? 0.0
                           : static_cast<double>(x.width) * (0.5 + (random() % 100) / 100.0));
    for (const StockLength& s : m.stocks)
        d.mu.push_back(s.available >= 0 ? -static_cast<double>(random() % 20) : 0.0);
    return d;
}

// Against every pattern: the same set within the threshold, and, when capped, the lowest.
TEST(ReducedCostPatterns, MatchEveryPatternWithinTheThreshold) {
    std::mt19937_64 random(11);
    for (int round = 0; round < 300; ++round) {
        const CuttingModel m = random_model(random);
        const RelaxationDuals d = random_duals(random, m);
        ReducedCostLimits limits;
        limits.threshold = static_cast<double>(random() % 60);
        std::vector<double> expected;
        std::set<Pattern> within;
        double lowest = 0.0;
        for (std::size_t j = 0; j < m.stocks.size(); ++j) {
            std::vector<Pattern> all;
            Pattern at{j, {}};
            every_pattern(m, j, 0, m.stocks[j].capacity, at, all);
            for (const Pattern& p : all) {
                const double rc = reduced_cost(m, d, p);
                lowest = std::min(lowest, rc);
                if (rc <= limits.threshold) {
                    within.insert(p);
                    expected.push_back(rc);
                }
            }
        }
        const ReducedCostPatterns found = patterns_of_low_reduced_cost(m, d, limits);
        ASSERT_TRUE(found.complete);
        EXPECT_EQ(std::set<Pattern>(found.patterns.begin(), found.patterns.end()), within)
            << "round " << round;

        // The lowest are promised for duals feasible for the full program only.
        if (within.size() < 3 || lowest < 0.0) continue;
        limits.most = within.size() / 2;
        const ReducedCostPatterns capped = patterns_of_low_reduced_cost(m, d, limits);
        EXPECT_FALSE(capped.complete);
        ASSERT_EQ(capped.patterns.size(), limits.most);
        std::sort(expected.begin(), expected.end());
        for (const Pattern& p : capped.patterns)
            EXPECT_LE(reduced_cost(m, d, p), expected[limits.most - 1] + 1e-9);
    }
}

// Duals of the full program for one stock length: each piece its share of a bar by width.
RelaxationDuals by_width(const CuttingModel& m) {
    RelaxationDuals d;
    const double rate =
        static_cast<double>(m.stocks[0].cost) / static_cast<double>(m.stocks[0].capacity);
    for (const Demand& x : m.demands) {
        d.pi.push_back(rate * static_cast<double>(x.width));
        d.value += d.pi.back() * static_cast<double>(x.pieces);
    }
    d.mu.assign(m.stocks.size(), 0.0);
    return d;
}

std::vector<Pattern> within(const CuttingModel& m, const RelaxationDuals& d, double slack) {
    ReducedCostLimits limits;
    limits.threshold = slack;
    const ReducedCostPatterns found = patterns_of_low_reduced_cost(m, d, limits);
    EXPECT_TRUE(found.complete);
    return found.patterns;
}

CuttingModel bins(Units capacity, std::initializer_list<std::pair<Units, std::int64_t>> pieces) {
    CuttingModel m;
    for (const auto& [w, n] : pieces) m.demands.push_back({w, w, n});
    m.stocks.push_back({capacity, -1, capacity});
    return m;
}

TEST(ReducedCostSearch, FindsAPlanThatFillsEveryBar) {
    // Triplets that fill bars of 100 exactly, only as 50 + 30 + 20 and 45 + 35 + 20.
    const CuttingModel m = bins(100, {{50, 2}, {45, 1}, {35, 1}, {30, 2}, {20, 3}});
    const RelaxationDuals d = by_width(m);
    const ReducedCostSearchResult r = search_at_reduced_cost(m, within(m, d, 0.0), d, 0.0, {});
    ASSERT_TRUE(r.solution.has_value());
    std::int64_t bars = 0;
    for (const CutPattern& cut : r.solution->cuts) bars += cut.times;
    EXPECT_EQ(bars, 3);
    EXPECT_EQ(covered_of(m, *r.solution), (std::vector<std::int64_t>{2, 1, 1, 2, 3}));
}

TEST(ReducedCostSearch, IsExhaustedWhereNoPlanMeetsTheBound) {
    // Three pieces of 60 on bars of 100: the widths ask for 1.8 bars, the pieces for 3; so no
    // plan of 2 bars (slack 20 over the dual value 180) exists, and the search must say so.
    const CuttingModel m = bins(100, {{60, 3}});
    const RelaxationDuals d = by_width(m);
    const ReducedCostSearchResult two = search_at_reduced_cost(m, within(m, d, 20.0), d, 20.0, {});
    EXPECT_FALSE(two.solution.has_value());
    EXPECT_TRUE(two.exhausted);
    const ReducedCostSearchResult three =
        search_at_reduced_cost(m, within(m, d, 120.0), d, 120.0, {});
    EXPECT_TRUE(three.solution.has_value());
}

TEST(ReducedCostSearch, KeepsToLimitedStock) {
    // Two bars of 100 only: 50 + 50 and 50 + 50 cover four pieces; a third piece pair has no bar.
    CuttingModel m = bins(100, {{50, 6}});
    m.stocks[0].available = 2;
    RelaxationDuals d = by_width(m);
    const ReducedCostSearchResult r =
        search_at_reduced_cost(m, within(m, d, 1000.0), d, 1000.0, {});
    EXPECT_FALSE(r.solution.has_value());
    EXPECT_TRUE(r.exhausted);
}

// A stop asked for reaches the caller from whichever search side by side saw it.
TEST(ReducedCostSearch, StopsSideBySide) {
    // Many pieces that no plan within the slack covers, so the search runs until stopped.
    const CuttingModel m = bins(1000, {{301, 40}, {302, 40}, {303, 40}, {397, 40}, {398, 40}});
    const RelaxationDuals d = by_width(m);
    const std::atomic<bool> stop{true};
    ReducedCostSearchLimits limits;
    limits.stop = &stop;
    limits.threads = 4;
    EXPECT_THROW(search_at_reduced_cost(m, within(m, d, 500.0), d, 500.0, limits), PlanError);
}

// A search aside gives what the search gives, in the caller's thread: a plan, or the proof that
// none is within the slack.
TEST(SearchAside, GivesWhatTheSearchGives) {
    const CuttingModel m = bins(100, {{60, 3}});
    const RelaxationDuals d = by_width(m);
    for (const double slack : {20.0, 120.0}) {
        SearchAside aside;
        ASSERT_TRUE(aside.start(m, within(m, d, slack), d, slack, {}));
        std::optional<ReducedCostSearchResult> got;
        while (!(got = aside.take_if_ended())) std::this_thread::yield();
        const ReducedCostSearchResult direct =
            search_at_reduced_cost(m, within(m, d, slack), d, slack, {});
        EXPECT_EQ(got->solution.has_value(), direct.solution.has_value()) << slack;
        EXPECT_EQ(got->exhausted, direct.exhausted) << slack;
        EXPECT_FALSE(aside.take_if_ended()) << "taken once";
        EXPECT_FALSE(aside.finish()) << "taken once";
    }
}

// Ten lengths of 34 to 43, twenty pieces of each, on bars of 100: two pieces fit a bar, three
// never do, so every plan cuts at least 100 bars and spends 100 * 100 - 7700 = 2300 of the slack,
// the last of it only at the last bars. Within a slack of 2299 no plan exists, and the search
// can show it only by pairing the pieces in every way: far more nodes than any run visits. So a
// search over it ends only when asked, whatever the machine's speed.
CuttingModel pairs_with_no_plan(double& slack) {
    slack = 2299.0;
    return bins(100, {{34, 20},
                      {35, 20},
                      {36, 20},
                      {37, 20},
                      {38, 20},
                      {39, 20},
                      {40, 20},
                      {41, 20},
                      {42, 20},
                      {43, 20}});
}

// One that would run for long ends when its caller has enough, or goes out of scope; a stop
// asked for while it runs reaches whoever takes the result. None of it waits on the clock.
TEST(SearchAside, EndsWhenAskedAndPassesAStopOn) {
    double slack = 0.0;
    const CuttingModel m = pairs_with_no_plan(slack);
    const RelaxationDuals d = by_width(m);
    const std::vector<Pattern> patterns = within(m, d, slack);
    ReducedCostSearchLimits limits;
    limits.threads = 4;
    limits.nodes = std::numeric_limits<std::uint64_t>::max();
    {
        SearchAside aside;
        ASSERT_TRUE(aside.start(m, patterns, d, slack, limits));
        EXPECT_FALSE(aside.take_if_ended());
        const std::optional<ReducedCostSearchResult> got = aside.finish();
        ASSERT_TRUE(got);
        EXPECT_FALSE(got->solution.has_value());
        EXPECT_FALSE(got->exhausted) << "ended early is no proof";
    }
    {
        SearchAside left_running;
        ASSERT_TRUE(left_running.start(m, patterns, d, slack, limits));
    }
    std::atomic<bool> stop{false};
    limits.stop = &stop;
    SearchAside stopped;
    ASSERT_TRUE(stopped.start(m, patterns, d, slack, limits));
    stop.store(true);
    // It ends by itself once a search sees the stop, and the stop is what the taker gets.
    EXPECT_THROW(while (!stopped.take_if_ended()) std::this_thread::yield(), PlanError);
}

// A small tree may end before it is asked to: then finish gives what the search gives, and a
// search cut short never claims to have looked everywhere.
TEST(SearchAside, FinishedEarlyOrLateIsNeverAFalseProof) {
    const CuttingModel m = bins(100, {{60, 3}});
    const RelaxationDuals d = by_width(m);
    const ReducedCostSearchResult direct =
        search_at_reduced_cost(m, within(m, d, 20.0), d, 20.0, {});
    ASSERT_TRUE(direct.exhausted);
    for (int round = 0; round < 100; ++round) {
        SearchAside aside;
        ASSERT_TRUE(aside.start(m, within(m, d, 20.0), d, 20.0, {}));
        if (round % 2) std::this_thread::yield();
        const std::optional<ReducedCostSearchResult> got = aside.finish();
        ASSERT_TRUE(got);
        EXPECT_FALSE(got->solution.has_value());
    }
    double slack = 0.0;
    const CuttingModel big = pairs_with_no_plan(slack);
    ReducedCostSearchLimits limits;
    limits.nodes = 20000;  // a node limit is no proof either
    const ReducedCostSearchResult cut_short = search_at_reduced_cost(
        big, within(big, by_width(big), slack), by_width(big), slack, limits);
    EXPECT_FALSE(cut_short.solution.has_value());
    EXPECT_FALSE(cut_short.exhausted);
}

// The cheapest plan that covers the order within the stock, by trying every pattern for the
// first demand still needed (memoized on what is needed and the limited stock used).
double cheapest_cover(const CuttingModel& m, const std::vector<Pattern>& all,
                      std::vector<std::int64_t>& need, std::vector<std::int64_t>& used,
                      std::map<std::vector<std::int64_t>, double>& memo) {
    std::size_t first = 0;
    while (first < need.size() && need[first] <= 0) ++first;
    if (first == need.size()) return 0.0;
    std::vector<std::int64_t> key = need;
    for (std::int64_t& n : key) n = std::max<std::int64_t>(0, n);
    key.insert(key.end(), used.begin(), used.end());
    if (const auto known = memo.find(key); known != memo.end()) return known->second;
    double best = std::numeric_limits<double>::infinity();
    for (const Pattern& p : all) {
        const bool serves = std::any_of(p.pieces.begin(), p.pieces.end(),
                                        [&](const PieceCount& c) { return c.demand == first; });
        const StockLength& stock = m.stocks[p.stock];
        if (!serves || (stock.available >= 0 && used[p.stock] >= stock.available)) continue;
        for (const PieceCount& c : p.pieces) need[c.demand] -= c.count;
        ++used[p.stock];
        best = std::min(best,
                        static_cast<double>(stock.cost) + cheapest_cover(m, all, need, used, memo));
        --used[p.stock];
        for (const PieceCount& c : p.pieces) need[c.demand] += c.count;
    }
    memo[key] = best;
    return best;
}

// Against the cheapest plan found by trying everything: the search finds a plan exactly where
// one costs at most the duals' value plus the slack, and says it looked everywhere only where
// none does; feasible duals of every kind (pieces at no dual, limited stock at a negative one).
// A search that passed over a pattern it could still cut, on some path, would claim a proof
// here that the order refutes. Alone and side by side: every tie-break order is complete.
TEST(ReducedCostSearch, FindsAPlanExactlyWhereOneIsWithinTheSlack) {
    std::mt19937_64 random(21);
    int found_plans = 0, exhausted = 0;
    for (int round = 0; round < 400; ++round) {
        const CuttingModel m = random_model(random);
        RelaxationDuals d = random_duals(random, m);
        std::vector<Pattern> all;
        for (std::size_t j = 0; j < m.stocks.size(); ++j) {
            Pattern at{j, {}};
            every_pattern(m, j, 0, m.stocks[j].capacity, at, all);
        }
        // Scaled down until no pattern prices below zero: duals feasible for the full program.
        double scale = 1.0;
        for (const Pattern& p : all) {
            double value = 0.0;
            for (const PieceCount& c : p.pieces)
                value += d.pi[c.demand] * static_cast<double>(c.count);
            const double room = static_cast<double>(m.stocks[p.stock].cost) - d.mu[p.stock];
            if (value > room) scale = std::min(scale, room / value);
        }
        d.value = 0.0;
        for (std::size_t i = 0; i < m.demands.size(); ++i) {
            d.pi[i] *= scale * 0.999;
            d.value += d.pi[i] * static_cast<double>(m.demands[i].pieces);
        }
        for (std::size_t j = 0; j < m.stocks.size(); ++j)
            if (m.stocks[j].available >= 0)
                d.value += d.mu[j] * static_cast<double>(m.stocks[j].available);

        std::vector<std::int64_t> need;
        for (const Demand& x : m.demands) need.push_back(x.pieces);
        std::vector<std::int64_t> used(m.stocks.size(), 0);
        std::map<std::vector<std::int64_t>, double> memo;
        const double cheapest = cheapest_cover(m, all, need, used, memo);
        if (!std::isfinite(cheapest)) continue;
        // Just below, at and above the cheapest plan's cost.
        for (const double off : {-1.0, 0.0, 5.0}) {
            const double slack = std::max(0.0, cheapest - d.value + off);
            ReducedCostLimits limits;
            limits.threshold = slack;
            const ReducedCostPatterns listed = patterns_of_low_reduced_cost(m, d, limits);
            ASSERT_TRUE(listed.complete);
            ReducedCostSearchLimits search;
            search.threads = round % 2 == 0 ? 1 : 4;
            const ReducedCostSearchResult r =
                search_at_reduced_cost(m, listed.patterns, d, slack, search);
            const bool within = cheapest <= d.value + slack + 1e-6;
            EXPECT_EQ(r.solution.has_value(), within) << "round " << round << " off " << off;
            EXPECT_EQ(r.exhausted, !within) << "round " << round << " off " << off;
            if (!r.solution) {
                exhausted += r.exhausted;
                continue;
            }
            ++found_plans;
            const std::vector<std::int64_t> covered = covered_of(m, *r.solution);
            double cost = 0.0;
            for (const CutPattern& cut : r.solution->cuts)
                cost += static_cast<double>(m.stocks[cut.pattern.stock].cost * cut.times);
            for (std::size_t i = 0; i < m.demands.size(); ++i)
                EXPECT_GE(covered[i], m.demands[i].pieces) << "round " << round;
            EXPECT_LE(cost, d.value + slack + 1e-6) << "round " << round;
        }
    }
    // Both answers were put to the test many times.
    EXPECT_GT(found_plans, 200);
    EXPECT_GT(exhausted, 100);
}

}  // namespace
}  // namespace rebarcut
