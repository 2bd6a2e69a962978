#include "search/pattern_enumeration.h"

#include <algorithm>
#include <cassert>
#include <queue>
#include <set>
#include <span>
#include <tuple>
#include <vector>

#include "search/galloping_search.h"
#include "search/used_length.h"

namespace rebarcut {

// The search skips a block of patterns only with a proof that none of them is valid. Two proofs
// are used.
//
// The corner proof rests on monotonicity. Every enumerated piece is positive when the smallest
// piece is (the smallest is at most each of them), and the search has nothing to find
// otherwise, since [0, smallest) is then empty. A level product fl(piece * count) is then
// non-decreasing in the count, every rounded addition fl(a + b) is non-decreasing in a and in b,
// so every partial sum of the used length, and the used length itself, is non-decreasing in each
// count, and fl(stock - used) is non-increasing in the used length. Over a box of patterns (some
// counts fixed, the rest free within their limits) the used length therefore takes its least and
// greatest values at two corners, which are evaluated exactly, in the same summation order as
// every pattern. When the remnants of both corners show that no remnant of the box can lie in
// [0, smallest), the box is counted as examined and skipped. As functions of one level's count
// the two corners are monotone, so the counts of a level that can lead to a valid pattern form
// one interval, found by search (valid_interval).
//
// The reach proof uses the census's table (census.h) of which used lengths the levels from one
// on can add, in whole units. For a whole-number list whose used lengths stay below 2^53 every
// product and sum is a whole number that a double holds exactly, so the used length is the exact
// sum of the products and the table answers exactly: a count is tried only when a valid pattern
// completes it, and every step of the search leads to a line. Lists that the window cannot hit
// (a common step of the pieces that the remnant window misses, the parity of an odd stock with
// even pieces) are then skipped at once. For other lists, lengths a short decimal apart are
// modelled in units of a power of ten, and the window is widened by a bound on every rounding of
// the products, additions and subtraction (2^-53 of their magnitude each) and on each length's
// distance from its units; a count whose completions all miss the widened window is still proven
// invalid, but one whose completions hit it may lead to none: its hits may lie in the margin
// only (an exact fit whose rounded remnant is below 0, a remnant equal to the smallest piece in
// decimals that rounds below it, or above).
//
// The widened table still drives the search on its own, as the exact one does. A count, or a
// run of levels jumped over at 0, is skipped only on the table's false answer, which is a
// proof. A true answer only tries it, and what the exact path cannot do here is write the
// patterns it reaches unseen: each one, at the deepest level or after a jump to the end, is
// examined by its own remnant, computed in the one summation order, and written when that lies
// in [0, smallest). So the patterns written are exactly the valid ones, whatever the rounding,
// and the counts skipped and examined add up to every pattern once. The cost over the exact
// path is the patterns whose completions fall in the margin only; for everyday decimal lists
// the bound is a tiny fraction of a unit, so the margin adds one remnant value, the smallest piece
// itself, to the valid ones (eleven for ten with multiples of 2.35 over a smallest piece of 23.5),
// and exact fits are tried as before, some of them rounding below 0. Where the widened window is
// more than about twice the valid one, the corner proof leads instead.

namespace {

// A level whose feasible counts far outnumber the patterns of the levels after it is swept
// instead of stepped: see sweep_level. Sweeping costs about one interval search per deeper
// pattern, stepping at least one node per count.
constexpr std::uint64_t sweep_counts_per_deeper_pattern = 64;
// The sweep keeps its live deeper patterns in memory.
constexpr std::uint64_t sweep_most_deeper_patterns = std::uint64_t{1} << 20;

/// A level's product at one corner of a box.
struct CornerTerm {
    double product;
    int level;
};

class Enumeration {
public:
    Enumeration(const StockLevels& s, SearchCounters& counters, PatternSink& sink,
                const ReachTable* reach)
        : s_(s),
          counters_(counters),
          sink_(sink),
          reach_(reach != nullptr && reach->built() ? reach : nullptr),
          counts_(s.levels, 0) {
        for (int k = 0; k < s.levels; ++k) {
            if (s.limit[k] > 0) active_.push_back(k);
        }
        const int n = static_cast<int>(active_.size());
        max_tail_.resize(n + 1);
        block_.resize(n + 1);
        last_feasible_.assign(n, {0, 0});
        // Tails hold only the non-zero corner products: adding 0 changes no sum.
        for (int a = n - 1; a >= 0; --a) {
            const int k = active_[a];
            max_tail_[a] = max_tail_[a + 1];
            max_tail_[a].insert(max_tail_[a].begin(),
                                CornerTerm{s.piece[k] * static_cast<double>(s.limit[k]), k});
        }
        block_[n] = ExactCount(1);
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
        assert(std::all_of(active_.begin(), active_.end(), [&](int k) { return s_.piece[k] > 0; }));
        if (active_.empty()) {
            const double remnant = s_.stock - GroupedSum{}.used();
            counters_.examine_one();
            if (is_valid(remnant)) report(remnant);
            return;
        }
        const std::int64_t top = reach_ != nullptr ? reach_->top() : 0;
        if (reach_ != nullptr && !reach_->can_complete(0, top)) {
            skip(block_[0], 1);
            return;
        }
        if (reach_ != nullptr && reach_leads()) {
            if (reach_->exact()) {
                reach_level<false>(0, GroupedSum{}, top);
            } else {
                reach_level<true>(0, GroupedSum{}, top);
            }
        } else {
            level(0, GroupedSum{}, top);
        }
    }

private:
    bool is_valid(double remnant) const { return remnant < s_.smallest && remnant >= 0; }

