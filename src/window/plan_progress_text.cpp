#include "window/plan_progress_text.h"

#include <cmath>

#include "order/order.h"

namespace rebarcut {

namespace {

QString phase_text(PlanPhase phase) {
    switch (phase) {
        case PlanPhase::reading:
            return QStringLiteral("讀取訂單與供給");
        case PlanPhase::relaxing:
            return QStringLiteral("求下限（線性規劃）");
        case PlanPhase::integer:
            return QStringLiteral("找整數支數的計畫");
        case PlanPhase::writing:
            return QStringLiteral("寫入計畫檔");
        case PlanPhase::done:
            return QStringLiteral("完成");
    }
    return {};
}

// A cost in whole units of its last decimal, as the stock table writes it.
QString cost_text(double units, int cost_decimals) {
    return QString::fromStdString(plain_decimal(static_cast<Units>(units), cost_decimals));
}

}  // namespace

QString plan_progress_text(const PlanSnapshot& s, int cost_decimals, double seconds,
                           double time_limit) {
    QString text = QStringLiteral("計算中：") + phase_text(s.phase);
    if (s.patterns > 0) text += QStringLiteral("，已找出 %1 種切法").arg(s.patterns);
    // Every plan costs a whole number of units, so a bound rounded up is still a bound.
    const double bound = std::ceil(s.lower_bound);
    const bool has_bound = bound > 0 && bound < 0x1p63;
    const bool has_best = s.best_cost > 0 && s.best_cost < 0x1p63;
    if (has_bound) text += QStringLiteral("，下限 ") + cost_text(bound, cost_decimals);
    if (has_best) {
        text += QStringLiteral("，目前最佳 ") + cost_text(s.best_cost, cost_decimals);
        if (has_bound && s.best_cost <= bound) {
            text += QStringLiteral("（已達下限）");
        } else if (has_bound) {
            text += QStringLiteral("（差距 %1%）")
                        .arg(100.0 * (s.best_cost - bound) / bound, 0, 'f', 2);
        }
    }
    // The solver looks for a better plan up to its time limit; say how far along that is.
    text += QStringLiteral("（%1 秒，至多約 %2 秒）")
                .arg(static_cast<long long>(seconds))
                .arg(static_cast<long long>(time_limit + 0.5));
    return text;
}

}  // namespace rebarcut
