// When longest first is optimal (longest_first_is_optimal). Let the size's bars be of the lengths
// S, S - d, ..., S - m d, every one of them (one length: m = 0), as many as needed and priced by
// their length, and let each spliced piece's rest r = T - (n - 1) S (T = L + (n - 1) lap of bar)
// be at least the minimum segment and above S - (m + 1) d (with one length: any rest). The rest
// is always above the lap (n is the fewest, so L + (n - 2) lap > (n - 1) S), so the first holds
// whenever the minimum segment is the lap. Then no split costs less than longest first, in whole
// plans or in the relaxation:
// - Two segments of one piece never share a bar: the other n - 2 hold at most (n - 2) S and
//   T > (n - 1) S, so any two sum to more than S.
// - In a plan of any split, link the bars that hold segments of one piece. A linked group of K
//   bars of lengths c_1 ... c_K holding C pieces of n_1 ... n_C segments has K <= 1 + sum (n_c -
//   1) (it is connected), and K > sum (n_c - 1), as it holds sum T_c > sum (n_c - 1) S. So
//   K = 1 + sum (n_c - 1).
// - Longest first cuts the group's pieces as sum (n_c - 1) whole bars of S and one bar of
//   sum c - (K - 1) S = S - j d, which holds every rest and every other piece of the group:
//   summing the group's bars, sum r_c + the others + their kerfs fit in it, since a whole bar
//   needs no cut and every other piece keeps its one. That length is one of the yard's, as it is
//   at least the group's largest rest, above S - (m + 1) d, so j <= m; and the lengths are the
//   group's in total, so the cost is the same.
// - The relaxation's value is the limit of the best whole plan of N times the demands over N, so
//   the relaxation of longest first is at most that of any split.
// Where the premises fail, a split can win, and choose_splits looks for one: lengths not in even
// steps or a rest at or below S - (m + 1) d (a 13 m piece on 12/9/6 m is 12 + 2 m, on a 12 and a
// 6 m bar, where 9 + 5 m takes a 9 and a 6), bars not priced by their length (a surcharge per
// tonne for 12 m; the yard's offcuts at cost 0, which two segments can fill where a 12 m segment
// fits none), limited stock (the whole segments take the longest bars, which may be few), and a
// minimum segment above the rest (longest first then shortens the segment before it, leaving two
// rooms, not one). The pieces' own lengths alone do not: the one bar left holds whatever filled
// the other split's rooms.
//
// The splits are chosen by coordinate descent: one spliced piece at a time, its candidate splits
// are ranked, and the best few, with longest first and equal, are priced by the relaxation of the
// whole size; the cheapest stays. Two rankings: by the duals of the current relaxation (what one
// more segment of a length costs: its cheapest bar at the program's price, less what the other
// pieces' duals fill of its room, so free and scarce bars count as the program counts them), and
// by how well each segment fills a stock length with the other pieces (a table of the sums their
// widths reach). The relaxation of cutting stock is within a bar or so of the best plan, so it
// tells good splits from bad ones at a fraction of a plan's cost; the job then plans both the
// chosen and the longest-first splits and keeps the better (size_solve.cpp), so the choice is
// never worse than the fixed rule.
#include "plan/split_choice.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <set>

#include "order/wide_int.h"
#include "plan/bar_mass.h"
#include "plan/column_generation.h"
#include "plan/cutting_model.h"
#include "plan/order_rows.h"
#include "plan/pattern_set.h"

