#pragma once

#include <QString>
#include <QStringList>

#include "plan/plan.h"

namespace rebarcut {

/// One line of a plan's summary: a title and its value, as the printed report words them.
struct SummaryLine {
    QString title;
    QString value;       ///< one or more lines
    bool alert = false;  ///< a shortage: shown to stand out
};

/// The summary of a plan in Traditional Chinese: bars bought per stock length, the totals, the
/// waste in length and percent, the cost, the lower bound, and 已證明最佳 or the gap; what the
/// stock could not cover last. Numbers as in PLAN.CSV.
QList<SummaryLine> plan_summary(const Plan& plan);

}  // namespace rebarcut
