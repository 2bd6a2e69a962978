#pragma once

#include <cstddef>
#include <vector>

#include "plan/cutting_model.h"
#include "plan/limits.h"

namespace rebarcut {

/// Duals of the relaxation, feasible for the dual of the program over every pattern: pi per
/// demand (>= 0), mu per stock (<= 0, 0 for an unlimited one), and their objective.
struct RelaxationDuals {
    std::vector<double> pi;
    std::vector<double> mu;
    double value = 0.0;  ///< pi * demand + mu * available: no plan costs less
};

/// What an enumeration of low reduced cost patterns may take (at its Limits it ends incomplete).
struct ReducedCostLimits : Limits {
    /// Patterns whose reduced cost (cost - mu - pi * pieces) is at most this, in cost units.
    double threshold = 0.0;
    std::size_t most = 20000;  ///< the lowest this many, when there are more
};

/// The patterns of low reduced cost, and whether the list is every one within the threshold.
struct ReducedCostPatterns {
    std::vector<Pattern> patterns;
    bool complete = true;
};

/// Every pattern (counts at most the demand, the pieces fitting the bar) whose reduced cost
/// under the duals is at most the threshold, or the lowest `most` of them. With duals feasible
/// for the full program, each pattern a plan of cost C cuts has a reduced cost of at most C -
/// duals.value (its reduced costs times its bars sum to at most that, each term >= 0), so a
/// complete list holds every plan that costs no more than duals.value + threshold. Capped, the
/// list is never complete, and the lowest are kept as long as no pattern prices below 0.
ReducedCostPatterns patterns_of_low_reduced_cost(const CuttingModel& model,
                                                 const RelaxationDuals& duals,
                                                 const ReducedCostLimits& limits);

}  // namespace rebarcut
