#pragma once

// What a job is asked: its options, and the part of its order that each bar size is. Apart from
// the job's plan (job.h), so that the steps that solve a size need not know the whole job.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "order/plan_input.h"
#include "order/plan_settings.h"
#include "plan/bar_mass.h"
#include "plan/deadline.h"
#include "plan/lap_splice.h"
#include "plan/setup_reduction.h"

namespace rebarcut {

/// The part of an order that one bar size is, with the stock that serves it.
struct SizeInput {
    std::string size;  ///< as the order first wrote it; empty when the order names none
    PlanInput input;   ///< its order rows, and the stock rows of its size and of no size
    std::vector<std::size_t> order_rows;  ///< input.order[i] is row order_rows[i] of the job
    std::vector<std::size_t> stock_rows;  ///< input.stock[j] is row stock_rows[j] of the job
    std::optional<UnitMass> unit_mass;    ///< kg/m, when a stock row or the size's name gives it
    std::vector<Splice> splices;  ///< parallel to input.order; empty when no piece is spliced
};

/// How a job is solved.
struct JobOptions {
    /// The job ends by this time point, every size included (deadline.h); unless given, the
    /// default time limit from when the options are made.
    std::chrono::steady_clock::time_point deadline =
        deadline_after(std::chrono::steady_clock::now(), default_time_limit);
    double gap_goal_percent = 0.0;     ///< each size's, as SolveOptions::gap_goal_percent
    Units offcut = 0;                  ///< the offcut limit, scaled as the lengths
    PlanProgress* progress = nullptr;  ///< published to (sums over the sizes) and asked to stop
    unsigned threads = 0;   ///< sizes solved at once; 0 (or 1): one at a time (see job.cpp)
    SpliceOptions splices;  ///< laps for pieces longer than the stock; none by default
    SetupOptions setups;    ///< a price per pattern, a cap; none by default
};

}  // namespace rebarcut
