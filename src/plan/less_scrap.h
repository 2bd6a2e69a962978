#pragma once

// Among plans of one cost, less scrap first: with an offcut limit, the same bars can leave their
// remnants spread thin (all scrap) or gathered into offcuts worth keeping. This moves single
// pieces between bars while that lowers the scrap, which never adds a bar or cost.

#include "plan/plan.h"

namespace rebarcut {

/// The plan with pieces moved from bar to bar while a move lowers the scrap under the offcut
/// limit (limit 0: the plan as it is). Each order row keeps its pieces, no bar gets more than it
/// holds, and a bar left empty is not cut (its cost saved); the totals are made again. At most
/// max_moves moves.
Plan with_less_scrap(Plan plan, Units limit, std::size_t max_moves = 20000);

/// The scrap of one bar's remnant (what is left after its cut) beyond the kerf: the remnant, or
/// nothing when it is an offcut.
Units bar_scrap(Units remnant, Units limit);

}  // namespace rebarcut
