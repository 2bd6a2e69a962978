#pragma once

#include <QString>

#include "window/plan_worker.h"

namespace rebarcut {

/// The status line of a plan run that goes on, in Traditional Chinese: its phase, the patterns
/// generated, the best bound and the cost of the best plan so far with their gap, and the
/// seconds spent of the time limit. Costs are shown in the stock table's unit (cost_decimals as
/// the plan's input has them); a bound or a cost not known yet is left out.
QString plan_progress_text(const PlanSnapshot& snapshot, int cost_decimals, double seconds,
                           double time_limit);

}  // namespace rebarcut
