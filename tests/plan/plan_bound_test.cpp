// The bound a plan states against the true optimum, on many small orders of a shop's kind: a few
// piece lengths in millimetres, a few stock lengths, small quantities, limited and unlimited
// stock, at short time limits, with one search thread and with several, and the solves running
// side by side so that their timings vary. The optimum comes from a plain exhaustive search over
// patterns, nothing of the solver's. A bound raised by a proof that did not finish, or raised
// twice for one proof, shows here as a bound above the optimum, a plan called optimal above it,
// or a solve that fails with "the lower bound ... exceeds the plan's cost".
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "order/csv_table.h"
#include "order/plan_error.h"
#include "plan/plan_solver.h"

namespace rebarcut {
namespace {

constexpr Units none = std::numeric_limits<Units>::max();

// A small order and its stock, as the tables would give them.
struct SmallOrder {
    std::vector<Units> lengths;           // distinct piece lengths
    std::vector<std::int64_t> quantity;   // per length
    std::vector<Units> stock;             // stock lengths
    std::vector<std::int64_t> available;  // per stock, -1 unlimited
    std::vector<Units> cost;              // per stock
    Units kerf = 0;
    double seconds = 1.0;
    unsigned search_threads = 0;

    std::string text() const {
        std::string s = "order:";
        for (std::size_t i = 0; i < lengths.size(); ++i)
            s += " " + std::to_string(lengths[i]) + "x" + std::to_string(quantity[i]);
        s += " | stock:";
        for (std::size_t j = 0; j < stock.size(); ++j)
            s += " " + std::to_string(stock[j]) + "(" +
                 (available[j] < 0 ? std::string("unlimited") : std::to_string(available[j])) +
                 ", " + std::to_string(cost[j]) + ")";
        return s + " | kerf " + std::to_string(kerf) + " | " + std::to_string(seconds) + " s, " +
               std::to_string(search_threads) + " search threads";
    }
};

PlanInput input_of(const SmallOrder& o) {
    std::string order = "length,qty\n", stock = "length,available,cost\n";
    for (std::size_t i = 0; i < o.lengths.size(); ++i)
        order += std::to_string(o.lengths[i]) + "," + std::to_string(o.quantity[i]) + "\n";
    for (std::size_t j = 0; j < o.stock.size(); ++j)
        stock += std::to_string(o.stock[j]) + "," +
                 (o.available[j] < 0 ? std::string() : std::to_string(o.available[j])) + "," +
                 std::to_string(o.cost[j]) + "\n";
    return make_plan_input(parse_csv_table(order, "ORDER.CSV"), "ORDER.CSV",
                           parse_csv_table(stock, "STOCK.CSV"), "STOCK.CSV",
                           std::to_string(o.kerf));
}

// The least cost of cutting exactly `need` from the stock, by trying, at each state, every
// pattern that holds the first piece still needed (some bar must hold it); none when the stock
// cannot. The state is what is still needed and the bars of each limited stock used, memoized.
class ExactOptimum {
public:
    explicit ExactOptimum(const SmallOrder& o) : o_(o) {
        for (std::size_t j = 0; j < o.stock.size(); ++j) {
            std::vector<std::int64_t> counts(o.lengths.size(), 0);
            add_patterns(j, 0, o.stock[j] + o.kerf, counts);
        }
    }

    Units of(const std::vector<std::int64_t>& need) {
        need_radix_.clear();
        std::size_t states = 1;
        for (std::int64_t n : need) {
            need_radix_.push_back(n + 1);
            states *= static_cast<std::size_t>(n + 1);
        }
        for (std::int64_t a : o_.available) states *= static_cast<std::size_t>(a < 0 ? 1 : a + 1);
        memo_.assign(states, unknown);
        std::vector<std::int64_t> used(o_.stock.size(), 0);
        std::vector<std::int64_t> left = need;
        return cheapest(left, used);
    }

private:
    static constexpr Units unknown = -1;

    void add_patterns(std::size_t j, std::size_t i, Units room, std::vector<std::int64_t>& counts) {
        if (i == counts.size()) {
            if (std::any_of(counts.begin(), counts.end(), [](std::int64_t c) { return c > 0; }))
                patterns_.push_back({j, counts});
            return;
        }
        for (std::int64_t n = 0; n <= o_.quantity[i] && n * (o_.lengths[i] + o_.kerf) <= room;
             ++n) {
            counts[i] = n;
            add_patterns(j, i + 1, room - n * (o_.lengths[i] + o_.kerf), counts);
        }
        counts[i] = 0;
    }

