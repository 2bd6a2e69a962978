// A move takes one piece of row i off the bars of pattern a onto those of pattern b, on as many
// bars as both have (t = min of their times), splitting each into the moved and the unmoved
// bars. It is made when the piece fits b (its width within what b's pieces leave of the bar)
// and it lowers bar_scrap(a) + bar_scrap(b). Remnants are made again from the pieces (the bar
// less its pieces and one kerf per piece, 0 when that is less), since a remnant of 0 does not
// say how much a bar lacked. Passes over all pairs repeat until none moves or max_moves; each
// pass is O(patterns^2 * rows per pattern), which on an order of 10^5 rows (a pattern or more per
// row) is far beyond any time limit, so the pairs look at the limits as they go and the step ends
// with the moves it has made. A pair whose bars leave no scrap is passed over at
// once: no move can lower what is not there.
#include "plan/less_scrap.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

namespace rebarcut {

namespace {

void move_piece(std::vector<PatternPiece>& pieces, std::size_t order, std::int64_t by) {
    const auto at =
        std::lower_bound(pieces.begin(), pieces.end(), order,
                         [](const PatternPiece& p, std::size_t o) { return p.order < o; });
    if (at != pieces.end() && at->order == order) {
        at->count += by;
        if (at->count == 0) pieces.erase(at);
    } else {
        pieces.insert(at, {order, by});
    }
}

// The bar's length less its pieces and the cuts between them (plus one kerf: capacity less
// used widths); may be below 0 by less than a kerf, when the last piece reaches the bar's end.
Units slack_of(const Plan& plan, const PlanPattern& p) {
    Units used = 0;
    for (const PatternPiece& piece : p.pieces)
        used += piece.count * (plan.order[piece.order].length + plan.kerf);
    return plan.stock[p.stock].length + plan.kerf - used;
}

// The same bar cut in several places is one pattern again, and patterns cut no more go; slack
// follows ps. By a hash of the stock and pieces, each chained to the next of its hash: a map keyed
// by copies of the pieces would take about a second on 10^6 patterns, past any deadline.
void merge_same_bars(std::vector<PlanPattern>& ps, std::vector<Units>& slack) {
    const auto hash_of = [](const PlanPattern& p) {
        std::uint64_t h = 0x9E3779B97F4A7C15ULL * (p.stock + 1);
        for (const PatternPiece& piece : p.pieces) {
            h ^= static_cast<std::uint64_t>(piece.order) + 0x9E3779B97F4A7C15ULL + (h << 6) +
                 (h >> 2);
            h ^= static_cast<std::uint64_t>(piece.count) + 0x9E3779B97F4A7C15ULL + (h << 6) +
                 (h >> 2);
        }
        return h;
    };
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    std::unordered_map<std::uint64_t, std::size_t> first_of_hash;
    std::vector<std::size_t> next_of_hash;
    std::vector<PlanPattern> merged;
    std::vector<Units> merged_slack;
    for (std::size_t q = 0; q < ps.size(); ++q) {
        PlanPattern& p = ps[q];
        if (p.times == 0) continue;
        const auto [first, added] = first_of_hash.emplace(hash_of(p), merged.size());
        std::size_t same = added ? none : first->second;
        while (same != none && !(merged[same].stock == p.stock && merged[same].pieces == p.pieces))
            same = next_of_hash[same];
        if (same != none) {
            merged[same].times += p.times;
            continue;
        }
        if (added) {
            next_of_hash.push_back(none);
        } else {
            next_of_hash.push_back(first->second);
            first->second = merged.size();
        }
        merged.push_back(std::move(p));
        merged_slack.push_back(slack[q]);
    }
    ps = std::move(merged);
    slack = std::move(merged_slack);
}

}  // namespace

Units bar_scrap(Units remnant, Units limit) { return limit > 0 && remnant >= limit ? 0 : remnant; }

Plan with_less_scrap(Plan plan, Units limit, const LessScrapLimits& limits) {
    limits.check_stop();
    // The limits are looked at every 256 pairs; a deadline already past makes no move.
    if (limit <= 0 || std::chrono::steady_clock::now() >= limits.deadline) return plan;
    const auto scrap = [&](Units remnant) { return bar_scrap(remnant, limit); };
    std::vector<PlanPattern>& ps = plan.patterns;
    std::vector<Units> slack;  // per pattern, as ps
    for (const PlanPattern& p : ps) slack.push_back(slack_of(plan, p));
    std::size_t moves = 0;
    std::uint64_t pairs = 0;
    bool ended = false;
    // Every 256 pairs: a pair costs a few rows' work, so this looks every few microseconds.
    const auto time_to_end = [&] {
        if ((++pairs & 255) != 0) return false;
        limits.check_stop();
        ended = ended || limits.over();
        return ended;
    };
    const auto more = [&] { return !ended && moves < limits.max_moves; };
    for (bool moved = true; moved && more();) {
        moved = false;
        for (std::size_t a = 0; a < ps.size() && more(); ++a) {
            for (std::size_t b = 0; b < ps.size() && more() && !time_to_end(); ++b) {
                if (a == b || ps[a].times == 0 || ps[b].times == 0) continue;
                if (scrap(ps[a].remnant) + scrap(ps[b].remnant) == 0) continue;
                const Units slack_a = slack[a], slack_b = slack[b];
                for (std::size_t k = 0; k < ps[a].pieces.size(); ++k) {
                    const std::size_t row = ps[a].pieces[k].order;
                    const Units width = plan.order[row].length + plan.kerf;
                    if (slack_b < width) continue;  // it does not fit b
                    const Units ra = ps[a].remnant, rb = ps[b].remnant;
                    const Units ra_after = remnant_of(slack_a + width, plan.kerf);
                    const Units rb_after = remnant_of(slack_b - width, plan.kerf);
                    if (scrap(ra_after) + scrap(rb_after) >= scrap(ra) + scrap(rb)) continue;
                    const std::int64_t t = std::min(ps[a].times, ps[b].times);
                    PlanPattern from = ps[a], to = ps[b];
                    from.times = to.times = t;
                    move_piece(from.pieces, row, -1);
                    move_piece(to.pieces, row, +1);
                    from.remnant = ra_after;
                    to.remnant = rb_after;
                    ps[a].times -= t;
                    ps[b].times -= t;
                    if (!from.pieces.empty()) {  // else: not cut
                        ps.push_back(std::move(from));
                        slack.push_back(slack_a + width);
                    }
                    ps.push_back(std::move(to));
                    slack.push_back(slack_b - width);
                    moved = true;
                    ++moves;
                    break;
                }
            }
        }
        if (moved) merge_same_bars(ps, slack);
    }
    std::stable_sort(ps.begin(), ps.end(), [](const PlanPattern& a, const PlanPattern& b) {
        if (a.stock != b.stock) return a.stock < b.stock;
        return a.times > b.times;
    });
    plan.bars = 0;
    plan.stock_used = 0;
    plan.cost = 0;
    for (const PlanPattern& p : ps) {
        plan.bars += p.times;
        plan.stock_used += p.times * plan.stock[p.stock].length;
        plan.cost += p.times * plan.stock[p.stock].cost;
    }
    plan.waste = plan.stock_used - plan.ordered;
    plan.optimal = plan.cost == plan.lower_bound && (plan.shortage.empty() || plan.shortage_proven);
    return plan;
}

}  // namespace rebarcut
