#pragma once

// The cut list a shear operator works from: per pattern its bars and its pieces in cutting order
// with the stop of each cut measured from the bar's start; and the order check, row by row.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "plan/plan.h"
#include "report/bar_drawing.h"

namespace rebarcut {

/// One piece of a pattern's bar, in cutting order.
struct CutListPiece {
    std::size_t order = 0;  ///< its row, an index into Plan::order
    Units stop = 0;         ///< where it ends, from the bar's start (kerf of earlier cuts included)
};

/// One pattern as the shears cut it.
struct CutListPattern {
    std::size_t number = 0;  ///< 1-based, as PLAN.CSV's 方案: the first of numbers
    /// The plan's patterns it stands for: bars of one stock row cutting the same pieces (lengths
    /// and marks) whatever their rows, which the shears cut alike.
    std::vector<std::size_t> numbers;
    std::size_t stock = 0;             ///< index into Plan::stock
    std::int64_t bars = 0;             ///< of all its patterns
    std::vector<CutListPiece> pieces;  ///< longest first, equal lengths together, as drawn
    Units leftover = 0;                ///< what is left of each bar (leftover_length)
    bool offcut = false;               ///< the leftover is kept; otherwise it is scrap
};

/// One order row: how many were ordered, how many the plan cuts, and from which patterns.
struct OrderCheck {
    std::size_t order = 0;  ///< index into Plan::order
    std::int64_t ordered = 0;
    std::int64_t cut = 0;
    std::vector<std::size_t> patterns;  ///< 1-based numbers of the cut list's patterns
};

struct CutList {
    std::vector<CutListPattern> patterns;  ///< in the plan's order, the same bars once
    std::vector<OrderCheck> check;         ///< in the order's row order
};

/// The cut list of a plan under the offcut limit (0: every leftover is scrap).
CutList cut_list(const Plan& plan, Units offcut);
/// The same from the plan's distinct bars, made already; nothing once out_of_time says so
/// (asked every 1024 patterns).
std::optional<CutList> cut_list(const Plan& plan, Units offcut,
                                const std::vector<DistinctBar>& bars,
                                const std::function<bool()>& out_of_time);

}  // namespace rebarcut
