#include "window/write_question.h"

#include <cmath>
#include <cstdio>

#include "runtime/run_error.h"

namespace rebarcut {

namespace {

std::string format(const char* form, double value) {
    char buf[48];
    std::snprintf(buf, sizeof buf, form, value);
    return buf;
}

std::string patterns_words(const Forecast& f) {
    // Exact counts as digits while a double holds them whole; else in powers of ten.
    if (f.exact && f.valid < 9007199254740992.0) return format("%.0f", f.valid);
    return count_words(f.valid);
}

std::string gigabytes_words(double bytes) {
    const double gb = bytes / 1e9;
    if (gb < 100) return format("%.1f", gb) + " GB";
    if (gb < 1e7) return format("%.0f", gb) + " GB";
    return format("%.2G", gb) + " GB";
}

std::string duration_words(double seconds) {
    if (seconds < 60) return "不到 1 分鐘";
    const double minutes = seconds / 60, hours = minutes / 60, days = hours / 24;
    if (minutes < 90) return "約 " + format("%.0f", std::ceil(minutes)) + " 分鐘";
    if (hours < 36) return "約 " + format("%.0f", std::round(hours)) + " 小時";
    if (days < 730) return "約 " + format("%.0f", std::round(days)) + " 天";
    const double years = days / 365.25;
    return "約 " + format(years < 1e6 ? "%.0f" : "%.2G", years) + " 年";
}

}  // namespace

std::string write_question_text(const Forecast& f) {
    const std::string about = f.exact ? " " : "約 ";
    const std::string bytes_about = f.exact && f.bytes_exact_known ? " " : "約 ";
    return "這次計算會寫入" + about + patterns_words(f) + " 個有效組合，解答檔" + bytes_about +
           gigabytes_words(f.bytes) + "，估計需要" +
           duration_words(f.bytes / assumed_bytes_per_second) + "（以每秒寫入約 " +
           format("%.0f", assumed_bytes_per_second / 1e6) + " MB 估算）。\n要繼續嗎？";
}

}  // namespace rebarcut