namespace rebarcut {

namespace {

using Clock = std::chrono::steady_clock;

// Every row of the input whose splice is the same piece, by the piece's index.
std::map<std::size_t, std::vector<std::size_t>> rows_of_pieces(const SplicedInput& s) {
    std::map<std::size_t, std::vector<std::size_t>> rows;
    for (std::size_t r = 0; r < s.splices.size(); ++r)
        if (s.splices[r].segment > 0) rows[s.splices[r].piece_order].push_back(r);
    return rows;
}

// The relaxation of the input: its cost is what a split is judged by, its duals what a split is
// ranked by before that (Pricing).
struct Judged {
    double value = 0.0;
    std::vector<Units> lengths;  // the demands' lengths, longest first, as the duals
    RelaxationDuals duals;
};

// Nothing when the generation did not reach its optimum before the deadline.
std::optional<Judged> relaxation_of(const PlanInput& input, Clock::time_point deadline,
                                    const std::atomic<bool>* stop) {
    std::vector<std::size_t> demand_of_row;
    const CuttingModel m = model_of(input, demand_of_row);
    std::vector<Units> lengths;
    for (const Demand& d : m.demands) lengths.push_back(d.length);
    // With limited stock a piece may go uncovered, at a price above any bar's, so that a split
    // the yard cannot cut costs more than one it can.
    std::vector<double> penalty;
    if (has_limited_stock(m)) {
        Units dearest = 0;
        for (const StockLength& s : m.stocks) dearest = std::max(dearest, s.cost);
        for (const Demand& d : m.demands)
            penalty.push_back((static_cast<double>(dearest) + 1.0) *
                              (1.0 + static_cast<double>(d.length) /
                                         static_cast<double>(m.demands.front().length)));
    }
    RelaxationLimits limits;
    limits.deadline = deadline;
    limits.stop = stop;
    limits.settled_bound_ends = false;
    PatternSet patterns;
    Relaxation r = solve_relaxation(m, penalty, limits, patterns);
    if (!r.optimal) return std::nullopt;
    return Judged{r.value, std::move(lengths), std::move(r.duals)};
}

// What one more piece of a length would cost the relaxation at its duals: the cheapest bar it
// fits (its price less the dual of a limited stock, so a scarce or free bar is priced as the
// program values it) less the most the other pieces' duals can fill of the room it leaves
// (an unbounded knapsack over their widths). A split whose segments cost less at these prices
// is likely to lower the relaxation, which is then asked.
struct Pricing {
    Units g = 1;
    std::vector<double> fill;  // fill[y]: the most dual value within y * g of room
    std::vector<std::pair<Units, double>> bars;  // (length, price at the duals), shortest first

    double price(Units segment) const {
        double best = std::numeric_limits<double>::infinity();
        for (const auto& [length, cost] : bars) {
            if (segment > length) continue;
            const Units y =
                std::min<Units>((length - segment) / g, static_cast<Units>(fill.size()) - 1);
            best = std::min(best, cost - fill[static_cast<std::size_t>(y)]);
        }
        return best;
    }
};

std::optional<Pricing> pricing_of(const Judged& judged, const PlanInput& input,
                                  const std::vector<Units>& own) {
    if (judged.duals.pi.size() != judged.lengths.size() ||
        judged.duals.mu.size() != input.stock.size())
        return std::nullopt;
    Pricing p;
    Units g = 0, most = 0;
    std::vector<std::pair<Units, double>> items;  // (width, dual)
    for (std::size_t i = 0; i < judged.lengths.size(); ++i) {
        if (std::find(own.begin(), own.end(), judged.lengths[i]) != own.end()) continue;
        if (judged.duals.pi[i] <= 0) continue;
        items.push_back({judged.lengths[i] + input.kerf, judged.duals.pi[i]});
        g = std::gcd(g, judged.lengths[i] + input.kerf);
    }
    for (std::size_t j = 0; j < input.stock.size(); ++j) {
        const StockRow& s = input.stock[j];
        if (s.available == 0) continue;
        p.bars.push_back({s.length, static_cast<double>(s.cost) - judged.duals.mu[j]});
        most = std::max(most, s.length);
        g = std::gcd(g, s.length);
    }
    if (p.bars.empty()) return std::nullopt;
    std::sort(p.bars.begin(), p.bars.end());
    p.g = g > 0 ? g : 1;
    const Units steps = most / p.g + 1;
    if (steps > 2000000) return std::nullopt;
    p.fill.assign(static_cast<std::size_t>(steps), 0.0);
    for (Units y = 1; y < steps; ++y) {
        double best = p.fill[static_cast<std::size_t>(y - 1)];
        for (const auto& [width, dual] : items) {
            const Units w = width / p.g;
            if (w <= y) best = std::max(best, p.fill[static_cast<std::size_t>(y - w)] + dual);
        }
        p.fill[static_cast<std::size_t>(y)] = best;
    }
    return p;
}

// The sums that the widths reach (any number of each), in steps of g, up to `most`: the ways the
// other pieces can fill what a segment leaves of a bar. below[y] is the largest reached sum at or
// under y * g (in steps).
struct Fills {
    Units g = 1;
    std::vector<std::int32_t> below;  // empty: too fine a table; singles only
    std::vector<Units> singles;

