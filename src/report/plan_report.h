#pragma once

#include <atomic>
#include <filesystem>
#include <string>
#include <string_view>

#include "plan/plan.h"
#include "report/bar_drawing.h"

namespace rebarcut {

/// The bar style of the printed report: its bars fill the width of an A4 page inside the margins.
BarStyle report_bar_style();

/// The label font size of the report's bars, in CSS pixels.
inline constexpr double report_label_font_size = 12.0;

/// The printed report of a plan, PLAN.HTML: one self-contained page in Traditional Chinese (inline
/// CSS and SVG, no script, nothing fetched): a title with the order file and date, the summary,
/// then every distinct bar drawn to scale, grouped by stock length, one group a page when printed.
/// stop (may be null) is looked at bar by bar: a stop throws RunError stopped.
std::string plan_report_html(const Plan& plan, std::string_view date,
                             const std::atomic<bool>* stop = nullptr);

/// Writes the report to target, replacing it only once it is complete; name is how errors refer
/// to it. Throws RunError.
void write_plan_report(const Plan& plan, const std::filesystem::path& target,
                       const std::string& name, std::string_view date);

/// The date a report made now shows, YYYY-MM-DD in local time; SOURCE_DATE_EPOCH (seconds), when
/// set, gives it instead, in UTC, so that a report can be made again byte for byte.
std::string report_date();

}  // namespace rebarcut
