// The plan window's part in showing the last plan when it opens: read back from PLAN.CSV, the
// only plan file besides the report, and shown as a run's plan is, but for what PLAN.CSV does
// not hold (the cost, the bound, whether it is proven); greyed when it is not the tables' plan.
#include <QLabel>

#include "order/plan_error.h"
#include "order/plan_input.h"
#include "report/plan_csv_reading.h"
#include "window/plan_drawing.h"
#include "window/plan_summary.h"
#include "window/plan_window.h"
#include "window/stale_marking.h"

namespace rebarcut {

namespace {

// The summary of a plan read back: the rows PLAN.CSV gives, then what it cannot tell.
QString read_back_summary_html(const Plan& plan) {
    // PLAN.CSV holds no cost and no bound: those rows are not shown at all.
    const QStringList unknown = {QStringLiteral("成本"), QStringLiteral("下限"),
                                 QStringLiteral("品質")};
    QString html = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"2\">");
    const auto row = [&](const QString& title, const QString& value) {
        html += QStringLiteral(
                    "<tr><td style=\"padding-right:12px\" valign=\"top\">%1</td>"
                    "<td>%2</td></tr>")
                    .arg(title.toHtmlEscaped(), value);
    };
    for (const SummaryLine& line : plan_summary(plan)) {
        if (unknown.contains(line.title)) continue;
        row(line.title, line.value.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>")));
    }
    row(QStringLiteral("品質"), QStringLiteral("PLAN.CSV 未記載成本與下限；<br>重新計算即可得知"));
    return html + QStringLiteral("</table>");
}

}  // namespace

void PlanWindow::show_last_plan() {
    const std::optional<PlanCsv> read = read_plan_csv(settings_.plan_path, settings_.plan_name);
    const std::optional<Plan> plan = read ? plan_of_plan_csv(*read) : std::nullopt;
    QString note;
    if (plan) {
        bool follows = false;
        try {
            follows = plan_csv_follows(*read, read_plan_input(settings_));
        } catch (const PlanError&) {
            follows = false;  // tables that do not read are not this plan's
        }
        summary_->setWordWrap(false);
        summary_->setText(read_back_summary_html(*plan));
        drawing_->set_plan(*plan);
        stale_->plan_read_back(follows,
                               QStringLiteral("PLAN.CSV 的計畫與目前的表格不同，請重新計算"));
        note = QStringLiteral("顯示上次的計畫（讀自 PLAN.CSV）。");
    } else if (std::error_code ec; std::filesystem::exists(settings_.plan_path, ec)) {
        note = QStringLiteral("PLAN.CSV 不是本程式寫的計畫，無法顯示上次的計畫。");
    }
    if (!note.isEmpty())
        status_->setText(status_->text().isEmpty() ? note : status_->text() + u'\n' + note);
}

}  // namespace rebarcut