    Units best_at_most(Units room) const {
        if (room < 0) return -1;
        if (!below.empty()) {
            const Units y = std::min<Units>(room / g, static_cast<Units>(below.size()) - 1);
            return static_cast<Units>(below[static_cast<std::size_t>(y)]) * g;
        }
        Units best = 0;
        for (Units w : singles)
            if (w <= room) best = std::max(best, w);
        return best;
    }
};

Fills fills_of(const std::vector<Units>& widths, const std::vector<Units>& capacities) {
    Fills f;
    f.singles = widths;
    Units g = 0, most = 0;
    for (Units w : widths) g = std::gcd(g, w);
    for (Units c : capacities) {
        g = std::gcd(g, c);
        most = std::max(most, c);
    }
    if (g <= 0) g = 1;
    f.g = g;
    const Units steps = most / g + 1;
    if (steps > 2000000 || widths.empty()) return f;
    std::vector<char> reached(static_cast<std::size_t>(steps), 0);
    reached[0] = 1;
    std::set<Units> distinct(widths.begin(), widths.end());
    for (Units w : distinct) {
        const Units s = w / g;
        for (Units y = s; y < steps; ++y)
            if (reached[static_cast<std::size_t>(y - s)]) reached[static_cast<std::size_t>(y)] = 1;
    }
    f.below.resize(static_cast<std::size_t>(steps));
    std::int32_t last = 0;
    for (Units y = 0; y < steps; ++y) {
        if (reached[static_cast<std::size_t>(y)]) last = static_cast<std::int32_t>(y);
        f.below[static_cast<std::size_t>(y)] = last;
    }
    return f;
}

// What a bar holding this segment wastes at best, over the stock lengths it fits.
Units waste_with(Units segment, Units kerf, const std::vector<Units>& stock_lengths,
                 const Fills& fills) {
    Units best = -1;
    for (Units c : stock_lengths) {
        if (segment > c) continue;
        // The others' widths (length + kerf) fill what the segment leaves: x + k + f <= c + k.
        const Units room = c - segment;
        const Units w = room - fills.best_at_most(room);
        if (best < 0 || w < best) best = w;
    }
    (void)kerf;
    return best < 0 ? 0 : best;
}

// The candidates so far: each within [low, high], its segments longest first, once.
struct Candidates {
    Units low, high;
    std::vector<std::vector<Units>> out;

