#include "search/pattern_enumeration.h"

#include <algorithm>
#include <queue>
#include <set>
#include <span>
#include <vector>

namespace rebarcut {

// The search skips a block of patterns only with a proof that none of them is valid.
//
// The proof rests on monotonicity. A level product fl(piece * count) is monotone in the count,
// non-decreasing for a positive piece and non-increasing for a negative one; every rounded
// addition fl(a + b) is non-decreasing in a and in b; so every partial sum of the used length,
// and the used length itself, is monotone in each count, and fl(stock - used) is non-increasing
// in the used length. Over a box of patterns (some counts fixed, the rest free within their
// limits) the used length therefore takes its least and greatest values at two corners, which
// are evaluated exactly, in the same summation order as every pattern. When the remnants of both
// corners show that no remnant of the box can lie in [0, smallest), the whole box is counted as
// examined and skipped. The same two corners, as functions of one level's count, are monotone, so
// the counts of a level that can lead to a valid pattern form one interval, found by search.

namespace {

constexpr int group_size = 10;

// A level whose feasible counts far outnumber the patterns of the levels after it is swept
// instead of stepped: see sweep_level.
constexpr std::uint64_t sweep_most_deeper_patterns = 4096;
constexpr std::uint64_t sweep_counts_per_deeper_pattern = 64;

/// A partial used length: the sum of the finished groups and of the group in hand.
struct PartialSum {
    double finished = 0.0;
    double group = 0.0;
    int group_index = 0;

    /// Adds the product of a level of group g; levels come in increasing order.
    void add(double product, int g) {
        if (g != group_index) {
            finished = finished + group;
            group = 0.0;
            group_index = g;
        }
        group = group + product;
    }
    double used() const { return finished + group; }
};

/// A level's product at one corner of a box, with its group.
struct CornerTerm {
    double product;
    int group;
};

/// Patterns of a block: exact below 2^64, else a rounded double.
struct BlockSize {
    std::uint64_t exact = 1;
    double rounded = 1.0;
    bool overflow = false;

    BlockSize times(std::uint64_t factor) const {
        BlockSize b;
        b.overflow = overflow || __builtin_mul_overflow(exact, factor, &b.exact);
        b.rounded = rounded * static_cast<double>(factor);
        return b;
    }
};

class Enumeration {
public:
    Enumeration(const StockLevels& s, SearchCounters& counters, PatternSink& sink)
        : s_(s), counters_(counters), sink_(sink), counts_(s.levels, 0) {
        for (int k = 0; k < s.levels; ++k) {
            if (s.limit[k] > 0) active_.push_back(k);
        }
        const int n = static_cast<int>(active_.size());
        min_tail_.resize(n + 1);
        max_tail_.resize(n + 1);
        block_.resize(n + 1);
        last_feasible_.assign(n, {0, 0});
        // Tails hold only the non-zero corner products: adding 0 changes no sum.
        for (int a = n - 1; a >= 0; --a) {
            const int k = active_[a];
            const double full = s.piece[k] * static_cast<double>(s.limit[k]);
            min_tail_[a] = min_tail_[a + 1];
            max_tail_[a] = max_tail_[a + 1];
            auto& tail = s.piece[k] > 0 ? max_tail_[a] : min_tail_[a];
            tail.insert(tail.begin(), CornerTerm{full, k / group_size});
        }
        block_[n] = BlockSize{};
        for (int a = n - 1; a >= 0; --a) {
            block_[a] = block_[a + 1].times(static_cast<std::uint64_t>(s.limit[active_[a]]) + 1);
        }
    }

    void run() {
        if (!(s_.smallest > 0)) {
            // [0, smallest) is empty: no remnant can be valid.
            skip(block_[0], 1);
            return;
        }
        if (active_.empty()) {
            const double remnant = s_.stock - PartialSum{}.used();
            counters_.examine_one();
            if (is_valid(remnant)) report(remnant);
            return;
        }
        level(0, PartialSum{});
    }

private:
    bool is_valid(double remnant) const { return remnant < s_.smallest && remnant >= 0; }

    void report(double remnant) {
        sink_.valid_pattern(counters_.next_valid(), counts_, remnant, s_.stock);
    }

    void skip(const BlockSize& block, std::uint64_t times) {
        if (times == 0) return;
        const BlockSize b = block.times(times);
        if (b.overflow) {
            counters_.examine_block(b.rounded);
        } else {
            counters_.examine_block(b.exact);
        }
    }

    static double complete(PartialSum sum, const std::vector<CornerTerm>& tail) {
        for (const CornerTerm& t : tail) sum.add(t.product, t.group);
        return sum.used();
    }

    PartialSum with_count(const PartialSum& sum, int k, std::int64_t c) const {
        PartialSum next = sum;
        next.add(s_.piece[k] * static_cast<double>(c), k / group_size);
        return next;
    }

