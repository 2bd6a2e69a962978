#include "window/plan_summary.h"

namespace rebarcut {

namespace {

QString length(const Plan& plan, Units units) {
    return QString::fromStdString(plain_decimal(units, plan.decimals));
}

QString percent(double p) { return QString::asprintf("%.2f%%", p); }

}  // namespace

QList<SummaryLine> plan_summary(const Plan& plan) {
    QList<SummaryLine> lines;
    QStringList bought;
    for (std::size_t s = 0; s < plan.stock.size(); ++s) {
        const std::int64_t bars = bars_of_stock(plan, s);
        if (bars > 0)
            bought
                << QStringLiteral("%1 × %2 支").arg(length(plan, plan.stock[s].length)).arg(bars);
    }
    lines.append(
        {QStringLiteral("購買鋼筋"), bought.isEmpty() ? QStringLiteral("無") : bought.join(u'\n')});
    lines.append({QStringLiteral("總支數"), QStringLiteral("%1 支").arg(plan.bars)});
    lines.append({QStringLiteral("使用總長"), length(plan, plan.stock_used)});
    lines.append({QStringLiteral("訂購總長"), length(plan, plan.ordered)});
    lines.append({QStringLiteral("殘料"), QStringLiteral("%1（%2）")
                                              .arg(length(plan, plan.waste))
                                              .arg(percent(waste_percent(plan)))});
    if (plan.kerf > 0) lines.append({QStringLiteral("鋸縫"), length(plan, plan.kerf)});
    lines.append({QStringLiteral("成本"),
                  QString::fromStdString(plain_decimal(plan.cost, plan.cost_decimals))});
    lines.append({QStringLiteral("下限"),
                  QString::fromStdString(plain_decimal(plan.lower_bound, plan.cost_decimals))});
    lines.append({QStringLiteral("品質"),
                  plan.optimal ? QStringLiteral("已證明最佳")
                               : QStringLiteral("與下限差距 %1").arg(percent(gap_percent(plan)))});
    if (!plan.shortage.empty()) {
        QStringList missing;
        for (const Shortage& s : plan.shortage) {
            if (s.order >= plan.order.size()) continue;
            const OrderRow& r = plan.order[s.order];
            QString piece = length(plan, r.length);
            if (!r.mark.empty()) piece += u' ' + QString::fromStdString(r.mark);
            missing << QStringLiteral("%1：缺 %2 支").arg(piece).arg(s.missing);
        }
        lines.append({QStringLiteral("缺料"), missing.join(u'\n'), true});
    }
    return lines;
}

}  // namespace rebarcut
