#pragma once

// The one summary of a plan that the printed report and the window both show: rows with a kind,
// their titles and values in Traditional Chinese, numbers as in PLAN.CSV. A front end chooses how
// each kind looks (the quality row bold when proven, a shortage in red) and computes nothing.

#include <string>
#include <vector>

#include "plan/job.h"

namespace rebarcut {

/// What a summary row tells.
enum class SummaryKind {
    bought,     ///< bars bought per stock length, with their weight where known
    bars,       ///< bars in all
    unit_mass,  ///< kg per metre of the size
    weight,     ///< weight of the bars bought
    used,       ///< stock length used
    ordered,    ///< ordered length cut
    scrap,      ///< waste: remnants below the offcut limit and the kerf; length, kg, percent
    offcuts,    ///< offcuts kept: count, length, kg (only with an offcut limit)
    kerf,       ///< the kerf (only when above 0)
    cost,       ///< the plan's cost
    bound,      ///< the lower bound
    quality,    ///< 已證明最佳, or the gap to the bound
    left_out,   ///< solver steps left out when a call into the solver library failed (if any)
    shortage,   ///< what the stock could not cover (only when something is missing)
    splices,    ///< the spliced pieces and their segments (only when some piece is spliced)
    setups,     ///< patterns against cost (only when the trade-off was asked for)
    lots,       ///< cut by lot: each lot's bars, weight, scrap and offcuts
    mixed_lots,  ///< cut whole with lots: the bars that hold pieces of two lots or more
    lot_cost,    ///< cutting by lot against cutting the whole job (when both were planned)
};

struct SummaryRow {
    SummaryKind kind = SummaryKind::bars;
    std::string title;               ///< 購買鋼筋, 總支數, ...
    std::vector<std::string> lines;  ///< the value, one or more lines
    bool proven = false;             ///< for quality: the plan is proven optimal
};

/// The summary of one size of a job.
std::vector<SummaryRow> size_summary(const JobPlan& job, const JobSize& size);

/// The summary of the whole job: the totals of its sizes (bars per size and stock length).
std::vector<SummaryRow> job_summary(const JobPlan& job);

/// What the lots of the job come to (nothing when the order names no lots): each lot's figures
/// when cut by lot, else the bars that mix lots; and what cutting by lot costs against the whole
/// job. job_summary ends with them; a job of one size shows them after its size's summary.
std::vector<SummaryRow> lot_summary(const JobPlan& job);

/// Whether the job's order names two lots or more.
bool job_has_lots(const JobPlan& job);

/// "號數 D13", or "未標號數" for the rows that name no size.
std::string size_title(const JobSize& size);

/// A percentage with two decimals: "3.25%".
std::string percent_text(double percent);

}  // namespace rebarcut