    // Some completion leaves a remnant >= 0: true for the low counts of a positive piece.
    bool can_reach_zero(const PartialSum& sum, int a, std::int64_t c) const {
        return s_.stock - complete(with_count(sum, active_[a], c), min_tail_[a + 1]) >= 0;
    }
    // Some completion leaves a remnant < smallest: true for the high counts of a positive piece.
    bool can_reach_below_smallest(const PartialSum& sum, int a, std::int64_t c) const {
        return s_.stock - complete(with_count(sum, active_[a], c), max_tail_[a + 1]) < s_.smallest;
    }

    /// First c in [0, last] where pred turns true (pred is false, then true), or last + 1.
    /// Gallops out from hint, then halves: a huge limit costs a few dozen probes, and an answer
    /// near the hint one or two.
    template <class Pred>
    static std::int64_t first_true(std::int64_t last, Pred pred, std::int64_t hint = 0) {
        hint = std::clamp<std::int64_t>(hint, 0, last);
        std::int64_t low, high;  // pred(low) is false (or low is -1), pred(high) is true
        if (pred(hint)) {
            high = hint;
            std::int64_t step = 1;
            low = high - step;
            while (low >= 0 && pred(low)) {
                high = low;
                step *= 2;
                low = high - step;
            }
            low = std::max<std::int64_t>(low, -1);
        } else {
            low = hint;
            std::int64_t step = 1;
            high = low + step;
            while (high <= last && !pred(high)) {
                low = high;
                step *= 2;
                high = low + step;
            }
            if (high > last) {
                if (low == last || !pred(last)) return last + 1;
                high = last;
            }
        }
        while (high - low > 1) {
            const std::int64_t mid = low + (high - low) / 2;
            (pred(mid) ? high : low) = mid;
        }
        return high;
    }

    /// Counts of level a that can lead to a valid pattern: one interval [lo, hi].
    /// The searches start from where they ended for the previous node of the same level, which
    /// is usually close by.
    std::pair<std::int64_t, std::int64_t> feasible_counts(const PartialSum& sum, int a) {
        const std::int64_t last = s_.limit[active_[a]];
        auto zero = [&](std::int64_t c) { return can_reach_zero(sum, a, c); };
        auto below = [&](std::int64_t c) { return can_reach_below_smallest(sum, a, c); };
        std::int64_t& lo = last_feasible_[a].first;
        std::int64_t& hi = last_feasible_[a].second;
        if (s_.piece[active_[a]] > 0) {
            lo = first_true(last, below, lo);
            hi = first_true(
                     last, [&](std::int64_t c) { return !zero(c); }, hi + 1) -
                 1;
        } else {
            lo = first_true(last, zero, lo);
            hi = first_true(
                     last, [&](std::int64_t c) { return !below(c); }, hi + 1) -
                 1;
        }
        return last_feasible_[a];
    }

    void level(int a, const PartialSum& sum) {
        const int k = active_[a];
        const std::int64_t last = s_.limit[k];
        const auto [lo, hi] = feasible_counts(sum, a);
        if (lo > hi) {
            skip(block_[a], 1);
            return;
        }
        skip(block_[a + 1], static_cast<std::uint64_t>(last - (hi - lo)));
        const bool deepest = a + 1 == static_cast<int>(active_.size());
        const BlockSize& deeper = block_[a + 1];
        if (!deepest && !deeper.overflow && deeper.exact <= sweep_most_deeper_patterns &&
            static_cast<std::uint64_t>(hi - lo + 1) / sweep_counts_per_deeper_pattern >
                deeper.exact) {
            sweep_level(a, sum, lo, hi);
            return;
        }
        for (std::int64_t c = lo; c <= hi; ++c) {
            counts_[k] = c;
            const PartialSum next = with_count(sum, k, c);
            if (deepest) {
                // No level follows: the corners are the pattern itself, and it is valid.
                counters_.examine_one();
                report(s_.stock - next.used());
            } else {
                level(a + 1, next);
            }
        }
        counts_[k] = 0;
    }

    /// A pattern of the levels after the swept one, with the counts where it is valid.
    struct DeeperPattern {
        std::vector<std::int64_t> counts;   // of the levels after the swept one
        std::vector<CornerTerm> terms;      // their non-zero products
        std::int64_t first = 0, last = -1;  // counts of the swept level that make it valid
    };

