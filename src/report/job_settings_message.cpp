/*
 * Builds the Traditional Chinese text of a problem in the job settings. chinese_message puts the
 * file, line and key in front, and chinese_problem adds the sentence for the problem, quoting the
 * value where that helps to find it. Reasons for failed reads and writes come from
 * chinese_system_reason, shared with the other error messages.
 */
#include "report/job_settings_message.h"

#include "report/error_message.h"

namespace rebarcut {

namespace {

// The error number goes first; file_problem counts only when it is 0.
std::string cause(const JobSettingsErrorInfo& e) {
    if (e.error_number != 0) return chinese_system_reason(e.error_number);
    if (e.file_problem == FileProblem::is_folder) return "這是資料夾，不是檔案";
    return "原因不明";
}

std::string chinese_problem(const JobSettingsErrorInfo& e) {
    const std::string quoted = "「" + e.value + "」";
    switch (e.problem) {
        case JobSettingsProblem::cannot_read:
            return "無法讀取：" + cause(e);
        case JobSettingsProblem::too_large:
            // Whole KB: the integer division drops any remainder of the limit.
            return "檔案太大，不可能是設定檔（超過 " +
                   std::to_string(max_job_settings_bytes / 1024) + " KB）";
        case JobSettingsProblem::not_utf8:
            return "這一行不是 UTF-8 編碼的文字";
        case JobSettingsProblem::not_key_value:
            return quoted + "不是設定：請寫成「名稱 = 值」（# 開頭為註解）";
        // The names are written out here, so a setting that is added or renamed needs this text
        // changed too.
        case JobSettingsProblem::unknown_key:
            return "不明的設定（設定只有 kerf、offcut、time-limit、gap、lap、min-segment、"
                   "setup-cost、max-patterns、by-lot、bundle-max-pieces、bundle-max-kg 與 "
                   "tag-form）";
        case JobSettingsProblem::repeated_key:
            return "設定了兩次（只需一次）";
        case JobSettingsProblem::bad_length:
            return quoted + "不是 0 或更大的長度（小數至多 6 位，以最後一位小數為單位須小於 2^53）";
        // The cast gives "0 到 N" in whole seconds; std::to_string of a double would print six
        // decimals.
        case JobSettingsProblem::bad_seconds:
            return quoted + "不是 0 到 " + std::to_string(static_cast<long long>(max_time_limit)) +
                   " 之間的秒數";
        case JobSettingsProblem::bad_gap:
            return quoted + "不是 0 到 " + std::to_string(static_cast<long long>(max_gap_percent)) +
                   " 之間的百分比";
        case JobSettingsProblem::bad_lap:
            return quoted + "不是搭接長度：請寫鋼筋直徑的倍數（40d）或長度";
        case JobSettingsProblem::bad_cost:
            return quoted + "不是 0 或更大的成本（小數至多 6 位）";
        case JobSettingsProblem::bad_count:
            return quoted + "不是 0 到 1000000000 之間的切法種數（整數）";
        case JobSettingsProblem::bad_switch:
            return quoted + "不是 yes 或 no";
        case JobSettingsProblem::bad_pieces:
            return quoted + "不是 1 到 1000000 之間的每捆根數（整數）";
        case JobSettingsProblem::bad_kg:
            return quoted + "不是大於 0、小於 1000000 的每捆重量（公斤，小數至多 3 位）";
        case JobSettingsProblem::bad_form:
            return quoted + "不是標籤的列印格式：請寫 a4-8、a4-10 或 label";
        case JobSettingsProblem::cannot_write:
            return "無法寫入：" + cause(e);
    }
    return "不明的錯誤";
}

}  // namespace

std::string chinese_message(const JobSettingsErrorInfo& e) {
    std::string where = e.file;
    if (e.line > 0) where += "，第 " + std::to_string(e.line) + " 行";
    if (!e.key.empty()) where += "的 " + e.key;
    return where + "：" + chinese_problem(e);
}

}  // namespace rebarcut