    void add(std::vector<Units> split) {
        if (split.empty()) return;
        for (Units s : split)
            if (s < low || s > high) return;
        std::sort(split.begin(), split.end(), std::greater<>());
        if (std::find(out.begin(), out.end(), split) == out.end()) out.push_back(std::move(split));
    }
};

// Longest first: whole segments, the one before the rest shortened where the rest is too short.
std::vector<Units> longest_first_candidate(Units total, int n, Units low, Units high) {
    std::vector<Units> split(static_cast<std::size_t>(n), high);
    Units rest = total - (n - 1) * high;
    split.back() = rest;
    if (rest < low && n >= 2) {
        split[split.size() - 2] = high - (low - rest);
        split.back() = low;
    }
    return split;
}

std::vector<Units> equal_candidate(Units total, int n) {
    std::vector<Units> split;
    for (int i = 0; i < n; ++i) split.push_back(total / n + (i < total % n ? 1 : 0));
    return split;
}

// n - 2 whole segments, then a and the rest less a.
std::vector<Units> two_free_segments(int n, Units high, Units rest, Units a) {
    std::vector<Units> split(static_cast<std::size_t>(n - 2), high);
    split.push_back(a);
    split.push_back(rest - a);
    return split;
}

// The splits the duals price lowest: every first segment up to half the rest (in the pricing's
// step), a run of equal prices kept once.
void add_cheapest_at_the_duals(Candidates& c, const Pricing& pricing, int n, Units rest,
                               Units a_low, Units a_high, std::size_t keep) {
    std::vector<std::pair<double, Units>> priced;
    const Units last = std::min(a_high, rest / 2);
    const Units step = std::max<Units>(pricing.g, (last - a_low) / 100000 + 1);
    double previous = std::numeric_limits<double>::quiet_NaN();
    for (Units a = std::max(a_low, rest - a_high); a <= last; a += step) {
        const double price = pricing.price(a) + pricing.price(rest - a);
        if (!std::isfinite(price)) continue;
        if (std::abs(price - previous) > 1e-9 * std::max(1.0, std::abs(price)))
            priced.push_back({price, a});
        previous = price;
    }
    std::stable_sort(priced.begin(), priced.end());
    const std::size_t most = c.out.size() + keep;
    for (const auto& [price, a] : priced) {
        if (c.out.size() >= most) break;
        c.add(two_free_segments(n, c.high, rest, a));
    }
}

// First segments that fill a stock length exactly (or as well as the others allow) with other
// pieces, with the waste of both free segments: (waste, first segment), best first.
std::vector<std::pair<Units, Units>> first_segments_by_waste(Units rest, Units a_low, Units a_high,
                                                             Units kerf,
                                                             const std::vector<Units>& stock,
                                                             const Fills& fills) {
    std::vector<std::pair<Units, Units>> scored;
    std::set<Units> tried;
    const auto consider = [&](Units a) {
        if (a < a_low || a > a_high || !tried.insert(a).second) return;
        const Units w =
            waste_with(a, kerf, stock, fills) + waste_with(rest - a, kerf, stock, fills);
        scored.push_back({w, a});
    };
    for (Units c : stock) {
        if (!fills.below.empty()) {
            // Every sum the others reach: the segment is the rest of the bar.
            for (Units y = 0; y < static_cast<Units>(fills.below.size()); ++y) {
                if (fills.below[static_cast<std::size_t>(y)] != y) continue;
                consider(c - y * fills.g);
                consider(rest - (c - y * fills.g));
            }
        } else {
            consider(c);
            for (Units w : fills.singles) {
                consider(c - w);
                consider(rest - (c - w));
            }
        }
    }
    std::stable_sort(scored.begin(), scored.end());
    return scored;
}

// Every segment but one a shorter stock length, for a yard whose longest bars are few.
void add_shorter_stock_lengths(Candidates& c, Units total, int n, const std::vector<Units>& stock) {
    for (Units length : stock) {
        if (length >= c.high || length < c.low) continue;
        std::vector<Units> split(static_cast<std::size_t>(n - 1), length);
        split.push_back(total - (n - 1) * length);
        c.add(split);
    }
}

// Candidate splits of one piece into n segments of total `total`, each in [low, high]; the first
// ones are longest first and equal.
std::vector<std::vector<Units>> candidate_splits(Units total, int n, Units low, Units high,
                                                 Units kerf, const std::vector<Units>& stock,
                                                 const Fills& fills, const Pricing* pricing,
                                                 std::size_t keep) {
    Candidates c{low, high, {}};
    c.add(longest_first_candidate(total, n, low, high));
    c.add(equal_candidate(total, n));
    if (n < 2) return c.out;
    // Two free segments after n - 2 whole stock lengths.
    const Units rest = total - (n - 2) * high;
    const Units a_low = std::max(low, rest - high), a_high = std::min(high, rest - low);
    if (a_low > a_high) return c.out;
    if (pricing) add_cheapest_at_the_duals(c, *pricing, n, rest, a_low, a_high, keep);
    const auto scored = first_segments_by_waste(rest, a_low, a_high, kerf, stock, fills);
    const std::size_t most = c.out.size() + keep;
    for (const auto& [w, a] : scored) {
        if (c.out.size() >= most) break;
        c.add(two_free_segments(n, high, rest, a));
    }
    add_shorter_stock_lengths(c, total, n, stock);
    return c.out;
}

// Whether a split's segments cost less than the current ones at the relaxation's duals. The
// duals with each new segment at its price (Pricing) are feasible for the new split's program
// but for patterns holding a short segment twice, so by weak duality its relaxation is at least
// the current one less what the current segments price plus what the new ones do: a split that
// prices no lower would not lower the relaxation, and is not solved. A filter, not a proof (those
// patterns, the duals' tolerance): on the bench it left every chosen split as it was and cut the
// choice's time 2 to 75 times (bench/README.md). No pricing: every split is solved.
bool cheaper_at_the_duals(const std::optional<Pricing>& pricing, const std::vector<Units>& current,
                          const std::vector<Units>& split) {
    if (!pricing) return true;
    double now = 0, then = 0;
    for (Units x : current) now += pricing->price(x);
    for (Units x : split) then += pricing->price(x);
    return then < now - 1e-9 * std::max(1.0, std::abs(now));
}

std::vector<Units> segments_of(const SplicedInput& s, const std::vector<std::size_t>& rows) {
    std::vector<Units> out;
    for (std::size_t r : rows) out.push_back(s.input.order[r].length);
    return out;
}

void set_segments(SplicedInput& s, const std::vector<std::size_t>& rows,
                  const std::vector<Units>& split) {
    for (std::size_t i = 0; i < rows.size(); ++i) s.input.order[rows[i]].length = split[i];
}

}  // namespace

bool longest_first_is_optimal(const SplicedInput& spliced) {
    const std::vector<StockRow>& stock = spliced.input.stock;
    if (stock.empty()) return false;
    const StockRow& first = stock.front();
    std::vector<Units> lengths;
    for (const StockRow& s : stock) {
        if (s.available >= 0 || s.length <= 0 ||
            static_cast<Wide>(s.cost) * first.length != static_cast<Wide>(first.cost) * s.length)
            return false;
        lengths.push_back(s.length);
    }
    std::sort(lengths.begin(), lengths.end(), std::greater<>());
    lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());
    const Units longest = lengths.front();
    const Units step = lengths.size() > 1 ? lengths[0] - lengths[1] : longest;
    for (std::size_t i = 1; i < lengths.size(); ++i)
        if (lengths[i - 1] - lengths[i] != step) return false;
    for (const auto& [piece, rows] : rows_of_pieces(spliced)) {
        for (std::size_t i = 0; i + 1 < rows.size(); ++i)
            if (spliced.input.order[rows[i]].length != longest) return false;
        if (spliced.input.order[rows.back()].length <= lengths.back() - step) return false;
    }
    return true;
}

