#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "plan/plan.h"

namespace rebarcut {

/// One distinct piece length of the order, whatever the marks.
struct Demand {
    Units length = 0;         ///< as ordered
    Units width = 0;          ///< length + kerf: what the piece takes of a bar
    std::int64_t pieces = 0;  ///< how many are needed
};

/// One stock length that may be cut.
struct StockLength {
    Units capacity = 0;           ///< stock length + kerf: what a bar offers
    std::int64_t available = -1;  ///< bars there are, -1 for unlimited
    Units cost = 0;               ///< of one bar
};

/// The cutting-stock problem a plan solves. Widths and capacities carry the kerf: a piece needs
/// its length plus the kerf, a bar offers its length plus the kerf, so "fits" is one exact
/// comparison of whole numbers. Demands are longest first.
struct CuttingModel {
    std::vector<Demand> demands;
    std::vector<StockLength> stocks;
};

/// Pieces of one demand on one bar.
struct PieceCount {
    std::size_t demand = 0;
    std::int64_t count = 0;
    bool operator==(const PieceCount&) const = default;
    auto operator<=>(const PieceCount&) const = default;
};

/// One way to cut a bar of a stock: its pieces, sorted by demand, each count above 0. Sparse, so
/// that a plan's memory grows with its patterns' pieces, not with patterns times demands.
struct Pattern {
    std::size_t stock = 0;
    std::vector<PieceCount> pieces;
    bool operator==(const Pattern&) const = default;
    auto operator<=>(const Pattern&) const = default;
};

/// The pattern from counts per demand (dense), zeros left out.
Pattern pattern_of(std::size_t stock, const std::vector<std::int64_t>& counts);

/// The width the pattern's pieces take.
Units used_width(const CuttingModel& model, const Pattern& pattern);

/// Whether the pattern's pieces fit its bar: the sum of their widths is at most the capacity.
bool fits(const CuttingModel& model, const Pattern& pattern);

/// Whether some stock is limited, so that the order may not be covered.
bool has_limited_stock(const CuttingModel& model);

/// Greatest common divisor of the costs: every plan costs a multiple of it.
Units cost_step(const CuttingModel& model);

}  // namespace rebarcut
