#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace rebarcut {

/// Number of enumeration levels: piece positions 1 to 50. Later positions are never enumerated.
inline constexpr int search_depth = 50;

/// A piece limit at or above this (2^53) is too large to count one by one in a double.
inline constexpr double max_countable_limit = 9007199254740992.0;  // 2^53

/// What the enumeration of one stock length works on.
struct StockLevels {
    int stock_position = 0;  ///< 1-based
    double stock = 0.0;
    double smallest = 0.0;  ///< the smallest piece of the run
    int levels = 0;         ///< enumerated piece positions: min(piece list size, 50)
    std::array<double, search_depth> piece{};        ///< piece length of each level
    std::array<std::int64_t, search_depth> limit{};  ///< piece limit of each level, >= 0
    bool has_patterns = true;  ///< false when a limit is below 0: no pattern is examined at all
};

/// The piece limit Int(stock / piece), the largest whole number not above the quotient.
/// Throws RunError for a piece of 0 or a quotient that is not finite.
double piece_limit(double stock, double piece, int stock_position, int piece_position);

/// The levels of one stock length; throws RunError when a limit is too large to count, or when
/// the used length of some pattern would not be finite: whichever a literal run meets first.
StockLevels stock_levels(int stock_position, double stock, std::span<const double> pieces,
                         double smallest);

/// Patterns of the stock: the product of (limit + 1) over the levels, 0 without patterns.
double pattern_count(const StockLevels& levels);

}  // namespace rebarcut
