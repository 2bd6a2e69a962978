#pragma once

#include <QString>

#include "report/job_summary.h"

namespace rebarcut {

/// A summary (the report's rows, from job_summary or size_summary) as a rich-text table: the
/// quality row bold when proven, a shortage in red.
QString summary_html(const std::vector<SummaryRow>& rows);

/// The cut list of one size as a rich-text table (the report's columns): per pattern its bars
/// and its pieces in cutting order with their stops, the leftover as scrap or offcut; then the
/// order check.
QString cut_list_html(const JobPlan& job, const JobSize& size);

}  // namespace rebarcut
