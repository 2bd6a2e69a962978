#include "report/cut_list.h"

#include <algorithm>

#include "plan/offcut.h"
#include "report/bar_drawing.h"

namespace rebarcut {

CutList cut_list(const Plan& plan, Units offcut) {
    return *cut_list(plan, offcut, distinct_bars(plan), [] { return false; });
}

std::optional<CutList> cut_list(const Plan& plan, Units offcut,
                                const std::vector<DistinctBar>& bars,
                                const std::function<bool()>& out_of_time) {
    CutList list;
    list.check.resize(plan.order.size());
    for (std::size_t r = 0; r < plan.order.size(); ++r) {
        list.check[r].order = r;
        list.check[r].ordered = plan.order[r].quantity;
    }
    // Patterns that are the same bar for the shears (distinct_bars) are one entry; each row is
    // still checked against its own patterns.
    std::vector<std::size_t> entry_of(plan.patterns.size(), 0);
    for (std::size_t b = 0; b < bars.size(); ++b) {
        if (b % 1024 == 0 && out_of_time()) return std::nullopt;
        const DistinctBar& bar = bars[b];
        const PlanPattern& p = bar.pattern;
        CutListPattern c;
        c.numbers = bar.numbers;
        c.number = bar.numbers.front();
        c.stock = p.stock;
        c.bars = p.times;
        c.leftover = leftover_length(plan, p);
        c.offcut = is_offcut(plan, p, offcut);
        const std::vector<PatternPiece> pieces = in_cutting_order(plan, p.pieces);
        Units at = 0;
        for (const PatternPiece& piece : pieces)
            for (std::int64_t n = 0; n < piece.count; ++n) {
                if (!c.pieces.empty()) at += plan.kerf;
                at += plan.order[piece.order].length;
                c.pieces.push_back({piece.order, at});
            }
        for (std::size_t number : bar.numbers) entry_of[number - 1] = c.number;
        list.patterns.push_back(std::move(c));
    }
    for (std::size_t k = 0; k < plan.patterns.size(); ++k) {
        if (k % 1024 == 0 && out_of_time()) return std::nullopt;
        const PlanPattern& p = plan.patterns[k];
        for (const PatternPiece& piece : p.pieces) {
            OrderCheck& check = list.check[piece.order];
            check.cut += piece.count * p.times;
            if (std::find(check.patterns.begin(), check.patterns.end(), entry_of[k]) ==
                check.patterns.end())
                check.patterns.push_back(entry_of[k]);
        }
    }
    return list;
}

}  // namespace rebarcut
