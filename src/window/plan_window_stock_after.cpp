// The plan window's offer of STOCK-AFTER.CSV, the yard a plan leaves (its limited rows less the
// bars it takes, the offcuts it keeps as rows of cost 0), as the stock of the next job. Taking it
// is one step of the history like any edit: 復原 gives the stock table back, nothing is written
// until the user saves or plans, and closing asks as for any change.
#include <QLabel>
#include <QPushButton>
#include <filesystem>
#include <system_error>

#include "runtime/file_exists.h"
#include "window/plan_table.h"
#include "window/plan_window.h"

namespace rebarcut {

namespace fs = std::filesystem;

namespace {

// STOCK.CSV as the window opens: a STOCK-AFTER.CSV written after it was last saved is of a plan
// of this stock (a run saves the tables before it writes its files).
bool newer_than(const fs::path& after, const fs::path& stock) {
    std::error_code a, b;
    const auto after_time = fs::last_write_time(after, a);
    const auto stock_time = fs::last_write_time(stock, b);
    return !a && !b && after_time >= stock_time;
}

int filled_rows_of(const std::vector<std::vector<std::string>>& rows) {
    int n = 0;
    for (const auto& row : rows)
        for (const std::string& cell : row)
            if (!QString::fromStdString(cell).trimmed().isEmpty()) {
                ++n;
                break;
            }
    return n;
}

}  // namespace

void PlanWindow::offer_stock_after_on_open() {
    stock_after_fresh_ = !settings_.stock_after_path.empty() &&
                         file_exists(settings_.stock_after_path) &&
                         file_exists(settings_.stock_path) &&
                         newer_than(settings_.stock_after_path, settings_.stock_path);
    if (stock_after_fresh_) stock_at_plan_ = stock_table_->text_state();
    update_stock_after_offer();
}

void PlanWindow::offer_stock_after_of_run(const PlanOutcome& outcome) {
    stock_after_fresh_ = !outcome.stock_after_file.empty();
    stock_at_plan_ = stock_at_run_;
    taken_stock_.reset();
    update_stock_after_offer();
}

bool PlanWindow::stock_after_offered() const { return stock_after_button_->isEnabled(); }

void PlanWindow::update_stock_after_offer() {
    const bool offered = stock_after_fresh_ && !worker_.is_running() && !stock_source_.unreadable &&
                         !settings_.stock_after_path.empty() &&
                         file_exists(settings_.stock_after_path) &&
                         (!taken_stock_ || stock_table_->text_state() != *taken_stock_);
    stock_after_button_->setEnabled(offered);
    stock_after_button_->setToolTip(
        offered ? QStringLiteral("以上次計畫切完後剩下的庫存（STOCK-AFTER.CSV）作為下一份工作的"
                                 "供給；會先詢問")
                : QStringLiteral("計算下料計畫後，剩下的庫存寫在 STOCK-AFTER.CSV，可在此改用為"
                                 "供給（需有 STOCK.CSV）"));
}

bool PlanWindow::take_stock_after() {
    if (!stock_after_offered()) return false;
    commit_edit();
    const std::string& name = settings_.stock_after_name;
    // Written in the stock's own encoding and separator, so read as the stock was.
    ShownTable after =
        read_shown_table(settings_.stock_after_path, name, TableKind::stock, stock_table_->titles(),
                         settings_.encoding, stock_source_.encoding);
    if (after.source.unreadable) {
        const QString message = QStringLiteral("STOCK-AFTER.CSV 讀不進來，供給表維持原狀：") +
                                after.problems.join(u'\n');
        status_->setText(message);
        show_failure(message);
        return false;
    }
    const TableState now = stock_table_->text_state();
    QString question =
        QStringLiteral(
            "要以 STOCK-AFTER.CSV 取代供給表嗎？\n\n"
            "STOCK-AFTER.CSV 是上次計畫切完後剩下的庫存：限量的列已扣掉該計畫用掉的支數，"
            "保留的餘料加在後面（單價 0）。\n\n"
            "供給表目前的 %1 列將換成 STOCK-AFTER.CSV 的 %2 列。STOCK.CSV 要在按「儲存表格」"
            "或「計算下料計畫」時才會改寫；視窗關閉前，都可以按「復原」（Ctrl+Z）回到目前的"
            "供給表。")
            .arg(stock_table_->filled_rows())
            .arg(filled_rows_of(after.rows));
    if (now != stock_at_plan_)
        question += QStringLiteral(
            "\n\n注意：供給表在上次計算後已修改，STOCK-AFTER.CSV 不含這些修改；取代後它們也會"
            "被換掉（同樣可以復原）。");
    if (tables_changed_)
        question += QStringLiteral("\n\n訂單、供給表或設定有尚未儲存的修改，取代不會儲存它們。");
    if (!stock_after_question_ || !stock_after_question_(question)) {
        status_->setText(QStringLiteral("供給表維持原狀。"));
        return false;
    }
    while (after.rows.size() < static_cast<std::size_t>(least_table_rows))
        after.rows.emplace_back();
    TableState taken;
    taken.titles = after.titles;
    for (const auto& row : after.rows) {
        QStringList cells;
        for (const std::string& cell : row) cells << QString::fromStdString(cell);
        taken.rows << cells;
    }
    stock_table_->change(QStringLiteral("改用計畫後的庫存"),
                         [&] { stock_table_->restore_state(taken, 0, 0); });
    taken_stock_ = stock_table_->text_state();
    last_table_ = stock_table_;
    update_stock_after_offer();
    status_->setText(
        QStringLiteral("供給表已換成 STOCK-AFTER.CSV 的庫存（尚未儲存）；按「復原」可回到原來的"
                       "供給表。"));
    return true;
}

}  // namespace rebarcut
