#pragma once

#include <cstdint>
#include <vector>

#include "order/wide_int.h"
#include "plan/cutting_model.h"

namespace rebarcut {

/// A pattern and the bars cut with it.
struct CutPattern {
    Pattern pattern;
    std::int64_t times = 0;
};

/// A solution of a cutting model: the patterns cut and how often.
struct Solution {
    std::vector<CutPattern> cuts;
};

/// How good a solution is, compared in this order: less uncovered piece length (only with
/// limited stock), lower cost, fewer bars, fewer distinct patterns.
struct Score {
    Wide uncovered = 0;
    Wide cost = 0;
    std::int64_t bars = 0;
    std::size_t distinct = 0;
    auto operator<=>(const Score&) const = default;
};

/// Pieces of each demand the solution cuts.
std::vector<std::int64_t> covered_of(const CuttingModel& model, const Solution& solution);

/// The solution's score as it stands (surplus pieces included).
Score score_of(const CuttingModel& model, const Solution& solution);

/// Whether a solution keeps to the model: patterns fit, counts and times are not negative, no
/// stock is used beyond what is available.
bool keeps_to(const CuttingModel& model, const Solution& solution);

/// The same patterns cut more than once become one; empty patterns and unused ones go.
Solution merged(const Solution& solution);

/// Takes surplus pieces out of the patterns (the last patterns first), splitting a pattern whose
/// bars lose different numbers, so that exactly min(demand, covered) pieces are cut.
Solution without_surplus(const CuttingModel& model, Solution solution);

}  // namespace rebarcut
