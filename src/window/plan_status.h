#pragma once

#include <QString>

#include "report/run_plan.h"

namespace rebarcut {

/// The status line after a completed plan: what was written, a shortage and whether it is
/// proven, pages ended at the time limit, the yard left for the next job, and the reader's
/// notes, each naming its file as the window's tables do.
QString plan_status_after(const PlanOutcome& outcome);

}  // namespace rebarcut