SplicedInput choose_splits(const SplicedInput& spliced, Clock::time_point deadline,
                           const std::atomic<bool>* stop) {
    SplicedInput best = spliced;
    const auto pieces = rows_of_pieces(spliced);
    if (pieces.empty() || longest_first_is_optimal(spliced)) return best;
    std::optional<Judged> judged = relaxation_of(best.input, deadline, stop);
    if (!judged) return best;

    std::vector<Units> stock;
    Units longest = 0;
    for (const StockRow& s : spliced.input.stock) {
        stock.push_back(s.length);
        longest = std::max(longest, s.length);
    }
    std::sort(stock.begin(), stock.end());
    stock.erase(std::unique(stock.begin(), stock.end()), stock.end());
    const Units kerf = spliced.input.kerf;

    // The pieces that take the most steel first: their split matters most.
    std::vector<std::size_t> order;
    for (const auto& [piece, rows] : pieces) order.push_back(piece);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const OrderRow& x = spliced.input.order[pieces.at(a)[0]];
        const OrderRow& y = spliced.input.order[pieces.at(b)[0]];
        return static_cast<Wide>(x.quantity) * spliced.splices[pieces.at(a)[0]].piece_length >
               static_cast<Wide>(y.quantity) * spliced.splices[pieces.at(b)[0]].piece_length;
    });

    const std::size_t keep = 8;
    for (int pass = 0; pass < 2; ++pass) {
        bool improved = false;
        for (std::size_t piece : order) {
            if (Clock::now() >= deadline) return best;
            const std::vector<std::size_t>& rows = pieces.at(piece);
            const Splice& splice = spliced.splices[rows[0]];
            const int n = splice.segments;
            Units total = 0;
            for (Units s : segments_of(best, rows)) total += s;
            std::vector<Units> others;
            std::set<std::size_t> own(rows.begin(), rows.end());
            for (std::size_t r = 0; r < best.input.order.size(); ++r)
                if (!own.count(r)) others.push_back(best.input.order[r].length + kerf);
            const Fills fills = fills_of(others, stock);
            const std::vector<Units> current = segments_of(best, rows);
            const std::optional<Pricing> pricing = pricing_of(*judged, best.input, current);
            for (const std::vector<Units>& split :
                 candidate_splits(total, n, splice.min_segment, longest, kerf, stock, fills,
                                  pricing ? &*pricing : nullptr, keep)) {
                std::vector<Units> sorted_current = current;
                std::sort(sorted_current.begin(), sorted_current.end(), std::greater<>());
                if (split == sorted_current || !cheaper_at_the_duals(pricing, current, split))
                    continue;
                SplicedInput trial = best;
                set_segments(trial, rows, split);
                std::optional<Judged> tried = relaxation_of(trial.input, deadline, stop);
                if (!tried) return best;
                if (tried->value < judged->value - 1e-6 * std::max(1.0, judged->value)) {
                    best = std::move(trial);
                    judged = std::move(tried);
                    improved = true;
                }
            }
        }
        if (!improved) break;
    }
    return best;
}

bool same_splits(const SplicedInput& a, const SplicedInput& b) {
    if (a.input.order.size() != b.input.order.size()) return false;
    for (std::size_t r = 0; r < a.input.order.size(); ++r)
        if (a.input.order[r].length != b.input.order[r].length) return false;
    return true;
}

}  // namespace rebarcut