    void report(double remnant) {
        sink_.valid_pattern(counters_.next_valid(), counts_, remnant, s_.stock);
    }

    void skip(const ExactCount& block, std::uint64_t times) {
        if (times == 0) return;
        if (times == 1) {
            counters_.examine_block(block);
        } else {
            counters_.examine_block(block.times(times));
        }
    }

    static double complete(GroupedSum sum, std::span<const CornerTerm> tail) {
        for (const CornerTerm& t : tail) sum.add(t.product, t.level);
        return sum.used();
    }

    GroupedSum with_count(const GroupedSum& sum, int k, std::int64_t c) const {
        GroupedSum next = sum;
        next.add(s_.piece[k] * static_cast<double>(c), k);
        return next;
    }

    /// The counts c in [first, first + range] of level k for which some completion by the terms
    /// from low (the least) to high (the greatest) can leave a valid remnant: the remnant of low
    /// is at least 0 and that of high below the smallest piece. Both remnants fall as c grows,
    /// so the counts form one interval [lo, hi] (empty when lo > hi). The searches start from the
    /// hints, where the previous search of the same kind ended.
    std::pair<std::int64_t, std::int64_t> valid_interval(const GroupedSum& sum, int k,
                                                         std::int64_t first, std::int64_t range,
                                                         std::span<const CornerTerm> low,
                                                         std::span<const CornerTerm> high,
                                                         std::int64_t lo_hint = 0,
                                                         std::int64_t hi_hint = 0) const {
        auto below_smallest = [&](std::int64_t i) {
            return s_.stock - complete(with_count(sum, k, first + i), high) < s_.smallest;
        };
        auto negative = [&](std::int64_t i) {
            return !(s_.stock - complete(with_count(sum, k, first + i), low) >= 0);
        };
        const std::int64_t lo = first_true(range, below_smallest, lo_hint - first);
        const std::int64_t after = first_true(range, negative, hi_hint + 1 - first);
        return {first + lo, first + after - 1};
    }

    /// Counts of active level a that can lead to a valid pattern by the corner proof.
    std::pair<std::int64_t, std::int64_t> feasible_counts(const GroupedSum& sum, int a) {
        auto& [lo, hi] = last_feasible_[a];
        const auto interval =
            valid_interval(sum, active_[a], 0, s_.limit[active_[a]], {}, max_tail_[a + 1], lo, hi);
        lo = interval.first;
        hi = interval.second;
        return interval;
    }

    /// Whether the reach table alone drives the search. An exact table always does. A widened
    /// one does while its window is at most about twice the valid window: the counts it tries in
    /// vain are those whose completions all fall in the widened margin, a few more per line.
    /// Wider margins are left to the corner proof.
    bool reach_leads() const {
        if (reach_->exact()) return true;
        const double unit_length =
            s_.piece[active_[0]] / static_cast<double>(reach_->unit_piece(0));
        const double window = static_cast<double>(reach_->most_rest(depth()) + 1);
        return window <= 2 * (s_.smallest / unit_length) + 2;
    }

