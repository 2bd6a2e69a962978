#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plan/cutting_model.h"
#include "plan/limits.h"

namespace rebarcut {

/// One pattern the integer step may cut, and what it costs there.
struct IntegerColumn {
    std::size_t stock = 0;
    std::vector<PieceCount> pieces;  ///< sorted by demand
    double objective = 0.0;          ///< its cost plus a small per-bar term
    double budget_use = 0.0;         ///< its use of the budget row, when there is one
    std::int64_t start = 0;          ///< bars of it in the solution to start from
};

/// The integer step of a plan: choose how many bars to cut with each pattern.
/// min sum objective[k] * times[k] + sum penalty[i] * short[i] subject to, for each demand i,
/// sum pieces[k][i] * times[k] + short[i] >= demand[i]; for each stock j with available[j] >= 0,
/// the times of its patterns sum to at most available[j]; times and short whole and >= 0.
/// short is fixed at 0 when penalty is empty.
struct IntegerProblem {
    std::vector<std::int64_t> demand;
    std::vector<std::int64_t> available;  ///< per stock, -1 for unlimited
    std::vector<IntegerColumn> columns;
    std::vector<double> penalty;            ///< per demand, or empty
    std::vector<std::int64_t> start_short;  ///< per demand with a penalty: the start's uncovered
    /// A solution with an objective below this is optimal, so the search may stop there.
    double good_enough = 0.0;
    /// Solutions whose objective is not below cutoff are of no use.
    double cutoff = 0.0;
    /// When set: sum budget_use[k] * times[k] <= budget.
    bool has_budget = false;
    double budget = 0.0;
    Limits limits;  ///< at which the search ends with what it has
};

/// What the integer step found: nothing, or a solution better than the cutoff.
struct IntegerSolution {
    bool found = false;   ///< a solution below the cutoff
    bool proven = false;  ///< the search finished: no better solution over these patterns
    std::vector<std::int64_t> times;  ///< per column
    std::string failure;  ///< not empty when the libraries failed (their words): step left out
};

/// A solver for the integer step, so that tests can see what it is given.
class IntegerSolver {
public:
    virtual ~IntegerSolver() = default;
    virtual IntegerSolution solve(const IntegerProblem& problem) = 0;
};

/// The integer step by COIN-OR CBC, ended at the problem's deadline, started from the problem's
/// start (given to CBC as its first solution). Several threads may call it at once: COIN-OR keeps
/// state of its own between calls, so the calls take turns (coin_turn.h); a call that cannot
/// have its turn before its deadline finds nothing.
class CbcIntegerSolver : public IntegerSolver {
public:
    IntegerSolution solve(const IntegerProblem& problem) override;
};

}  // namespace rebarcut