    std::size_t index(const std::vector<std::int64_t>& left,
                      const std::vector<std::int64_t>& used) const {
        std::size_t at = 0;
        for (std::size_t i = 0; i < left.size(); ++i)
            at = at * static_cast<std::size_t>(need_radix_[i]) + static_cast<std::size_t>(left[i]);
        for (std::size_t j = 0; j < used.size(); ++j)
            if (o_.available[j] >= 0)
                at = at * static_cast<std::size_t>(o_.available[j] + 1) +
                     static_cast<std::size_t>(used[j]);
        return at;
    }

    Units cheapest(std::vector<std::int64_t>& left, std::vector<std::int64_t>& used) {
        std::size_t first = 0;
        while (first < left.size() && left[first] == 0) ++first;
        if (first == left.size()) return 0;
        Units& known = memo_[index(left, used)];
        if (known != unknown) return known;
        Units best = none;
        for (const Pattern& p : patterns_) {
            if (p.counts[first] == 0) continue;
            if (o_.available[p.stock] >= 0 && used[p.stock] >= o_.available[p.stock]) continue;
            std::vector<std::int64_t> rest = left;
            for (std::size_t i = 0; i < rest.size(); ++i)
                rest[i] = std::max<std::int64_t>(0, rest[i] - p.counts[i]);
            ++used[p.stock];
            const Units after = cheapest(rest, used);
            --used[p.stock];
            if (after != none) best = std::min(best, o_.cost[p.stock] + after);
        }
        memo_[index(left, used)] = best;
        return best;
    }

    struct Pattern {
        std::size_t stock;
        std::vector<std::int64_t> counts;
    };
    const SmallOrder& o_;
    std::vector<Pattern> patterns_;
    std::vector<std::int64_t> need_radix_;
    std::vector<Units> memo_;
};

// Orders like those the faults were found on: two or three lengths of a few metres, stock of 6 to
// 12 m, quantities up to a few dozen of one length and a few of the others.
SmallOrder random_order(std::mt19937_64& random, int round) {
    SmallOrder o;
    const auto pick = [&](std::int64_t lo, std::int64_t hi) {
        return lo + static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(hi - lo + 1));
    };
    const int lengths = static_cast<int>(pick(1, 3));
    std::size_t states = 1;
    while (static_cast<int>(o.lengths.size()) < lengths) {
        const Units length = pick(900, 6500);
        if (std::find(o.lengths.begin(), o.lengths.end(), length) != o.lengths.end()) continue;
        std::int64_t q = o.lengths.empty() ? pick(1, 40) : pick(1, 12);
        while (states * static_cast<std::size_t>(q + 1) > 3000) q /= 2;
        q = std::max<std::int64_t>(q, 1);
        states *= static_cast<std::size_t>(q + 1);
        o.lengths.push_back(length);
        o.quantity.push_back(q);
    }
    const int stocks = static_cast<int>(pick(1, 3));
    const Units longest = *std::max_element(o.lengths.begin(), o.lengths.end());
    while (static_cast<int>(o.stock.size()) < stocks) {
        const Units length = 1000 * pick(6, 12);
        if (std::find(o.stock.begin(), o.stock.end(), length) != o.stock.end()) continue;
        o.stock.push_back(length);
        o.available.push_back(random() % 3 == 0 ? pick(1, 6) : -1);
        o.cost.push_back(random() % 4 == 0 ? pick(1, 12) * 100 : length);
    }
    // Every piece fits the longest bar; one stock is unlimited in most rounds, so that most
    // orders can be covered.
    const std::size_t top = static_cast<std::size_t>(
        std::max_element(o.stock.begin(), o.stock.end()) - o.stock.begin());
    if (o.stock[top] < longest) o.stock[top] = 1000 * ((longest + 999) / 1000);
    if (random() % 4 != 0) o.available[top] = -1;
    o.kerf = random() % 4 == 0 ? pick(1, 5) : 0;
    static constexpr double limits[] = {0.2, 0.5, 1.0, 1.0};
    o.seconds = limits[round % 4];
    o.search_threads = (round / 4) % 2 == 0 ? 1u : 0u;
    return o;
}

// What one solve showed against the optimum, or empty when it kept every promise; `proven`
// counts the plans called optimal.
std::string checked(const SmallOrder& o, int* proven = nullptr) {
    const PlanInput in = input_of(o);
    SolveOptions options;
    options.deadline = deadline_after(std::chrono::steady_clock::now(), o.seconds);
    options.search_threads = o.search_threads;
    Plan plan;
    try {
        plan = solve_plan(in, options);
    } catch (const PlanError& e) {
        return o.text() + ": the solve failed: " + e.what();
    }
    // The pieces the plan cuts, per distinct length (the order's rows are its lengths here).
    std::vector<std::int64_t> cut = o.quantity;
    for (const Shortage& s : plan.shortage) cut[s.order] -= s.missing;
    ExactOptimum exact(o);
    const Units whole = exact.of(o.quantity);
    const Units covered = plan.shortage.empty() ? whole : exact.of(cut);
    std::string faults;
    const auto fault = [&](const std::string& what) {
        faults += o.text() + ": " + what + " (cost " + std::to_string(plan.cost) + ", bound " +
                  std::to_string(plan.lower_bound) + ", optimum " +
                  (covered == none ? std::string("none") : std::to_string(covered)) +
                  (plan.optimal ? ", called optimal" : "") + ")\n";
    };
    if (covered == none) {
        fault("the plan cuts what the stock cannot");
        return faults;
    }
    if (plan.optimal && proven) ++*proven;
    if (plan.lower_bound > covered) fault("the bound is above the optimum");
    if (plan.cost < covered) fault("the plan costs less than the optimum");
    if (plan.optimal && plan.cost != covered) fault("called optimal above the optimum");
    if (!plan.shortage.empty() && plan.shortage_proven && whole != none)
        fault("a shortage called proven where the stock covers the order");
    return faults;
}

// Runs the orders on a few threads at once (the machine's load varies the solves' timings the way
// a busy shop PC does) and reports every fault with its order.
void expect_sound(int rounds, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    std::vector<SmallOrder> orders;
    for (int round = 0; round < rounds; ++round) orders.push_back(random_order(random, round));
    std::mutex lock;
    std::string faults;
    int proven = 0;
    std::size_t next = 0;
    const auto work = [&] {
        for (;;) {
            std::size_t k;
            {
                const std::lock_guard hold(lock);
                if (next == orders.size()) return;
                k = next++;
            }
            int optimal = 0;
            const std::string found = checked(orders[k], &optimal);
            const std::lock_guard hold(lock);
            faults += found;
            proven += optimal;
        }
    };
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) workers.emplace_back(work);
    for (std::thread& t : workers) t.join();
    EXPECT_EQ(faults, "");
    // The bound is tight on many of them: a check of bounds that are all 0 would prove nothing.
    // How many are proven within their limits depends on the machine's load (three in four on a
    // quiet machine, fewer under the sanitizers on a busy one), so only half is asked here.
    EXPECT_GT(proven, rounds / 2);
}

