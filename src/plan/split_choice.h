#pragma once

// Where a spliced piece is split: longest first where that is provably best, else the split the
// relaxation of the whole size prices cheapest.

#include <atomic>
#include <chrono>

#include "plan/lap_splice.h"

namespace rebarcut {

/// Whether no split can cost less than the input's own longest-first splits: the stock's lengths
/// in even steps S, S - d, ... (or one length), all unlimited and priced by their length, and
/// every spliced piece split longest first with a rest above the shortest length less d. The
/// proof is at the top of split_choice.cpp.
bool longest_first_is_optimal(const SplicedInput& spliced);

/// The spliced input with the segments of each spliced piece moved where the plan's bars fill
/// best: candidate splits of each piece (longest first, equal, splits whose segments fill a
/// stock length exactly with other pieces, and those the relaxation's duals price cheapest)
/// tried one piece at a time against the relaxation's
/// cost of the whole size, until no piece improves or the deadline. Never a split outside the
/// rules; the input as it was when nothing improves or longest first is optimal.
SplicedInput choose_splits(const SplicedInput& spliced,
                           std::chrono::steady_clock::time_point deadline,
                           const std::atomic<bool>* stop = nullptr);

/// Whether the spliced input is as its longest-first split (the same segment lengths).
bool same_splits(const SplicedInput& a, const SplicedInput& b);

}  // namespace rebarcut
