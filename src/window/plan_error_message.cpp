#include "window/plan_error_message.h"

#include <system_error>

#include "window/error_message.h"

namespace rebarcut {

namespace {

std::string num(long long n) { return std::to_string(n); }

// The name of a cell that is missing, from the reader's English word for it.
std::string cell_name(const std::string& what) {
    if (what == "length") return "長度";
    if (what == "quantity") return "數量";
    if (what == "available count") return "可用支數";
    if (what == "cost") return "單價";
    return "欄位";
}

}  // namespace

std::string chinese_reason(const std::string& detail) {
    // The plan's errors carry the system's reason as the command line words it; find its errno.
    for (int n = 1; n < 200; ++n) {
        if (std::generic_category().message(n) == detail) return chinese_system_reason(n);
    }
    if (detail == "it is a folder, not a file") return "這是資料夾，不是檔案";
    // The window speaks Chinese only; an unknown English reason is left to the command line.
    return "作業系統回報錯誤";
}

std::string chinese_problem(const PlanErrorInfo& e) {
    const std::string quoted = "「" + e.field + "」";
    switch (e.kind) {
        case PlanErrorKind::cannot_open:
            return "無法開啟：" + chinese_reason(e.detail);
        case PlanErrorKind::bar_list:
            return chinese_message(e.bar_list);
        case PlanErrorKind::file_too_large:
            return "檔案太大，不可能是表格（超過 256 MB）";
        case PlanErrorKind::not_text:
            return "這一列不是 " + e.detail + " 編碼的文字";
        case PlanErrorKind::empty_order:
            return "訂單沒有任何裁切長度";
        case PlanErrorKind::no_stock:
            return "沒有可供裁切的供給長度";
        case PlanErrorKind::missing_cell:
            return "缺少" + cell_name(e.detail);
        case PlanErrorKind::not_a_number:
            return quoted + "不是數字";
        case PlanErrorKind::too_many_decimals:
            return quoted + "的小數超過 6 位";
        case PlanErrorKind::too_large:
            return quoted + "太大（以最後一位小數為單位須小於 2^53）";
        case PlanErrorKind::not_positive_length:
            return quoted + "不是長度（須大於 0）";
        case PlanErrorKind::not_whole_quantity:
            return quoted + "不是整數的數量";
        case PlanErrorKind::quantity_out_of_range:
            return quoted + "不是 1 到 1000000000 之間的數量";
        case PlanErrorKind::not_whole_available:
            return quoted + "不是整數的支數";
        case PlanErrorKind::available_out_of_range:
            return quoted + "不是 0 到 1000000000 之間的支數";
        case PlanErrorKind::not_positive_cost:
            return quoted + "不是單價（須為 0 或更大）";
        case PlanErrorKind::bad_kerf:
            return quoted + "不是鋸縫寬度（須為 0 或更大的數字，小數至多 6 位）";
        case PlanErrorKind::bad_offcut:
            return quoted + "不是餘料下限（須為 0 或更大的長度，小數至多 6 位）";
        case PlanErrorKind::piece_too_long: {
            const std::string piece =
                "裁切長度" + quoted + (e.mark.empty() ? "" : "（" + e.mark + "）");
            if (e.size.empty() && e.longest.empty())
                return piece + "沒有號數，而供給表中沒有不分號數的供給";
            if (e.size.empty()) return piece + "比每一種供給長度都長（最長的是 " + e.longest + "）";
            if (e.longest.empty()) return piece + "是號數 " + e.size + "，供給表中沒有這個號數";
            return piece + "比號數 " + e.size + " 的每一種供給長度都長（最長的是 " + e.longest +
                   "）";
        }
        case PlanErrorKind::order_too_large:
            return "訂單太大，總數無法精確計算";
        case PlanErrorKind::cannot_encode:
            return quoted + "無法以 " + e.detail + " 編碼寫入";
        case PlanErrorKind::solver_failed:
            return "求解器無法解出線性規劃";
        case PlanErrorKind::cannot_write:
            return "無法寫入：" + chinese_reason(e.detail);
        case PlanErrorKind::stopped:
            return "計算已停止，原有的計畫檔維持原狀";
    }
    return "不明的錯誤";
}

std::string chinese_message(const PlanErrorInfo& e) {
    if (e.kind == PlanErrorKind::bar_list) return chinese_problem(e);
    std::string where = e.file == "--kerf" ? "鋸縫" : e.file == "--offcut" ? "餘料下限" : e.file;
    if (e.row > 0) {
        where += "，第 " + num(e.row) + " 列";
        if (e.column > 0) where += "第 " + num(e.column) + " 欄";
    }
    return (where.empty() ? where : where + "：") + chinese_problem(e);
}

}  // namespace rebarcut
