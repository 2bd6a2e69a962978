#pragma once

#include <string>

#include "runtime/run_error.h"

namespace rebarcut {

/// The Traditional Chinese message of an error, UTF-8, with the same file, place, field and
/// positions as english_message(info).
std::string chinese_message(const ErrorInfo& info);

/// size_words(bytes) with its unit in Traditional Chinese where it is a word ("位元組").
std::string chinese_size_words(double bytes);

/// Why a file could not be used, in Traditional Chinese: its errno's reason, or our own problem.
std::string chinese_file_cause(int error_number, FileProblem problem);

/// The system's reason for a failed call (an errno) in Traditional Chinese; a rare one by number.
std::string chinese_system_reason(int error_number);

}  // namespace rebarcut
