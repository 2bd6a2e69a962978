#pragma once

#include <string>

#include "order/plan_error.h"
#include "order/plan_input.h"

namespace rebarcut {

/// What is wrong, in Traditional Chinese, UTF-8, without where: 「1.5」不是整數.
std::string chinese_problem(const PlanErrorInfo& info);

/// The Traditional Chinese message of a plan error, with the same file, row, column and cell as
/// english_message(info): ORDER.CSV，第 4 列第 2 欄：「1.5」不是整數.
std::string chinese_message(const PlanErrorInfo& info);

/// The Traditional Chinese line of a note of the reader, as english_note(note) tells it.
std::string chinese_note(const ReadNote& note);

/// The Traditional Chinese line of the problems a refusal found but did not list; empty when none.
std::string chinese_more_problems(const PlanError& error);

/// The Chinese name of a table's column (長度, 數量, …).
std::string chinese_column_name(TableColumn column);

}  // namespace rebarcut
