#pragma once

// Among plans of one cost, less scrap first: with an offcut limit, the same bars can leave their
// remnants spread thin (all scrap) or gathered into offcuts worth keeping. This moves single
// pieces between bars while that lowers the scrap, which never adds a bar or cost.

#include <cstddef>

#include "plan/limits.h"
#include "plan/plan.h"

namespace rebarcut {

/// What the step may take besides its Limits (at which it ends with the moves made so far).
struct LessScrapLimits : Limits {
    std::size_t max_moves = 20000;
};

/// The plan with pieces moved from bar to bar while a move lowers the scrap under the offcut
/// limit (limit 0: the plan as it is). Each order row keeps its pieces, no bar gets more than it
/// holds, and a bar left empty is not cut (its cost saved); the totals are made again. It ends
/// after max_moves moves or at its limits with a plan as sound as the one it was given (every
/// move keeps it so) and no more costly; at a stop it throws (Limits).
Plan with_less_scrap(Plan plan, Units limit, const LessScrapLimits& limits = {});

/// The scrap of one bar's remnant (what is left after its cut) beyond the kerf: the remnant, or
/// nothing when it is an offcut.
Units bar_scrap(Units remnant, Units limit);

}  // namespace rebarcut
