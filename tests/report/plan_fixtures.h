#pragma once

#include <string>
#include <vector>

#include "plan/job.h"
#include "plan/plan.h"

namespace rebarcut::testing {

/// A bar of a hand-made plan: its stock index, how many bars, and the pieces per order row.
struct FixturePattern {
    std::size_t stock;
    std::int64_t times;
    std::vector<std::int64_t> counts;
};

/// A plan from order rows (length, mark), stock lengths and patterns, with the quantities,
/// remnants and totals that a solver would give it, and the cost equal to the length.
Plan fixture_plan(const std::vector<std::pair<Units, std::string>>& order,
                  const std::vector<Units>& stock, const std::vector<FixturePattern>& patterns,
                  int decimals = 0, Units kerf = 0);

/// Three stock lengths, ten patterns (two of them the same bar), marks that need escaping and
/// shortening, narrow pieces and remnants. Printed: one page per stock length.
Plan sample_plan();

/// One bar cut into 50 pieces, each with a mark of its own.
Plan crowded_plan();

/// Hundreds of distinct patterns over two stock lengths, with a kerf of 10.
Plan many_patterns_plan();

/// Very short pieces: hundreds on a bar, and a single one between long ones.
Plan short_pieces_plan();

/// One bar cut into 300 pieces of 30, each with a mark of its own: too many to point at.
Plan dust_plan();

/// A job of three sizes (D13, D16, D25), an offcut limit of 1000, unit masses from the sizes'
/// names, and a shortage in D25.
JobPlan three_size_job();

}  // namespace rebarcut::testing
