// Two patterns of T' bars in all become one when each length's pieces n divide by T'. Three
// become two of s and u = T' - s bars when each length's pieces split as n = a s + b u (a, b whole,
// not negative) so that both bars fit: the first bar's width W1 = sum a w is then within the
// capacity C, and the second's, W2 = (W - s W1) / u with W = sum n w, is within it when
// W1 >= (W - u C) / s. A table of the widths the first bar can reach, length by length over
// each length's choices of a, finds such a W1, and walking the table back finds the a's.
#include "plan/pattern_combination.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace rebarcut {

namespace {

using Clock = std::chrono::steady_clock;

// The pieces of some cuts of one stock, together.
struct Group {
    std::size_t stock = 0;
    std::map<std::size_t, std::int64_t> pieces;  // demand -> pieces
    std::int64_t bars = 0;
};

Group group_of(std::initializer_list<const CutPattern*> cuts) {
    Group g;
    for (const CutPattern* c : cuts) {
        g.stock = c->pattern.stock;
        g.bars += c->times;
        for (const PieceCount& p : c->pattern.pieces) g.pieces[p.demand] += p.count * c->times;
    }
    return g;
}

std::optional<Pattern> one_for_two(const CuttingModel& m, const Group& g, std::int64_t bars) {
    Pattern p{g.stock, {}};
    Units used = 0;
    for (const auto& [demand, n] : g.pieces) {
        if (n % bars != 0) return std::nullopt;
        p.pieces.push_back({demand, n / bars});
        used += (n / bars) * m.demands[demand].width;
    }
    if (used > m.stocks[g.stock].capacity) return std::nullopt;
    return p;
}

// Bits 0..size of the widths a bar can reach.
using Reach = std::vector<std::uint64_t>;

void or_shifted(Reach& to, const Reach& from, Units shift) {
    const std::size_t words = static_cast<std::size_t>(shift / 64);
    const unsigned bits = static_cast<unsigned>(shift % 64);
    for (std::size_t k = to.size(); k-- > words;) {
        std::uint64_t v = from[k - words] << bits;
        if (bits != 0 && k > words) v |= from[k - words - 1] >> (64 - bits);
        to[k] |= v;
    }
}

bool reached(const Reach& r, Units w) {
    return (r[static_cast<std::size_t>(w / 64)] >> (w % 64)) & 1u;
}

// x^-1 modulo m, for x and m coprime, m > 1 (extended Euclid).
std::int64_t inverse_mod(std::int64_t x, std::int64_t m) {
    std::int64_t r0 = m, r1 = x % m, t0 = 0, t1 = 1;
    while (r1 != 0) {
        const std::int64_t q = r0 / r1;
        std::tie(r0, r1) = std::make_pair(r1, r0 - q * r1);
        std::tie(t0, t1) = std::make_pair(t1, t0 - q * t1);
    }
    return (t0 % m + m) % m;
}

std::optional<std::pair<Pattern, Pattern>> two_for_three(const CuttingModel& m, const Group& g,
                                                         std::int64_t s, std::int64_t u) {
    const Units capacity = m.stocks[g.stock].capacity;
    std::vector<std::size_t> demands;
    std::vector<std::vector<std::int64_t>> choices;
    Wide total = 0;
    // First the lengths' choices, which most (s, u) lack for some length.
    const std::int64_t common = std::gcd(s, u);
    for (const auto& [demand, n] : g.pieces) {
        if (n % common != 0) return std::nullopt;
        const std::int64_t step = u / common;
        const std::int64_t first =
            step == 1 ? 0 : (n / common) % step * inverse_mod(s / common, step) % step;
        if (first * s > n) return std::nullopt;
    }
    for (const auto& [demand, n] : g.pieces) {
        // a s = n mod u: with c = gcd(s, u), a = (n / c) (s / c)^-1 mod (u / c), then every u / c.
        const std::int64_t step = u / common;
        const std::int64_t first =
            step == 1 ? 0 : (n / common) % step * inverse_mod(s / common, step) % step;
        std::vector<std::int64_t> as;
        for (std::int64_t a = first; a * s <= n; a += step) as.push_back(a);
        demands.push_back(demand);
        choices.push_back(std::move(as));
        total += static_cast<Wide>(n) * m.demands[demand].width;
    }
    // Both bars within the capacity and neither empty: s W1 < W.
    const Wide low_wide = std::max<Wide>(1, (total - static_cast<Wide>(u) * capacity + s - 1) / s);
    const Wide high_wide = std::min<Wide>(capacity, (total - 1) / s);
    if (low_wide > high_wide) return std::nullopt;
    const Units low = static_cast<Units>(low_wide), high = static_cast<Units>(high_wide);

    const std::size_t words = static_cast<std::size_t>(capacity / 64 + 1);
    std::vector<Reach> reach(demands.size() + 1, Reach(words, 0));
    reach[0][0] = 1;
    for (std::size_t k = 0; k < demands.size(); ++k)
        for (std::int64_t a : choices[k]) {
            const Wide shift = static_cast<Wide>(a) * m.demands[demands[k]].width;
            if (shift <= capacity) or_shifted(reach[k + 1], reach[k], static_cast<Units>(shift));
        }
    Units w1 = low;
    while (w1 <= high && !reached(reach.back(), w1)) ++w1;
    if (w1 > high) return std::nullopt;

    std::vector<std::int64_t> counts(m.demands.size(), 0), others(m.demands.size(), 0);
    for (std::size_t k = demands.size(); k-- > 0;) {
        const Units width = m.demands[demands[k]].width;
        for (std::int64_t a : choices[k]) {
            const Wide rest = static_cast<Wide>(w1) - static_cast<Wide>(a) * width;
            if (rest >= 0 && reached(reach[k], static_cast<Units>(rest))) {
                counts[demands[k]] = a;
                others[demands[k]] = (g.pieces.at(demands[k]) - a * s) / u;
                w1 = static_cast<Units>(rest);
                break;
            }
        }
    }
    return std::make_pair(pattern_of(g.stock, counts), pattern_of(g.stock, others));
}

// The s (at most half the bars) worth trying: a length of n < s + u pieces has a or b 0, so s
// or u divides n; the fewest pieces of a length say which.
std::vector<std::int64_t> bars_worth_trying(const Group& g, std::int64_t bars) {
    std::int64_t fewest = bars;
    for (const auto& [demand, n] : g.pieces) fewest = std::min(fewest, n);
    std::vector<std::int64_t> out;
    if (fewest >= bars) {
        for (std::int64_t s = 1; 2 * s <= bars; ++s) out.push_back(s);
        return out;
    }
    for (std::int64_t d = 1; d <= fewest; ++d)
        if (fewest % d == 0 && d < bars) out.push_back(std::min(d, bars - d));
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

Solution replaced(const Solution& s, std::initializer_list<std::size_t> out,
                  std::vector<CutPattern> in) {
    Solution next;
    for (std::size_t k = 0; k < s.cuts.size(); ++k)
        if (std::find(out.begin(), out.end(), k) == out.end()) next.cuts.push_back(s.cuts[k]);
    for (CutPattern& c : in) next.cuts.push_back(std::move(c));
    return merged(next);
}

}  // namespace

Solution with_one_pattern_fewer(const CuttingModel& m, const Solution& solution, std::int64_t extra,
                                Clock::time_point deadline) {
    const Solution s = merged(solution);
    // The patterns of fewest bars first: theirs are the combinations of fewest choices.
    std::vector<std::size_t> order(s.cuts.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return s.cuts[a].times < s.cuts[b].times;
    });
    const auto same_stock = [&](std::size_t a, std::size_t b) {
        return s.cuts[a].pattern.stock == s.cuts[b].pattern.stock;
    };
    for (std::size_t x = 0; x < order.size(); ++x)
        for (std::size_t y = x + 1; y < order.size(); ++y) {
            const std::size_t i = order[x], j = order[y];
            if (!same_stock(i, j)) continue;
            const Group g = group_of({&s.cuts[i], &s.cuts[j]});
            if (const std::optional<Pattern> p = one_for_two(m, g, g.bars + extra))
                return replaced(s, {i, j}, {{*p, g.bars + extra}});
        }
    for (std::size_t z = 2; z < order.size(); ++z)
        for (std::size_t y = 1; y < z; ++y) {
            if (Clock::now() >= deadline) return {};
            for (std::size_t x = 0; x < y; ++x) {
                const std::size_t i = order[x], j = order[y], k = order[z];
                if (!same_stock(i, j) || !same_stock(i, k)) continue;
                const Group g = group_of({&s.cuts[i], &s.cuts[j], &s.cuts[k]});
                const std::int64_t bars = g.bars + extra;
                for (std::int64_t first : bars_worth_trying(g, bars))
                    if (const auto two = two_for_three(m, g, first, bars - first))
                        return replaced(s, {i, j, k},
                                        {{two->first, first}, {two->second, bars - first}});
            }
        }
    return {};
}

}  // namespace rebarcut