// The orders the faults were first seen on, each at the limits and thread counts that showed them.
TEST(PlanBound, TheOrdersThatShowedUnsoundBounds) {
    const SmallOrder cases[] = {
        // Proven optimal at 56000; 55000 is 6000 [4525], 9000 [4525 + 3062], 4 x 10000 [3 x 3062].
        {{4525, 3062}, {2, 13}, {6000, 9000, 10000}, {-1, -1, -1}, {6000, 9000, 10000}},
        // 5807.4 x 1 and 2441 x 40 on 12000, 11000 and 9000 (here in tenths): refused, its bound
        // a step above its plan's cost.
        {{58074, 24410}, {1, 40}, {120000, 110000, 90000}, {-1, -1, -1}, {120000, 110000, 90000}},
        // CBC over a list of two patterns, a program of two rows.
        {{2355, 1466}, {5, 20}, {9000, 11000}, {-1, -1}, {9000, 11000}},
    };
    std::string faults;
    for (const SmallOrder& base : cases)
        for (const unsigned threads : {1u, 0u})
            for (const double seconds : {0.2, 1.0})
                for (int again = 0; again < 3; ++again) {
                    SmallOrder o = base;
                    o.seconds = seconds;
                    o.search_threads = threads;
                    faults += checked(o);
                }
    EXPECT_EQ(faults, "");
}

// Many small random orders; also run pinned to one core (tests/CMakeLists.txt), where the
// searches aside and the integer steps take turns on it.
TEST(PlanBound, IsNeverAboveTheOptimumOnSmallOrders) {
    // 1500 orders: fewer missed the bound raised twice in most runs. A third under the sanitizers,
    // which run each solve several times slower.
#if defined(__SANITIZE_ADDRESS__)
    int rounds = 500;
#else
    int rounds = 1500;
#endif
    if (const char* asked = std::getenv("REBARCUT_BOUND_ROUNDS")) rounds = std::atoi(asked);
    expect_sound(rounds, 30);
}

}  // namespace
}  // namespace rebarcut
