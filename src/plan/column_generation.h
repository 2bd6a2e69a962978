#pragma once

#include <limits>
#include <vector>

#include "plan/cutting_model.h"
#include "plan/limits.h"
#include "plan/pattern_set.h"
#include "plan/reduced_cost_patterns.h"

namespace rebarcut {

/// The linear relaxation of a cutting model, solved by column generation.
struct Relaxation {
    std::vector<double> times;  ///< the relaxation's value of each pattern of the set, by index
    /// No plan costs less (the penalties of uncovered pieces included): a Farley bound from the
    /// last duals, made safe against rounding; see the top of column_generation.cpp.
    double bound = 0.0;
    bool optimal = false;  ///< the generation ended because no column could improve the program
    double value = 0.0;    ///< the last program's optimum (at least the relaxation's)
    int rounds = 0;
    /// With RelaxationLimits::settled_bound_ends off: the program's solution when the bound had
    /// settled (indices as times, fewer of them), empty when it never did before the end.
    std::vector<double> settled_times;
    /// The duals of the round that gave the bound, scaled into the dual of the full program.
    RelaxationDuals duals;
};

/// Limits of a column generation besides its Limits (at which it ends with the bound it has).
struct RelaxationLimits : Limits {
    /// The generation also ends once the bound, rounded up to the cost step, reaches this: a plan
    /// of that cost is known, and a higher bound would prove nothing more.
    double bound_wanted = std::numeric_limits<double>::infinity();
    /// The generation also ends once the bound and the program's value round up to the same
    /// multiple of the cost step. Off, it runs on to the relaxation's optimum (the bound is the
    /// same, the program's solution another one to round) and keeps the solution of that moment
    /// in Relaxation::settled_times.
    bool settled_bound_ends = true;
    /// When columns that cut a longer piece for a shorter one join the program
    /// (column_generation.cpp): fewer rounds to the bound, but the program's solution is one to
    /// round only once they are out again, which they are once the bound settles or no column
    /// improves the program.
    enum class Exchanges {
        never,
        when_slow,      ///< after a third of the time and 50 rounds without a settled bound
        from_the_start  ///< from the first round (to test them)
    };
    Exchanges exchanges = Exchanges::never;
};

/// Solves the relaxation min cost*x + penalty*s, patterns*x + s >= demand, bars of a stock <=
/// available, x, s >= 0 with COIN-OR CLP, pricing new patterns by the bounded knapsack. penalty
/// empty: no uncovered pieces allowed (every demand must fit some unlimited stock). The program
/// starts from every pattern of the set and each piece alone on each stock; the patterns it
/// prices are added to the set (counts above a demand cut down to it).
Relaxation solve_relaxation(const CuttingModel& model, const std::vector<double>& penalty,
                            const RelaxationLimits& limits, PatternSet& patterns);

/// The integer lower bound of a relaxation's bound: the least multiple of the cost step at or
/// above it.
Units integer_bound(double bound, Units step);

}  // namespace rebarcut
