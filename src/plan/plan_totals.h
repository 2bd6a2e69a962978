#pragma once

// What plans add up to: one size's plan, a few sizes, or the whole job. The job, its summary, its
// JSON and the command line all take their figures from here, so they cannot disagree.

#include <cstdint>
#include <optional>

#include "plan/bar_mass.h"
#include "plan/offcut.h"
#include "plan/plan.h"

namespace rebarcut {

/// The figures of some plans, summed; a sum of none is proven optimal and short of nothing.
struct PlanTotals {
    std::int64_t bars = 0;
    Units stock_used = 0;
    Units ordered = 0;
    Units waste = 0;  ///< stock_used less the pieces cut, offcuts included
    Units cost = 0;
    Units lower_bound = 0;   ///< the sum of the bounds: the sizes are independent problems
    RemnantTotals remnants;  ///< offcuts and scrap under the job's offcut limit
    bool optimal = true;     ///< every plan counted is proven optimal
    bool short_of_stock = false;
    bool shortage_proven = true;  ///< every shortage among them is proven (Plan::shortage_proven)
    /// Weights, of the plans whose unit mass is known only: lengths and weights are kept apart.
    Mass weight, scrap_mass, offcut_mass;
    bool weighed = false;     ///< some plan counted has a unit mass
    bool all_weighed = true;  ///< every plan counted has one
};

/// The figures of one plan, its remnants under the offcut limit, weighed when `mass` is known.
PlanTotals totals_of(const Plan& plan, const std::optional<UnitMass>& mass, Units offcut);

/// Adds the figures of `more` (more plans) to `sum`.
PlanTotals& operator+=(PlanTotals& sum, const PlanTotals& more);

}  // namespace rebarcut