    int depth() const { return static_cast<int>(active_.size()); }

    /// A pattern that the reach table leaves in its window. It is valid for certain with an
    /// exact table; with a widened one (checked) its own remnant decides.
    template <bool checked>
    void reach_leaf(double remnant) {
        counters_.examine_one();
        if (!checked || is_valid(remnant)) report(remnant);
    }

    /// A level searched by the reach table alone: left is the units left below the top of the
    /// window. Only the table's false answers skip counts; a true one tries the count, so every
    /// count skipped is proven invalid and every pattern reached is examined by its remnant.
    /// With an exact table every count tried leads to a valid pattern, unchecked.
    template <bool checked>
    void reach_level(int a, const GroupedSum& sum, std::int64_t left) {
        if (reach_->has_next_levels()) {
            // Jump over the levels that can only hold 0 here: of their patterns, only those of
            // all zeros can complete.
            const int b = reach_->next_level(a, left);
            if (b > a) {
                ExactCount jumped = block_[a];
                jumped.subtract(block_[b]);
                counters_.examine_block(jumped);
                if (b == depth()) {
                    reach_leaf<checked>(s_.stock - sum.used());
                    return;
                }
                a = b;
            }
        }
        const int k = active_[a];
        const std::int64_t last = s_.limit[k];
        const std::int64_t unit = reach_->unit_piece(a);
        const std::int64_t most = reach_->most_rest(a + 1);
        // Counts that leave more than the table's reach cannot complete; nor can those that
        // leave less than nothing. Divisions only where the reach does not already start at 0.
        std::int64_t c = left > most ? (left - most + unit - 1) / unit : 0;
        std::int64_t rest = left - c * unit;
        std::uint64_t tried = 0;
        if (a + 1 == depth()) {
            // The deepest level: every count left in the window is examined.
            for (; c <= last && rest >= 0; ++c, rest -= unit) {
                ++tried;
                counts_[k] = c;
                reach_leaf<checked>(s_.stock - with_count(sum, k, c).used());
            }
        } else {
            for (; c <= last && rest >= 0; ++c, rest -= unit) {
                if (!reach_->can_complete(a + 1, rest)) continue;
                ++tried;
                counts_[k] = c;
                reach_level<checked>(a + 1, with_count(sum, k, c), rest);
            }
        }
        counts_[k] = 0;
        skip(block_[a + 1], static_cast<std::uint64_t>(last + 1) - tried);
    }

    void level(int a, const GroupedSum& sum, std::int64_t left) {
        const int k = active_[a];
        const std::int64_t last = s_.limit[k];
        const auto [lo, hi] = feasible_counts(sum, a);
        if (lo > hi) {
            skip(block_[a], 1);
            return;
        }
        const bool deepest = a + 1 == static_cast<int>(active_.size());
        const ExactCount& deeper = block_[a + 1];
        if (!deepest && deeper.fits_u64() && deeper.low() <= sweep_most_deeper_patterns &&
            static_cast<std::uint64_t>(hi - lo + 1) / sweep_counts_per_deeper_pattern >
                deeper.low()) {
            skip(block_[a + 1], static_cast<std::uint64_t>(last - (hi - lo)));
            sweep_level(a, sum, lo, hi);
            return;
        }
        std::uint64_t tried = 0;
        const std::int64_t unit = reach_ != nullptr ? reach_->unit_piece(a) : 0;
        for (std::int64_t c = lo; c <= hi; ++c) {
            const std::int64_t rest = left - c * unit;
            if (reach_ != nullptr && !deepest && !reach_->can_complete(a + 1, rest)) continue;
            ++tried;
            counts_[k] = c;
            const GroupedSum next = with_count(sum, k, c);
            if (deepest) {
                // No level follows: the corners are the pattern itself, and it is valid.
                counters_.examine_one();
                report(s_.stock - next.used());
            } else {
                level(a + 1, next, rest);
            }
        }
        counts_[k] = 0;
        skip(block_[a + 1], static_cast<std::uint64_t>(last + 1) - tried);
    }

    /// The counts of the swept level that make one deeper pattern valid.
    struct ValidSpan {
        std::int64_t first = 0, last = -1;
    };

