#pragma once

// The pricing of the column generation: at a round's duals, the best filling of each stock
// length is a bounded knapsack over the demands (bounded_knapsack.h). Where the exact table is
// dear, cheaper tiers price first: a branch and bound of few nodes, then a table over coarse
// units (its patterns fit exactly, but it misses those within a unit a piece of full), then the
// exact table. A tier that finds nothing gives way to the next for good.

#include <chrono>
#include <functional>
#include <vector>

#include "plan/bounded_knapsack.h"
#include "plan/cutting_model.h"

namespace rebarcut {

/// The knapsacks of one column generation, one capacity per stock length.
class ColumnPricing {
public:
    /// Fillings of the model's demands into its stock lengths, giving up at the deadline.
    ColumnPricing(const CuttingModel& model, std::chrono::steady_clock::time_point deadline);

    /// The duals of the demands (pi >= 0) that value the pieces from now on.
    void set_values(const std::vector<double>& pi);

    /// Whether the round `round` (from 1) may be priced by a cheap tier: while one is left, and
    /// not every eighth round, which is priced exactly for the bound.
    bool cheap_round(int round) const;

    /// Prices by the cheap tiers, moving on while a tier's fillings add nothing (`add` says
    /// whether they did); false once every cheap tier is spent.
    bool priced_cheaply(const std::function<bool(const std::vector<KnapsackFill>&)>& add);

    /// The exact fillings, whose upper bounds the relaxation's bound is made of.
    std::vector<KnapsackFill> exact_fills() const;

private:
    enum class Tier { quick, coarse, exact };
    static constexpr int exact_every = 8;  // rounds: the bound is the exact rounds' only

    std::vector<KnapsackItem> items_;
    std::vector<Units> capacities_;
    KnapsackLimits exact_limits_, quick_limits_;
    Tier tier_ = Tier::exact;
    Units coarse_scale_ = 1;
};

}  // namespace rebarcut
