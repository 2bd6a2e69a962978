#pragma once

#include <optional>
#include <string>
#include <vector>

#include "plan/limits.h"
#include "plan/model_solution.h"

namespace rebarcut {

/// What the arc-flow model is asked.
struct ArcFlowRequest {
    std::vector<double> penalty;  ///< per demand for uncovered pieces, or empty
    double cost_weight = 1.0;     ///< of each bar's cost in the objective; 0 to seek coverage
    double per_bar = 0.0;         ///< added to each bar's cost, to prefer fewer bars
    bool has_budget = false;      ///< when set, the bars' cost / budget_unit is at most budget
    double budget = 0.0;
    double budget_unit = 1.0;
    double cutoff = 1e300;            ///< only solutions below this objective are of use
    double good_enough = -1e300;      ///< a solution below this is optimal
    const Solution* start = nullptr;  ///< a solution to start from, or none
    Limits limits;                    ///< at which CBC ends with what it has
};

/// What it gave.
struct ArcFlowResult {
    bool built = false;                ///< the model was small enough to build
    bool proven = false;               ///< CBC finished: nothing better exists than what it gave
    std::optional<Solution> solution;  ///< a solution below the cutoff, when found
    std::string failure;  ///< not empty when CBC failed (its words): nothing found or proven
};

/// Solves the model as an arc-flow program (Valerio de Carvalho) over the lengths a bar can reach,
/// pieces placed longest first, by CBC. Unlike the integer step over generated patterns it sees
/// every pattern at once, so it proves optima the patterns cannot; its size grows with the
/// capacity in units (after the widths' common divisor), so it is built only below max_arcs:
/// beyond some 10^5 arcs CBC's root alone outlasts the time, and no stop request reaches it there.
ArcFlowResult solve_arc_flow(const CuttingModel& model, const ArcFlowRequest& request,
                             std::size_t max_arcs = 60000);

}  // namespace rebarcut