    // For a level with a huge range of counts (a stock of 10^9 and a piece of 1) and few
    // patterns below it, stepping through the counts would cost far more than the valid
    // patterns. With the deeper counts fixed, the remnant is monotone in this level's count, so
    // the counts that make each deeper pattern valid form one interval, found by search. A sweep
    // over the counts then writes, for each count, the deeper patterns whose interval holds it,
    // in their own order: the same patterns in the same order as stepping, at a cost that
    // follows the valid ones.
    void sweep_level(int a, const PartialSum& sum, std::int64_t lo, std::int64_t hi) {
        const int k = active_[a];
        std::vector<DeeperPattern> alive;
        DeeperPattern d;
        const int first_deeper = a + 1, levels = static_cast<int>(active_.size());
        d.counts.assign(levels - first_deeper, 0);
        for (;;) {
            d.terms.clear();
            for (int b = first_deeper; b < levels; ++b) {
                const std::int64_t c = d.counts[b - first_deeper];
                if (c != 0) {
                    d.terms.push_back(
                        {s_.piece[active_[b]] * static_cast<double>(c), active_[b] / group_size});
                }
            }
            find_valid_counts(sum, k, lo, hi, d);
            if (d.first <= d.last) alive.push_back(d);
            int b = levels - 1;
            while (b >= first_deeper && d.counts[b - first_deeper] == s_.limit[active_[b]]) {
                d.counts[b - first_deeper] = 0;
                --b;
            }
            if (b < first_deeper) break;
            ++d.counts[b - first_deeper];
        }

        std::vector<std::size_t> by_first(alive.size());
        for (std::size_t i = 0; i < alive.size(); ++i) by_first[i] = i;
        std::sort(by_first.begin(), by_first.end(),
                  [&](std::size_t x, std::size_t y) { return alive[x].first < alive[y].first; });
        using Ending = std::pair<std::int64_t, std::size_t>;
        std::priority_queue<Ending, std::vector<Ending>, std::greater<>> endings;
        std::set<std::size_t> holding;  // alive patterns valid at the count in hand, in order
        std::uint64_t found = 0;
        std::size_t next = 0;
        std::int64_t c = lo;
        while (next < by_first.size() || !holding.empty()) {
            if (holding.empty()) c = std::max(c, alive[by_first[next]].first);
            while (next < by_first.size() && alive[by_first[next]].first <= c) {
                holding.insert(by_first[next]);
                endings.push({alive[by_first[next]].last, by_first[next]});
                ++next;
            }
            counts_[k] = c;
            const PartialSum with_c = with_count(sum, k, c);
            for (std::size_t i : holding) {
                const DeeperPattern& p = alive[i];
                for (int b = first_deeper; b < levels; ++b)
                    counts_[active_[b]] = p.counts[b - first_deeper];
                counters_.examine_one();
                ++found;
                report(s_.stock - complete(with_c, p.terms));
            }
            ++c;
            while (!endings.empty() && endings.top().first < c) {
                holding.erase(endings.top().second);
                endings.pop();
            }
        }
        for (int b = a; b < levels; ++b) counts_[active_[b]] = 0;
        // Every other pattern of the swept counts was proven invalid by its interval search.
        const BlockSize swept = block_[a + 1].times(static_cast<std::uint64_t>(hi - lo + 1));
        if (swept.overflow) {
            counters_.examine_block(swept.rounded - static_cast<double>(found));
        } else {
            counters_.examine_block(swept.exact - found);
        }
    }

    /// The counts of level k in [lo, hi] that make the pattern valid with the deeper counts of d.
    void find_valid_counts(const PartialSum& sum, int k, std::int64_t lo, std::int64_t hi,
                           DeeperPattern& d) const {
        auto remnant = [&](std::int64_t i) {
            return s_.stock - complete(with_count(sum, k, lo + i), d.terms);
        };
        auto at_least_zero = [&](std::int64_t i) { return remnant(i) >= 0; };
        auto below_smallest = [&](std::int64_t i) { return remnant(i) < s_.smallest; };
        const std::int64_t range = hi - lo;
        std::int64_t first, after_last;
        if (s_.piece[k] > 0) {
            first = first_true(range, below_smallest);
            after_last = first_true(range, [&](std::int64_t i) { return !at_least_zero(i); });
        } else {
            first = first_true(range, at_least_zero);
            after_last = first_true(range, [&](std::int64_t i) { return !below_smallest(i); });
        }
        d.first = lo + first;
        d.last = lo + after_last - 1;
    }

    const StockLevels& s_;
    SearchCounters& counters_;
    PatternSink& sink_;
    std::vector<std::int64_t> counts_;
    std::vector<int> active_;  // levels with a limit above 0; the others hold count 0 only
    std::vector<std::vector<CornerTerm>> min_tail_, max_tail_;          // corners of levels a.. on
    std::vector<BlockSize> block_;                                      // patterns of levels a.. on
    std::vector<std::pair<std::int64_t, std::int64_t>> last_feasible_;  // search hints
};

}  // namespace

void enumerate_patterns(const StockLevels& levels, SearchCounters& counters, PatternSink& sink) {
    if (!levels.has_patterns) return;
    Enumeration(levels, counters, sink).run();
}

}  // namespace rebarcut
