#pragma once

// What a solve is asked (SolveOptions) and what it tells of how it went (SolveReport): shared by
// solve_plan's callers and the phases of the solve (solve_context.h).

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "order/plan_settings.h"
#include "plan/deadline.h"
#include "plan/integer_solver.h"
#include "plan/plan.h"

namespace rebarcut {

/// How a plan is solved.
struct SolveOptions {
    /// The solve ends by this time point (deadline.h); unless given, the default time limit
    /// from when the options are made.
    std::chrono::steady_clock::time_point deadline =
        deadline_after(std::chrono::steady_clock::now(), default_time_limit);
    /// The solve ends once its plan's cost is within this percentage above its bound: a plan
    /// that good need not wait out the time limit for a proof. 0: only once proven optimal.
    double gap_goal_percent = 0.0;
    IntegerSolver* integer = nullptr;  ///< the integer step; CBC when null
    PlanProgress* progress = nullptr;  ///< published to, and asked whether to stop; may be null
    bool integer_always = false;       ///< call the integer step even when the plan meets the bound
    /// Threads of the search for a plan at the bound (reduced_cost_search.h), up to four; 0: as
    /// many as the machine has cores.
    unsigned search_threads = 0;
    bool keep_columns = false;  ///< SolveReport::columns filled
};

/// Where a plan came from, for the command line's summary, the benchmarks and tests.
enum class PlanSource { greedy, residual, integer, fewer_bars };

/// How a solve went.
struct SolveReport {
    int rounds = 0;                   ///< master programs solved
    std::size_t patterns = 0;         ///< patterns met (generated, and those of every plan found)
    bool relaxation_optimal = false;  ///< column generation ran to the end
    bool integer_ran = false;         ///< the integer step was called
    PlanSource source = PlanSource::greedy;  ///< where the plan returned was found
    std::string found_by;  ///< the phase that found it ("greedy", "dives", "integer steps", ...)
    double relaxation_seconds = 0.0;  ///< spent on the column generation
    double integer_seconds = 0.0;     ///< spent in the integer step
    Units greedy_cost = 0;            ///< the cost of the best greedy plan, for comparison
    std::int64_t greedy_bars = 0;
    /// Steps whose call into COIN-OR failed, in its words; the plan was made without them.
    std::vector<std::string> steps_left_out;
    /// With SolveOptions::keep_columns: the patterns met, their demands the input's distinct
    /// lengths longest first and their stocks the input's, for steps after the solve.
    std::vector<Pattern> columns;
};

}  // namespace rebarcut