    // For a level with a huge range of counts (a stock of 10^9 and a piece of 1) and few
    // patterns below it, stepping through the counts would cost far more than the valid
    // patterns. With the deeper counts fixed, the remnant is monotone in this level's count, so
    // the counts that make each deeper pattern valid form one interval, found by search. A sweep
    // over the counts then writes, for each count, the deeper patterns whose interval holds it,
    // in their own order: the same patterns in the same order as stepping, at a cost that
    // follows the deeper patterns and the valid ones.
    void sweep_level(int a, const GroupedSum& sum, std::int64_t lo, std::int64_t hi) {
        const int k = active_[a];
        // The live deeper patterns: their spans, and their counts side by side in one array (a
        // vector each would cost several times the memory; their products are made again).
        std::vector<ValidSpan> alive;
        std::vector<std::int64_t> alive_counts;
        const int first_deeper = a + 1, levels = static_cast<int>(active_.size());
        const auto width = static_cast<std::size_t>(levels - first_deeper);
        std::vector<std::int64_t> counts(width, 0);
        std::vector<CornerTerm> terms;  // the non-zero products of counts, in level order
        // The deeper patterns in their order. A deeper count whose least completion (the swept
        // count at lo, the levels after it at 0) leaves a negative remnant proves its whole box
        // invalid, and so are the greater counts of its level.
        const GroupedSum at_lo = with_count(sum, k, lo);
        auto collect = [&](auto& self, int b) -> void {
            if (b == levels) {
                ValidSpan span;
                std::tie(span.first, span.last) = valid_interval(sum, k, lo, hi - lo, terms, terms);
                if (span.first <= span.last) {
                    alive.push_back(span);
                    alive_counts.insert(alive_counts.end(), counts.begin(), counts.end());
                }
                return;
            }
            const int kb = active_[b];
            for (std::int64_t c = 0; c <= s_.limit[kb]; ++c) {
                if (c != 0) {
                    terms.push_back({s_.piece[kb] * static_cast<double>(c), kb});
                    if (!(s_.stock - complete(at_lo, terms) >= 0)) {
                        terms.pop_back();
                        break;
                    }
                }
                counts[static_cast<std::size_t>(b - first_deeper)] = c;
                self(self, b + 1);
                if (c != 0) terms.pop_back();
            }
            counts[static_cast<std::size_t>(b - first_deeper)] = 0;
        };
        collect(collect, first_deeper);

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
            const GroupedSum with_c = with_count(sum, k, c);
            for (std::size_t i : holding) {
                // The same products, in the same order, as when the pattern was collected.
                terms.clear();
                for (int b = first_deeper; b < levels; ++b) {
                    const int kb = active_[b];
                    const std::int64_t count =
                        alive_counts[i * width + static_cast<std::size_t>(b - first_deeper)];
                    counts_[kb] = count;
                    if (count != 0)
                        terms.push_back({s_.piece[kb] * static_cast<double>(count), kb});
                }
                counters_.examine_one();
                ++found;
                report(s_.stock - complete(with_c, terms));
            }
            ++c;
            while (!endings.empty() && endings.top().first < c) {
                holding.erase(endings.top().second);
                endings.pop();
            }
        }
        for (int b = a; b < levels; ++b) counts_[active_[b]] = 0;
        // Every other pattern of the swept counts was proven invalid by its interval search.
        ExactCount swept = block_[a + 1].times(static_cast<std::uint64_t>(hi - lo + 1));
        swept.subtract(ExactCount(found));
        counters_.examine_block(swept);
    }

    const StockLevels& s_;
    SearchCounters& counters_;
    PatternSink& sink_;
    const ReachTable* reach_;  // null when the census built none
    std::vector<std::int64_t> counts_;
    std::vector<int> active_;  // levels with a limit above 0; the others hold count 0 only
    std::vector<std::vector<CornerTerm>> max_tail_;  // greatest corner of levels a.. on
    std::vector<ExactCount> block_;                  // patterns of levels a.. on
    std::vector<std::pair<std::int64_t, std::int64_t>> last_feasible_;  // search hints
};

}  // namespace

void enumerate_patterns(const StockLevels& levels, SearchCounters& counters, PatternSink& sink,
                        const ReachTable* reach) {
    if (!levels.has_patterns) return;
    Enumeration(levels, counters, sink, reach).run();
}

}  // namespace rebarcut
