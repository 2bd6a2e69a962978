#pragma once

// Lap splices: a piece longer than its size's longest stock is made of segments joined by laps.
// A piece of length L in n segments needs L + (n - 1) * lap of bar; n is the fewest that fit, each
// segment is at least the minimum segment and at most the longest stock, and where the piece is
// split is free within those rules: the plan chooses it (choose_splits, split_choice.h).

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "order/lap_rule.h"
#include "order/order.h"
#include "order/plan_input.h"

namespace rebarcut {

/// The nominal diameter in mm of a standard size name (D10 ... D57, #3 ... #18), as a decimal
/// text ("25.4"); nothing for a name the table does not hold.
std::optional<std::string> nominal_diameter(std::string_view size);

/// How the long pieces of a job are spliced.
struct SpliceOptions {
    std::string lap;          ///< as typed: "40d", "1000"; empty or "0": no splices
    std::string min_segment;  ///< as typed; empty: the lap and at least 1 m (1000 mm)
};

/// What a row of a spliced input is: the segment of which piece.
struct Splice {
    int segment = 0;              ///< 1-based; 0: the row is a whole piece, not spliced
    int segments = 0;             ///< of the piece
    Units piece_length = 0;       ///< the piece as ordered, scaled
    Units lap = 0;                ///< the lap of each joint, scaled
    Units min_segment = 0;        ///< the shortest segment allowed, scaled
    std::string piece_mark;       ///< the piece's mark as ordered
    std::size_t piece_order = 0;  ///< the piece's index in the input before splicing
};

/// A size's input with its long pieces as segments.
struct SplicedInput {
    PlanInput input;              ///< segments are rows of their own, next to each other
    std::vector<Splice> splices;  ///< parallel to input.order; empty when nothing is spliced
};

/// The lap of a piece under the rule in whole units of a plan with `decimals`: the diameter's
/// multiple rounded up to the plan's unit (a longer lap is the safe side). Nothing when the rule
/// is by diameter and the size has no nominal diameter.
std::optional<Units> lap_length(const LapRule& rule, std::string_view size, int decimals);

/// The segment lengths of a piece split longest first: whole longest stock lengths, then the
/// rest (moved to the segment before it where the rest is below the minimum). Empty when the
/// piece cannot be split within the rules.
std::vector<Units> longest_first_split(Units length, Units lap, Units longest, Units min_segment);

/// The input with each piece longer than the longest stock of its size as segments split longest
/// first (longest_first_split), under the options; the input as it is without a lap. A piece no
/// stock of its size serves is left as it is (inputs_by_size names it). Throws PlanError
/// piece_too_long for a piece whose size has no nominal diameter for a lap by diameter, or that
/// no split within the rules fits.
SplicedInput splice_long_pieces(const PlanInput& input, const SpliceOptions& options);

}  // namespace rebarcut
