#include "window/plan_status.h"

#include <QFileInfo>

#include "plan/plan_totals.h"
#include "report/plan_error_message.h"

namespace rebarcut {
namespace {

QString file_name(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).fileName();
}

// A shortage that is not proven may be the search's, and the shop should not buy steel on it.
QString written_status(const PlanOutcome& outcome) {
    const PlanTotals total = totals_of(outcome.job);
    if (!total.short_of_stock)
        return outcome.tags_file.empty()
                   ? QStringLiteral("計畫已寫入 PLAN.CSV 與 PLAN.HTML。")
                   : QStringLiteral("計畫已寫入 PLAN.CSV 與 PLAN.HTML，標籤寫入 TAGS.HTML。");
    if (total.shortage_proven)
        return QStringLiteral("供給不足以切出整份訂單；計畫已寫入，缺料列在摘要中。");
    return QStringLiteral(
        "時限內找不到切出整份訂單的方案，但可能仍有（可加長時間限制再試）；計畫已寫入，"
        "缺料列在摘要中。");
}

}  // namespace

QString plan_status_after(const PlanOutcome& outcome) {
    QString status = written_status(outcome);
    // A page ended at the time limit is said here too, never left to be found short.
    for (const std::string& page : outcome.cut_short)
        status += QStringLiteral(
                      "\n%1 到了時間限制，只印出一部分（頁尾註明未印出的部分）；"
                      "計畫檔是完整的，加長時間限制可印出全部。")
                      .arg(file_name(page));
    if (!outcome.stock_after_file.empty())
        status += QStringLiteral(
            "\n剩下的庫存寫入 STOCK-AFTER.CSV，可按「改用計畫後的庫存…」作為下一份工作的"
            "供給。");
    // The window shows one folder, so a note names its file as the tables' titles do.
    for (ReadNote note : outcome.notes) {
        note.file = file_name(note.file).toStdString();
        status += u'\n' + QString::fromStdString(chinese_note(note));
    }
    return status;
}

}  // namespace rebarcut
