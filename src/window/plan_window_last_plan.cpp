// The plan window's part in showing the last plan when it opens: read back from PLAN.CSV, the
// only plan file besides the report, and shown as a run's plan is, but for what PLAN.CSV does
// not hold (the cost, the bound, whether it is proven, what was missing); greyed when it is not
// the tables' plan.
#include <QLabel>
#include <QUndoStack>
#include <algorithm>

#include "order/exact_decimal.h"
#include "order/plan_error.h"
#include "order/plan_input.h"
#include "report/plan_csv_reading.h"
#include "runtime/file_exists.h"
#include "window/plan_window.h"
#include "window/stale_marking.h"

namespace rebarcut {

std::vector<SummaryRow> PlanWindow::shown_rows(std::vector<SummaryRow> rows) const {
    if (!read_back_) return rows;
    // PLAN.CSV holds no cost, no bound and nothing of what the stock could not cover.
    std::erase_if(rows, [](const SummaryRow& r) {
        return r.kind == SummaryKind::cost || r.kind == SummaryKind::bound ||
               r.kind == SummaryKind::quality || r.kind == SummaryKind::shortage;
    });
    SummaryRow unknown;
    unknown.kind = SummaryKind::quality;
    unknown.title = "品質";
    unknown.lines = {"PLAN.CSV 未記載成本與下限；", "重新計算即可得知"};
    rows.push_back(unknown);
    return rows;
}

void PlanWindow::show_last_plan() {
    const std::optional<PlanCsv> read = read_plan_csv(settings_.plan_path, settings_.plan_name);
    // Its remnants shown as offcuts by the folder's offcut limit: PLAN.CSV does not say its own.
    Units offcut = 0;
    if (read) {
        const std::optional<ExactDecimal> limit = parse_exact_decimal(settings_.offcut);
        offcut = limit ? scaled_units(*limit, read->decimals).value_or(0) : 0;
    }
    // The tables as the run reads them: the stock's 單位重 weighs the plan as the run did.
    std::optional<PlanInput> input;
    // Tables that are pipes or devices are not read as the window opens (load_tables says so).
    const bool plain_tables = !is_pipe_or_device(settings_.order_path) &&
                              !is_pipe_or_device(settings_.stock_path) &&
                              !is_pipe_or_device(settings_.bars_path);
    if (read && plain_tables) {
        try {
            input = read_plan_input(settings_);
        } catch (const PlanError&) {
            input.reset();  // tables that do not read are not this plan's
        }
    }
    const std::optional<JobPlan> job =
        read ? job_of_plan_csv(*read, offcut, input ? &*input : nullptr) : std::nullopt;
    QString note;
    if (job) {
        const bool follows = input && plan_csv_follows(*read, *input);
        PlanOutcome shown;
        shown.job = *job;
        read_back_ = true;
        show_outcome(shown);
        read_back_ = false;
        outcome_.reset();  // no run made it
        plan_index_ = follows ? undo_->index() : -1;
        stale_->plan_read_back(follows,
                               QStringLiteral("PLAN.CSV 的計畫與目前的表格不同，請重新計算"));
        note = QStringLiteral("顯示上次的計畫（讀自 PLAN.CSV）。");
    } else if (std::error_code ec;
               std::filesystem::is_regular_file(settings_.plan_path, ec) &&
               std::filesystem::file_size(settings_.plan_path, ec) > max_plan_csv_bytes && !ec) {
        note = QStringLiteral("PLAN.CSV 超過 %1 MB，太大而不顯示上次的計畫；重新計算即可顯示。")
                   .arg(max_plan_csv_bytes >> 20);
    } else if (std::filesystem::exists(settings_.plan_path, ec)) {
        note = QStringLiteral("PLAN.CSV 不是本程式寫的計畫，無法顯示上次的計畫。");
    }
    if (!note.isEmpty())
        status_->setText(status_->text().isEmpty() ? note : status_->text() + u'\n' + note);
}

}  // namespace rebarcut
