#include "report/cut_list.h"

#include <algorithm>

#include "plan/offcut.h"

namespace rebarcut {

CutList cut_list(const Plan& plan, Units offcut) {
    CutList list;
    list.check.resize(plan.order.size());
    for (std::size_t r = 0; r < plan.order.size(); ++r) {
        list.check[r].order = r;
        list.check[r].ordered = plan.order[r].quantity;
    }
    for (std::size_t k = 0; k < plan.patterns.size(); ++k) {
        const PlanPattern& p = plan.patterns[k];
        CutListPattern c;
        c.number = k + 1;
        c.stock = p.stock;
        c.bars = p.times;
        c.leftover = leftover_length(plan, p);
        c.offcut = is_offcut(plan, p, offcut);
        std::vector<PatternPiece> pieces = p.pieces;
        std::stable_sort(pieces.begin(), pieces.end(),
                         [&](const PatternPiece& a, const PatternPiece& b) {
                             return plan.order[a.order].length > plan.order[b.order].length;
                         });
        Units at = 0;
        for (const PatternPiece& piece : pieces) {
            for (std::int64_t n = 0; n < piece.count; ++n) {
                if (!c.pieces.empty()) at += plan.kerf;
                at += plan.order[piece.order].length;
                c.pieces.push_back({piece.order, at});
            }
            OrderCheck& check = list.check[piece.order];
            check.cut += piece.count * p.times;
            check.patterns.push_back(c.number);
        }
        list.patterns.push_back(std::move(c));
    }
    return list;
}

}  // namespace rebarcut
