// A move takes one piece of row i off the bars of pattern a onto those of pattern b, on as many
// bars as both have (t = min of their times), splitting each into the moved and the unmoved
// bars. It is made when the piece fits b (its width within what b's pieces leave of the bar)
// and it lowers bar_scrap(a) + bar_scrap(b). Remnants are made again from the pieces (the bar
// less its pieces and one kerf per piece, 0 when that is less), since a remnant of 0 does not
// say how much a bar lacked. Passes over all pairs repeat until none moves or max_moves; each
// pass is O(patterns^2 * rows per pattern).
#include "plan/less_scrap.h"

#include <algorithm>
#include <map>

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

}  // namespace

Units bar_scrap(Units remnant, Units limit) { return limit > 0 && remnant >= limit ? 0 : remnant; }

Plan with_less_scrap(Plan plan, Units limit, std::size_t max_moves) {
    if (limit <= 0) return plan;
    const auto scrap = [&](Units remnant) { return bar_scrap(remnant, limit); };
    std::vector<PlanPattern>& ps = plan.patterns;
    std::size_t moves = 0;
    for (bool moved = true; moved && moves < max_moves;) {
        moved = false;
        for (std::size_t a = 0; a < ps.size() && moves < max_moves; ++a) {
            for (std::size_t b = 0; b < ps.size() && moves < max_moves; ++b) {
                if (a == b || ps[a].times == 0 || ps[b].times == 0) continue;
                const Units slack_a = slack_of(plan, ps[a]), slack_b = slack_of(plan, ps[b]);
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
                    if (!from.pieces.empty()) ps.push_back(std::move(from));  // else: not cut
                    ps.push_back(std::move(to));
                    moved = true;
                    ++moves;
                    break;
                }
            }
        }
        // The same bar cut in several places is one pattern again; patterns cut no more go.
        std::map<std::pair<std::size_t, std::vector<std::pair<std::size_t, std::int64_t>>>,
                 std::size_t>
            index;
        std::vector<PlanPattern> merged;
        for (PlanPattern& p : ps) {
            if (p.times == 0) continue;
            std::vector<std::pair<std::size_t, std::int64_t>> key;
            for (const PatternPiece& piece : p.pieces) key.emplace_back(piece.order, piece.count);
            const auto [at, added] = index.emplace(std::make_pair(p.stock, key), merged.size());
            if (added)
                merged.push_back(std::move(p));
            else
                merged[at->second].times += p.times;
        }
        ps = std::move(merged);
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
