#pragma once

#include <string>

#include "order/job_settings.h"

namespace rebarcut {

/// The Traditional Chinese message of a PLAN.INI problem, UTF-8, with the same file, line, key
/// and value as english_message(info).
std::string chinese_message(const JobSettingsErrorInfo& info);

}  // namespace rebarcut
