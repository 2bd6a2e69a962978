#pragma once

// The order check of spliced pieces: a piece longer than the stock is cut as its segments, and
// the order row counts as cut when every one of its segments is.

#include <cstdint>
#include <vector>

#include "plan/job.h"

namespace rebarcut {

/// One spliced piece of a size's plan.
struct SplicedPiece {
    std::size_t first = 0;  ///< its first segment's row, an index into Plan::order
    int segments = 0;       ///< rows first .. first + segments - 1
    Units length = 0;       ///< the piece as ordered
    Units lap = 0;
    std::int64_t ordered = 0;
    std::int64_t cut = 0;  ///< the pieces whose every segment is cut: the least of its segments'
};

/// The spliced pieces of a size, in the order's row order; empty when none is spliced.
std::vector<SplicedPiece> spliced_pieces(const JobSize& size);

}  // namespace rebarcut
