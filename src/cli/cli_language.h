#pragma once

#include <string>

namespace rebarcut {

/// Whether the command line speaks Traditional Chinese: the locale the user runs it in names
/// Chinese (LC_ALL, else LC_MESSAGES, else LANG, as the C library takes them: the first that is
/// set and not empty, starting with "zh"). English otherwise; --json is the same in both.
bool speaks_chinese();

/// The same from the three variables' values (empty when not set).
bool speaks_chinese(const std::string& lc_all, const std::string& lc_messages,
                    const std::string& lang);

}  // namespace rebarcut
