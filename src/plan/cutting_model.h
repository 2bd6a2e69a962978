#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "plan/plan.h"

namespace rebarcut {

/// The cutting-stock problem a plan solves: each distinct piece length is one demand, whatever
/// the marks. Widths and capacities carry the kerf: a piece needs its length plus the kerf, a bar
/// offers its length plus the kerf, so "fits" is one exact comparison of whole numbers.
struct CuttingModel {
    std::vector<Units> length;            ///< piece length of each demand
    std::vector<Units> width;             ///< length + kerf
    std::vector<std::int64_t> demand;     ///< pieces needed
    std::vector<Units> capacity;          ///< stock length + kerf, per stock
    std::vector<std::int64_t> available;  ///< bars per stock, -1 for unlimited
    std::vector<Units> cost;              ///< cost of one bar, per stock
};

/// One way to cut a bar of a stock: how many pieces of each demand.
struct Pattern {
    std::size_t stock = 0;
    std::vector<std::int64_t> counts;  ///< per demand
    bool operator==(const Pattern&) const = default;
};

/// Whether the pattern's pieces fit its bar: the sum of their widths is at most the capacity.
bool fits(const CuttingModel& model, const Pattern& pattern);

/// Whether some stock is limited, so that the order may not be covered.
bool has_limited_stock(const CuttingModel& model);

/// Greatest common divisor of the costs: every plan costs a multiple of it.
Units cost_step(const CuttingModel& model);

}  // namespace rebarcut
