// A move takes one piece of row i off the bars of pattern a onto those of pattern b, on as many
// bars as both have (t = min of their times), splitting each into the moved and the unmoved
// bars. It is made when it fits (b's remnant holds the piece's width) and lowers
// bar_scrap(a) + bar_scrap(b); the total remnant stays, since the pieces do. Passes over all
// pairs repeat until none moves or max_moves; each pass is O(patterns^2 * rows per pattern).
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

}  // namespace

Units bar_scrap(Units remnant, Units kerf, Units limit) {
    const Units leftover = remnant > kerf ? remnant - kerf : remnant;
    return limit > 0 && leftover >= limit ? remnant - leftover : remnant;
}

Plan with_less_scrap(Plan plan, Units limit, std::size_t max_moves) {
    if (limit <= 0) return plan;
    const auto scrap = [&](Units remnant) { return bar_scrap(remnant, plan.kerf, limit); };
    std::vector<PlanPattern>& ps = plan.patterns;
    std::size_t moves = 0;
    for (bool moved = true; moved && moves < max_moves;) {
        moved = false;
        for (std::size_t a = 0; a < ps.size() && moves < max_moves; ++a) {
            for (std::size_t b = 0; b < ps.size() && moves < max_moves; ++b) {
                if (a == b || ps[a].times == 0 || ps[b].times == 0) continue;
                for (std::size_t k = 0; k < ps[a].pieces.size(); ++k) {
                    const std::size_t row = ps[a].pieces[k].order;
                    const Units width = plan.order[row].length + plan.kerf;
                    const Units ra = ps[a].remnant, rb = ps[b].remnant;
                    if (rb < width) continue;
                    if (scrap(ra + width) + scrap(rb - width) >= scrap(ra) + scrap(rb)) continue;
                    const std::int64_t t = std::min(ps[a].times, ps[b].times);
                    PlanPattern from = ps[a], to = ps[b];
                    from.times = to.times = t;
                    move_piece(from.pieces, row, -1);
                    move_piece(to.pieces, row, +1);
                    from.remnant += width;
                    to.remnant -= width;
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
    plan.optimal = plan.cost == plan.lower_bound;
    return plan;
}

}  // namespace rebarcut
