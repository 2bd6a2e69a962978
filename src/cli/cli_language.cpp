/*
 * Picks the message language from the environment; one overload reads the variables, the other
 * decides.
 */
#include "cli/cli_language.h"

#include <cstdlib>

namespace rebarcut {

bool speaks_chinese(const std::string& lc_all, const std::string& lc_messages,
                    const std::string& lang) {
    // With LC_ALL=en_US.UTF-8 the answer is false, even if LANG is zh_TW.UTF-8.
    for (const std::string* value : {&lc_all, &lc_messages, &lang})
        if (!value->empty()) return value->starts_with("zh");
    return false;
}

bool speaks_chinese() {
    const auto get = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
    };
    return speaks_chinese(get("LC_ALL"), get("LC_MESSAGES"), get("LANG"));
}

}  // namespace rebarcut
