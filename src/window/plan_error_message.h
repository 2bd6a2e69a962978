#pragma once

#include <string>

#include "order/plan_error.h"

namespace rebarcut {

/// What is wrong, in Traditional Chinese, UTF-8, without where: 「1.5」不是整數.
std::string chinese_problem(const PlanErrorInfo& info);

/// The Traditional Chinese message of a plan error, with the same file, row, column and cell as
/// english_message(info): ORDER.CSV，第 4 列第 2 欄：「1.5」不是整數.
std::string chinese_message(const PlanErrorInfo& info);

/// A system's reason for a failed file operation (as english_cause words it) in Chinese;
/// a reason it does not know becomes 作業系統回報錯誤, so no English reaches the window.
std::string chinese_reason(const std::string& detail);

}  // namespace rebarcut
