#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

namespace rebarcut {

/// The integer step of a plan: choose how many bars to cut with each generated pattern.
/// min sum objective[k] * times[k] + sum penalty[i] * short[i] subject to, for each demand i,
/// sum counts[k][i] * times[k] + short[i] >= demand[i]; for each stock j with available[j] >= 0,
/// the times of its patterns sum to at most available[j]; times and short whole and >= 0.
/// short is fixed at 0 when penalty is empty.
struct IntegerProblem {
    std::vector<std::int64_t> demand;
    std::vector<std::int64_t> available;            ///< per stock, -1 for unlimited
    std::vector<std::size_t> stock;                 ///< per pattern
    std::vector<std::vector<std::int64_t>> counts;  ///< per pattern, per demand
    std::vector<double> objective;          ///< per pattern: its cost plus a small per-bar term
    std::vector<double> penalty;            ///< per demand, or empty
    std::vector<std::int64_t> start_times;  ///< a feasible solution to start from
    std::vector<std::int64_t> start_short;
    /// A solution with an objective below this is optimal, so the search may stop there.
    double good_enough = 0.0;
    /// Solutions whose objective is not below cutoff are of no use (the start's objective).
    double cutoff = 0.0;
    /// When not empty, per pattern: a budget row, sum budget_use[k] * times[k] <= budget.
    std::vector<double> budget_use;
    double budget = 0.0;
    double seconds = 10.0;  ///< time allowed
    const std::atomic<bool>* stop = nullptr;
};

/// What the integer step found: nothing, or a solution better than the cutoff.
struct IntegerSolution {
    bool found = false;   ///< a solution below the cutoff
    bool proven = false;  ///< the search finished: no better solution over these patterns
    std::vector<std::int64_t> times;
    std::vector<std::int64_t> short_pieces;
};

/// A solver for the integer step, so that tests can see what it is given.
class IntegerSolver {
public:
    virtual ~IntegerSolver() = default;
    virtual IntegerSolution solve(const IntegerProblem& problem) = 0;
};

/// The integer step by COIN-OR CBC, limited in time, started from the problem's start.
class CbcIntegerSolver : public IntegerSolver {
public:
    IntegerSolution solve(const IntegerProblem& problem) override;
};

}  // namespace rebarcut
