#pragma once

// The whole job: an order of several bar sizes is as many cutting problems, each with the stock
// of its size and the stock that names no size, solved at the same time within one time limit.

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "order/plan_input.h"
#include "order/plan_settings.h"
#include "plan/bar_mass.h"
#include "plan/job_options.h"
#include "plan/lap_splice.h"
#include "plan/plan.h"
#include "plan/plan_totals.h"
#include "plan/setup_reduction.h"

namespace rebarcut {

/// One bar size of a job and its plan.
struct JobSize {
    std::string size;  ///< as the order first wrote it; empty when the order names none
    Plan plan;         ///< over its own order and stock rows; patterns never mix sizes
    std::vector<std::size_t> order_rows;  ///< plan.order[i] is row order_rows[i] of the job
    /// plan.stock[j] is row stock_rows[j] of the job's input stock; an offcut an earlier lot
    /// kept (StockRow::offcut_of) is none of them and has the index of no row (input.stock's size)
    std::vector<std::size_t> stock_rows;
    std::optional<UnitMass> unit_mass;    ///< none: its weights are not shown
    std::vector<Splice> splices;  ///< parallel to plan.order; empty when no piece is spliced
    SetupTradeoff setups;         ///< patterns against cost; empty unless setups were asked about
};

/// A lot of a job cut by lot, with its own figures: the offcuts it cuts from earlier lots count
/// as its stock and the offcuts it keeps as kept, whether or not a later lot cuts them again.
struct LotFigures {
    std::string lot;  ///< as the order names it; "" for the rows that name none
    PlanTotals totals;
    std::int64_t offcut_bars_taken = 0;  ///< of its bars, those cut from earlier lots' offcuts
};

/// The job's order cut whole and cut by lot, each as totals_of gives the job's figures.
struct LotComparison {
    PlanTotals whole;
    PlanTotals by_lot;
};

/// The plan of a whole job: a plan per bar size (their totals: totals_of).
struct JobPlan {
    std::string order_file;
    int decimals = 0;       ///< as each size's plan
    int cost_decimals = 0;  ///< as each size's plan
    bool priced = false;    ///< costs are the stock's prices (元); else each bar's length (mm)
    /// The order's lines above its header: the job's title, then its notes (PlanInput's).
    std::vector<std::string> title_lines;
    Units kerf = 0;
    Units offcut = 0;            ///< a remnant at least this long is an offcut; 0: none is
    std::vector<JobSize> sizes;  ///< by diameter, as inputs_by_size orders them
    /// The gap above the bound at which its sizes' solves were to end (JobOptions'); 0: only
    /// once proven optimal or out of time
    double gap_goal_percent = 0.0;
    /// The names of the order's columns that OrderRow::extra holds, as the header wrote them.
    std::vector<std::string> extra_columns;
    double seconds = 0.0;  ///< time the whole job took
    /// Cut by lot (lot_job.h): no pattern holds two lots, and the offcuts of a lot may be cut by
    /// the lots after it; `lots` holds each lot's figures in the order they were cut.
    bool by_lot = false;
    std::vector<LotFigures> lots;
    /// The other way of cutting, when the order has lots: what cutting by lot costs against the
    /// whole job. Empty without lots, or when the other way could not be planned.
    std::optional<LotComparison> lot_comparison;
    /// The order has lots, but the chosen way left too little of the time to plan the other.
    bool lot_comparison_left_out = false;
};

/// Adds a size's plan to the job.
void add_size(JobPlan& job, JobSize size);

/// The figures of one size of the job, under the job's offcut limit. Bars cut from the offcuts
/// an earlier lot kept are cut, but neither stock used nor offcuts kept: the job bought them as
/// the earlier lot's stock, and they are no longer there for the next job.
PlanTotals totals_of(const JobPlan& job, const JobSize& size);

/// The bars a plan cuts of one stock row: `stock` is the first of the plan's rows that stand
/// for it (cut by lot, a row of the stock is a row of each lot that cuts from it).
struct StockBars {
    std::size_t stock = 0;
    std::int64_t bars = 0;
};

/// The bars a plan cuts per stock row, the rows that stand for one row added up; rows it cuts
/// none of left out; in the plan's order.
std::vector<StockBars> bars_per_stock(const Plan& plan);

/// The offcuts a size of the job keeps for the next job, by length, longest first: what its bars
/// leave of at least the job's offcut limit, less those a later lot cuts again.
std::map<Units, std::int64_t, std::greater<>> offcuts_kept(const JobPlan& job, const JobSize& size);

/// The figures of the whole job: the sum of its sizes' (the bound too: the sizes are
/// independent problems).
PlanTotals totals_of(const JobPlan& job);

/// Whether the job is shown size by size: its order names a size. An order without sizes is one
/// plan, shown as before.
bool shown_by_size(const JobPlan& job);

/// A plan of an order that names no size, as a job of that one size.
JobPlan single_size_job(Plan plan, Units offcut = 0);

/// The sizes of an order, by diameter (names that give none after them, as they first appear; the
/// rows that name no size last); an order that names no size is one size "". Sizes are compared
/// by size_key: D22 and #7 are one size. Stock rows of a size serve it,
/// stock rows of no size serve every size, each size counting their `available` on its own.
/// Throws PlanError piece_too_long naming the size and the piece when a size's longest piece
/// fits none of its stock; PlanError stopped once `stop` (may be null) is set.
std::vector<SizeInput> inputs_by_size(const PlanInput& input,
                                      const std::atomic<bool>* stop = nullptr);

/// The unit mass of a size, as its plan weighs it: the 單位重 of a stock row of the size, else the
/// nominal mass of its name (CNS 560), else the 單位重 of a stock row that names no size.
std::optional<UnitMass> size_unit_mass(const std::string& size, const PlanInput& input);

/// Whether size a is listed before b: by diameter, names without one after, no size last.
bool size_before(const std::string& a, const std::string& b);

/// A job of the input's and the options' own figures (files, units, kerf, offcut, gap), its
/// sizes still to add.
JobPlan job_header(const PlanInput& input, const JobOptions& options);

/// Plans every size of the input with solve_plan (then, with an offcut limit, with less scrap at
/// no more bars: with_less_scrap), one at a time or on `threads` threads, by options.deadline for
/// the whole job: a size starts with a share of the time left that grows as
/// other sizes finish early. Throws PlanError (stopped when progress asks it to stop; the first
/// failure of a size otherwise).
JobPlan solve_job(const PlanInput& input, const JobOptions& options);

}  // namespace rebarcut
