/*
 * Gathers a size's spliced pieces from its splice entries and works out how many of each are
 * completely cut. Cuts are first totalled per order row over the patterns, then reduced to one
 * figure per piece.
 */
#include "report/splice_check.h"

#include <algorithm>

namespace rebarcut {

std::vector<SplicedPiece> spliced_pieces(const JobSize& size) {
    std::vector<SplicedPiece> out;
    const Plan& plan = size.plan;
    std::vector<std::int64_t> cut(plan.order.size(), 0);
    // A pattern with 2 of a row, run 5 times, adds 10 to that row.
    for (const PlanPattern& p : plan.patterns)
        for (const PatternPiece& piece : p.pieces) cut[piece.order] += piece.count * p.times;
    for (std::size_t r = 0; r < size.splices.size() && r < plan.order.size(); ++r) {
        const Splice& s = size.splices[r];
        // Later segments are covered by their first one, so each piece is listed once.
        if (s.segment != 1) continue;
        SplicedPiece piece;
        piece.first = r;
        piece.segments = s.segments;
        piece.length = s.piece_length;
        piece.lap = s.lap;
        piece.ordered = plan.order[r].quantity;
        piece.cut = cut[r];
        // Segments cut 12, 12 and 9 times make 9 whole pieces.
        for (int k = 1; k < s.segments && r + static_cast<std::size_t>(k) < cut.size(); ++k)
            piece.cut = std::min(piece.cut, cut[r + static_cast<std::size_t>(k)]);
        out.push_back(piece);
    }
    return out;
}

}  // namespace rebarcut
