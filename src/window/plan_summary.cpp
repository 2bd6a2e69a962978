#include "window/plan_summary.h"

#include <QStringList>

#include "report/cut_list.h"

namespace rebarcut {

namespace {

QString text_of(const std::string& utf8) { return QString::fromStdString(utf8).toHtmlEscaped(); }

}  // namespace

QString summary_html(const std::vector<SummaryRow>& rows) {
    QString html = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"2\">");
    for (const SummaryRow& row : rows) {
        QStringList lines;
        for (const std::string& line : row.lines) lines << text_of(line);
        QString value = lines.join(QStringLiteral("<br>"));
        if (row.kind == SummaryKind::shortage)
            value = QStringLiteral("<b style=\"color:#b00000\">") + value + "</b>";
        if (row.kind == SummaryKind::quality && row.proven)
            value = QStringLiteral("<b>") + value + "</b>";
        html += QStringLiteral(
                    "<tr><td style=\"padding-right:12px\" valign=\"top\">%1</td>"
                    "<td>%2</td></tr>")
                    .arg(text_of(row.title), value);
    }
    return html + QStringLiteral("</table>");
}

QString cut_list_html(const JobPlan& job, const JobSize& size) {
    const Plan& plan = size.plan;
    const auto length = [&](Units u) { return text_of(plain_decimal(u, plan.decimals)); };
    const CutList list = cut_list(plan, job.offcut);
    QString html = QStringLiteral(
        "<p><b>切料單</b></p><table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">"
        "<tr><th>方案</th><th>供給尺寸</th><th>支數</th><th>依序切下（長度 編號 → 切點）</th>"
        "<th>剩餘</th></tr>");
    for (const CutListPattern& c : list.patterns) {
        QStringList pieces;
        for (std::size_t i = 0; i < c.pieces.size(); ++i) {
            const OrderRow& o = plan.order[c.pieces[i].order];
            QString piece = QStringLiteral("%1. %2").arg(i + 1).arg(length(o.length));
            if (!o.mark.empty()) piece += u' ' + text_of(o.mark);
            pieces << piece + QStringLiteral(" → ") + length(c.pieces[i].stop);
        }
        const QString left = c.leftover == 0 ? QStringLiteral("0")
                             : c.offcut ? QStringLiteral("<b>餘料 %1</b>").arg(length(c.leftover))
                                        : QStringLiteral("殘料 %1").arg(length(c.leftover));
        html += QStringLiteral(
                    "<tr><td align=\"right\">%1</td><td align=\"right\">%2</td>"
                    "<td align=\"right\">%3</td><td>%4</td><td>%5</td></tr>")
                    .arg(c.number)
                    .arg(length(plan.stock[c.stock].length))
                    .arg(c.bars)
                    .arg(pieces.join(QStringLiteral("<br>")), left);
    }
    html += QStringLiteral(
        "</table><p><b>訂單核對</b></p><table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">"
        "<tr><th>列</th><th>長度</th><th>編號</th><th>訂購</th><th>已切</th><th>方案</th></tr>");
    for (const OrderCheck& c : list.check) {
        const OrderRow& o = plan.order[c.order];
        QStringList patterns;
        for (std::size_t n : c.patterns) patterns << QString::number(n);
        const QString style =
            c.cut < c.ordered ? QStringLiteral(" style=\"color:#b00000\"") : QString();
        html += QStringLiteral(
                    "<tr%1><td align=\"right\">%2</td><td align=\"right\">%3</td><td>%4</td>"
                    "<td align=\"right\">%5</td><td align=\"right\">%6</td><td>%7</td></tr>")
                    .arg(style)
                    .arg(o.row)
                    .arg(length(o.length), text_of(o.mark))
                    .arg(c.ordered)
                    .arg(c.cut)
                    .arg(patterns.join(QStringLiteral("、")));
    }
    return html + QStringLiteral("</table>");
}

}  // namespace rebarcut
