#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "runtime/encoding.h"
#include "search/stock_levels.h"
#include "search/wide_uint.h"

namespace rebarcut {

/// Wide enough for the valid count and bytes of any stock the census counts exactly.
using CensusCount = WideUInt<16>;

/// Which used lengths the levels from one on can still add, on a grid of whole units.
///
/// Every enumerated length is modelled as a whole number of units (the lengths themselves for a
/// whole-number list; scaled by a power of ten otherwise), divided by their greatest common
/// divisor. can_complete(a, t) tells whether the levels a, a + 1, ... can add a used length that
/// leaves the pattern in the valid window, when t units are left below the window's top.
/// For a whole-number list the answer is exact both ways; otherwise a false answer is still a
/// proof (the window is widened by a bound on every rounding), a true one only a hint.
class ReachTable {
public:
    bool built() const { return size_ > 0; }
    /// true: can_complete is exact both ways (every sum is a whole number below 2^53).
    bool exact() const { return exact_; }
    /// Units of the piece of active level a.
    std::int64_t unit_piece(int a) const { return unit_piece_[static_cast<std::size_t>(a)]; }
    /// Units below the top of the window for the pattern of no pieces.
    std::int64_t top() const { return top_; }
    /// The most units that can be left for can_complete(a, t) to hold.
    std::int64_t most_rest(int a) const { return a == levels_ ? width_ - 1 : size_ - 1; }
    /// Whether next_level is known.
    bool has_next_levels() const { return !next_level_.empty(); }
    /// The first active level from a on that can take a count above 0 and still complete, with
    /// t units left (t in [0, size) and can_complete(a, t)); the number of levels when none can.
    int next_level(int a, std::int64_t t) const {
        return next_level_[static_cast<std::size_t>(a) * static_cast<std::size_t>(size_) +
                           static_cast<std::size_t>(t)];
    }
    /// The levels from active level a on (a == levels: none) can leave the used length in the
    /// window, with t units left below its top.
    bool can_complete(int a, std::int64_t t) const {
        if (t < 0) return false;
        if (a == levels_) return t < width_;
        if (t >= size_) return false;
        const std::size_t bit =
            static_cast<std::size_t>(a) * row_bits_ + static_cast<std::size_t>(t);
        return (bits_[bit / 64] >> (bit % 64)) & 1;
    }

private:
    friend class CensusBuilder;
    friend bool operator==(const ReachTable&, const ReachTable&) = default;
    bool exact_ = false;
    int levels_ = 0;
    std::int64_t size_ = 0;   ///< entries per row: t in [0, size)
    std::int64_t width_ = 0;  ///< units of the window
    std::int64_t top_ = 0;
    std::size_t row_bits_ = 0;
    std::vector<std::int64_t> unit_piece_;
    std::vector<std::uint64_t> bits_;       ///< one row of size_ bits per active level
    std::vector<std::uint8_t> next_level_;  ///< size_ entries per active level, or none
};

/// What one stock length will write, known before its first line.
struct StockCensus {
    bool exact = false;  ///< valid and bytes are exact (else estimates in the doubles)
    CensusCount valid;
    CensusCount bytes;  ///< bytes of its solution lines, without the serial numbers' cells
    double valid_about = 0.0;
    double bytes_about = 0.0;
    double valid_at_least = 0.0;  ///< proven: the run writes at least this many lines
    double bytes_at_least = 0.0;  ///< and at least these bytes (without the serials' cells)
    double valid_at_most = std::numeric_limits<double>::infinity();  ///< proven, when finite
    const char* method = "";  ///< how it was found, for messages and tests
};

/// Work of a forecast's tables, in word additions (a few tenths of a second), for all its stock
/// lengths together.
inline constexpr double census_work_budget = 1.5e8;

/// The census of one stock length: its valid patterns and their bytes, exact for a whole-number
/// list whose table fits the memory budget and the work left (work_left, taken from as the
/// tables are counted; a budget of its own when null). piece_count is the length of the piece
/// list. Fills reach (when not null) with the table for the search.
StockCensus take_census(const StockLevels& levels, std::size_t piece_count, Encoding encoding,
                        ReachTable* reach, double* work_left = nullptr);

/// A proven lower bound on the valid patterns of a whole-number stock: the patterns whose counts,
/// but for the smallest enumerated piece's, are multiples of k, k as small as lets their table
/// hold at most entries entries; with k = 1 the count itself (in doubles: within 2^-20). Each
/// such pattern's used length of the other levels completes in at most one way, with as many of
/// the smallest enumerated piece as fit, when that leaves a remnant below the smallest piece.
double sub_box_valid_at_least(const StockLevels& levels, std::int64_t entries);

/// The reach table alone, from a table of bits: the same table as take_census fills, in less
/// memory and time. Not built (built() is false) when no grid fits or it would be too large.
ReachTable reach_table(const StockLevels& levels);

/// Bytes of the serial numbers' cells (" 12 :") of serials first + 1 .. first + count; exact
/// while the serials stay below 10^15, where their print form is plain digits.
std::uint64_t serial_cell_bytes(std::uint64_t first, std::uint64_t count);

}  // namespace rebarcut
