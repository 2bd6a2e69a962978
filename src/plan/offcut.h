#pragma once

// Offcuts: with a limit L above 0, the piece left of a bar is kept for the next job when it is
// at least L long, and is scrap otherwise. Scrap is then the stock bought less the pieces cut
// less the offcuts kept (the kerf counts as scrap).

#include <cstdint>
#include <string_view>

#include "plan/plan.h"

namespace rebarcut {

/// The piece left of one bar of the pattern: its remnant, which is already what the cut that
/// takes it off the last piece leaves.
Units leftover_length(const Plan& plan, const PlanPattern& pattern);

/// Whether what is left of the pattern's bars is an offcut under the limit (0: never).
bool is_offcut(const Plan& plan, const PlanPattern& pattern, Units limit);

/// What the bars of a plan leave, offcuts and scrap apart.
struct RemnantTotals {
    std::int64_t offcuts = 0;  ///< offcut pieces kept
    Units offcut_length = 0;   ///< their total length, scaled by Plan::decimals
    Units scrap = 0;           ///< stock_used - ordered - offcut_length
};

/// The offcuts and scrap of a plan under the limit (0: no offcuts, all waste is scrap).
RemnantTotals remnant_totals(const Plan& plan, Units limit);

/// The offcut limit as typed ("" or "0": off) in whole units of a plan with `decimals`: a
/// remnant is an offcut when its units reach it, so a limit finer than the plan's units rounds
/// up. Throws PlanError bad_offcut naming "--offcut" for text that is not a length of 0 or more
/// with at most 6 decimals.
Units offcut_limit(std::string_view text, int decimals);

}  // namespace rebarcut
