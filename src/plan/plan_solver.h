#pragma once

#include <atomic>

#include "plan/integer_solver.h"
#include "plan/plan.h"
#include "order/plan_input.h"
#include "order/plan_settings.h"

namespace rebarcut {

/// How a plan is solved.
struct SolveOptions {
    double seconds = 10.0;             ///< for the relaxation and the integer step together
    IntegerSolver* integer = nullptr;  ///< the integer step; CBC when null
    PlanProgress* progress = nullptr;  ///< published to, and asked whether to stop; may be null
    bool integer_always = false;       ///< call the integer step even when the plan meets the bound
};

/// How a solve went, for the command line's summary and for tests.
struct SolveReport {
    int rounds = 0;                   ///< master programs solved
    std::size_t patterns = 0;         ///< patterns generated
    bool relaxation_optimal = false;  ///< column generation ran to the end
    bool integer_ran = false;         ///< the integer step was called
    bool integer_finished = false;    ///< it ended by itself, or was not needed
    bool from_integer_step = false;   ///< the plan is the integer step's, not the repaired rounding
    double relaxation_seconds = 0.0;  ///< spent on the first column generation
    double integer_seconds = 0.0;     ///< spent in the integer step
};

/// Finds the plan for an input: the cheapest plan found within the time, its lower bound and
/// gap. Throws PlanError stopped when progress asks it to stop.
Plan solve_plan(const PlanInput& input, const SolveOptions& options, SolveReport* report = nullptr);

}  // namespace rebarcut
