#pragma once

#include <atomic>
#include <filesystem>
#include <string>
#include <string_view>

#include "plan/job.h"
#include "report/bar_drawing.h"
#include "report/page_limits.h"
#include "report/text_sink.h"

namespace rebarcut {

/// The bar style of the printed report: its bars fill the width of an A4 page inside the margins.
BarStyle report_bar_style();

/// The label font size of the report's bars, in CSS pixels.
inline constexpr double report_label_font_size = 12.0;

/// The printed report of a job, PLAN.HTML: one self-contained page in Traditional Chinese (inline
/// CSS and SVG, no script, nothing fetched), title (the data folder's name) and page numbers on
/// every printed page. An order without sizes: its summary, its bars drawn to scale grouped by
/// stock length (the groups flowing on from page to page, each heading kept with its first bar and
/// no bar split), the cut list and the order check from a page of their own. One of several sizes:
/// the job's totals, then the same for each size, each size starting a page. stop (may be null) is
/// looked at bar by bar: a stop throws RunError stopped.
std::string plan_report_html(const JobPlan& job, std::string_view date, std::string_view title,
                             const std::atomic<bool>* stop = nullptr);

/// The same report given to put in pieces of about a megabyte, so that a long plan's report is
/// never held whole. Past limits' deadline the report ends before the next bar or table row, with
/// a line naming the first thing it leaves out (page_limits.h); returns whether it did. A stop
/// throws RunError stopped.
bool write_plan_report_html(const JobPlan& job, std::string_view date, std::string_view title,
                            const TextSink& put, const PageLimits& limits = {});

/// Writes the report to target, replacing it only once it is complete; name is how errors refer
/// to it. Throws RunError.
void write_plan_report(const JobPlan& job, const std::filesystem::path& target,
                       const std::string& name, std::string_view date, std::string_view title);

/// The date a report made now shows, YYYY-MM-DD in local time; SOURCE_DATE_EPOCH (seconds), when
/// set, gives it instead, in UTC, so that a report can be made again byte for byte.
std::string report_date();

}  // namespace rebarcut
