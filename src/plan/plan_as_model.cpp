/*
 * Turns a plan into a cutting problem over distinct lengths and turns a solution of that problem
 * back into a plan over order rows. Rows of equal length become one demand, and demand_of_row
 * keeps the link: solution_of_plan adds rows up through it, and plan_of_solution inverts it to
 * deal pieces out again. Both therefore need the ModelOfPlan made from a plan with the same order
 * and stock rows, in the same sequence.
 */
#include "plan/plan_as_model.h"

#include <algorithm>
#include <functional>
#include <map>
#include <utility>

#include "plan/model_solution.h"

namespace rebarcut {

ModelOfPlan model_of_plan(const Plan& plan) {
    ModelOfPlan out;
    std::vector<Units> lengths;
    for (const OrderRow& o : plan.order) lengths.push_back(o.length);
    std::sort(lengths.begin(), lengths.end(), std::greater<>());
    lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());
    // Piece widths and bar capacities each carry one kerf, so n pieces pay for n - 1 cuts: with
    // kerf 2, two pieces of 49 take 102, just the capacity of a bar of 100.
    for (Units l : lengths) out.model.demands.push_back({l, l + plan.kerf, 0});
    for (const OrderRow& o : plan.order) {
        // The search needs the same descending comparison as the sort; it finds an exact match, as
        // every row's length is in the list.
        const std::size_t i =
            std::lower_bound(lengths.begin(), lengths.end(), o.length, std::greater<>()) -
            lengths.begin();
        out.demand_of_row.push_back(i);
        out.model.demands[i].pieces += o.quantity;
    }
    for (const StockRow& s : plan.stock)
        out.model.stocks.push_back({s.length + plan.kerf, s.available, s.cost});
    return out;
}

Solution solution_of_plan(const Plan& plan, const ModelOfPlan& m) {
    Solution s;
    for (const PlanPattern& p : plan.patterns) {
        // Rows of one length add up here: 2 pieces of one row and 1 of another become a count of
        // 3.
        std::vector<std::int64_t> counts(m.model.demands.size(), 0);
        for (const PatternPiece& piece : p.pieces)
            counts[m.demand_of_row[piece.order]] += piece.count;
        s.cuts.push_back({pattern_of(p.stock, counts), p.times});
    }
    return merged(s);
}

// The plan of a solution that covers the order exactly: each pattern's pieces of a length go to
// the rows of that length in row order, a pattern split where a row runs out within its bars.
Plan plan_of_solution(const Plan& base, const ModelOfPlan& m, const Solution& solution) {
    Plan plan = base;
    plan.patterns.clear();
    plan.shortage.clear();
    std::vector<std::vector<std::size_t>> rows_of(m.model.demands.size());
    for (std::size_t r = 0; r < m.demand_of_row.size(); ++r)
        rows_of[m.demand_of_row[r]].push_back(r);
    std::vector<std::int64_t> left;
    for (const OrderRow& o : base.order) left.push_back(o.quantity);
    // The current row of each demand, kept from cut to cut so that rows fill in sequence.
    std::vector<std::size_t> next(m.model.demands.size(), 0);
    // Maps a stock and its row pieces to an index in plan.patterns, so equal blocks from different
    // cuts share one pattern.
    std::map<std::pair<std::size_t, std::vector<std::pair<std::size_t, std::int64_t>>>, std::size_t>
        seen;
    for (const CutPattern& cut : solution.cuts) {
        // Bars of the cut, in blocks that give the same rows.
        std::int64_t bars = cut.times;
        while (bars > 0) {
            // For 10 bars of 2 pieces each and rows with 7 and 100 left, the blocks are 3 bars
            // from the first row, 1 bar taking one piece from each row, then 6 bars from the
            // second.
            std::int64_t block = bars;
            std::vector<PatternPiece> pieces;
            // The block is as long as every length's current row lasts.
            for (const PieceCount& piece : cut.pattern.pieces) {
                std::size_t& at = next[piece.demand];
                const auto& rows = rows_of[piece.demand];
                while (at < rows.size() && left[rows[at]] == 0) ++at;
                if (at < rows.size() && left[rows[at]] >= piece.count)
                    block = std::min(block, left[rows[at]] / piece.count);
                else
                    block = 1;
            }
            for (const PieceCount& piece : cut.pattern.pieces) {
                std::size_t& at = next[piece.demand];
                const auto& rows = rows_of[piece.demand];
                std::int64_t need = piece.count;
                for (std::size_t r = at; need > 0 && r < rows.size(); ++r) {
                    // A block longer than one bar fits in the current row, so only a single bar
                    // may spread its pieces over several rows.
                    const std::int64_t per_bar = block == 1 ? std::min(need, left[rows[r]]) : need;
                    if (per_bar == 0) continue;
                    pieces.push_back({rows[r], per_bar});
                    left[rows[r]] -= per_bar * block;
                    need -= per_bar;
                }
            }
            // Pieces arrive by demand, not by row; count_of and the key below both need them by
            // row.
            std::sort(
                pieces.begin(), pieces.end(),
                [](const PatternPiece& a, const PatternPiece& b) { return a.order < b.order; });
            std::vector<std::pair<std::size_t, std::int64_t>> key;
            for (const PatternPiece& p : pieces) key.emplace_back(p.order, p.count);
            const auto [it, added] = seen.emplace(std::make_pair(cut.pattern.stock, std::move(key)),
                                                  plan.patterns.size());
            if (added) {
                // Taken from the lengths alone, so it is the same whichever rows the pieces go to.
                const Units used = used_width(m.model, cut.pattern);
                const Units remnant = std::max<Units>(
                    0, m.model.stocks[cut.pattern.stock].capacity - used - base.kerf);
                plan.patterns.push_back({cut.pattern.stock, block, std::move(pieces), remnant});
            } else {
                plan.patterns[it->second].times += block;
            }
            bars -= block;
        }
    }
    // Sorted only now, as the indices in seen would no longer hold once patterns move.
    std::stable_sort(plan.patterns.begin(), plan.patterns.end(),
                     [](const PlanPattern& a, const PlanPattern& b) {
                         if (a.stock != b.stock) return a.stock < b.stock;
                         return a.times > b.times;
                     });
    // The copy of base brought its old totals, so they are summed afresh from the new patterns.
    plan.bars = 0;
    plan.stock_used = 0;
    plan.cost = 0;
    Units cut_length = 0;
    for (const PlanPattern& p : plan.patterns) {
        plan.bars += p.times;
        plan.stock_used += p.times * plan.stock[p.stock].length;
        plan.cost += p.times * plan.stock[p.stock].cost;
        for (const PatternPiece& piece : p.pieces)
            cut_length += p.times * piece.count * plan.order[piece.order].length;
    }
    plan.waste = plan.stock_used - cut_length;
    // The cost may have changed and is not compared here with the bound copied from base, so no
    // proof is claimed.
    plan.optimal = false;
    return plan;
}

}  // namespace rebarcut
