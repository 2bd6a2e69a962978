#include "search/census.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <utility>

#include "runtime/print_form.h"

namespace rebarcut {

// The census counts the patterns of one stock length by used length, a bounded-knapsack count:
// starting from the pattern of no pieces, each level of piece units p and limit L turns the
// table N into N'(x) = N(x) + N(x - p) + ... + N(x - L p), done in place by a running sum along
// x - p, x - 2p, ... and one subtraction. The valid count is the sum of N over the valid window.
//
// A level whose limit does not bind within the table ((L + 1) p beyond the window's top, always
// so for a whole-number list, where L = floor(stock / piece)) needs no subtraction: its factor
// is 1 / (1 - z^p). The bytes of its count cells then follow from N alone: the valid patterns
// whose count at that level is at least c are, by taking c pieces away, exactly the patterns
// whose used length lies in the window shifted down by c p (adding c pieces back never passes
// the limit, since the used length stays at most the window's top). A count of d digits takes
// d + 3 bytes, so the level's cells are 4 bytes a valid pattern plus one byte for each of the
// windows shifted by 10 p, 100 p, ...: a few lookups in the running sums of N. A level whose
// limit binds is taken out of the table again by an exact power-series division (by
// 1 + z^p + ... + z^(Lp), which starts with 1), and its counts summed the same way over the
// table without it. Counts wrap modulo the width chosen from a bound of the largest count, so
// differences of running sums and negative intermediate values still end exact.
//
// The smallest piece, when it is an enumerated level of a whole-number list, is not counted at
// all: the remnant window [0, s) is as wide as its piece s, so every pattern of the other levels
// with used length u <= stock completes in exactly one way, with floor((stock - u) / s) pieces of
// it (within its limit floor(stock / s)), and none with u > stock does. The valid count is then
// the number of patterns of the other levels up to the stock, on a grid of their own greatest
// common divisor, which for rebar lists in steps of 50 or 500 is a small table; the eliminated
// level's count and the remnant both follow from u.
//
// Estimates come with a proven lower bound, for the disk guard. Sums of non-negative doubles
// err by at most a factor (1 +- 2^-53) an addition; a value reached through d of them is within
// (1 +- 2^-53)^d of the truth, and d stays below levels + 2 * entries < 2^31 here, so a table
// without subtractions is within 2^-22 and the bound takes off 2^-20. On a decimal grid the
// window shrunk by the bound on every rounding holds only valid patterns; on a coarse grid with
// the smallest piece eliminated, the other pieces rounded up to the grid can only use more, so
// their patterns up to the stock are valid, and rounded down (limits dropped) only more patterns
// fit: a lower and an upper bound. A whole-number list whose smallest piece is not enumerated
// gets the count of a sub-box: the other levels' counts in multiples of k, each pattern of them
// completed (at most once, the remnant window being no wider than any piece) by as many of the
// smallest enumerated piece as fit. Elsewhere the lower bound is 0.
//
// A whole-number list whose table is too large but whose levels, all but the one of the most
// counts, have few count choices (a few long pieces in a long stock) is counted one pattern of
// them at a time. Every piece is at least the smallest, so the remaining level's counts step the
// remnant by at least the window's width: at most one of them, floor((stock - u) / piece), leaves
// it in the window.
// Each sum is a whole number below 2^53, as exact as the run's own, so the count and the bytes
// are exact.
//
// Built from the last level to the first, the table after level a tells which used lengths
// levels a, a + 1, ... can add: the reach table of the search, one bit per used length.

namespace {

constexpr double two_53 = 9007199254740992.0;
constexpr double unit_roundoff = 1.0 / two_53;  // 2^-53
/// Memory for the count table (and a second one when a level's limit binds).
constexpr std::size_t count_budget_bytes = std::size_t{20} << 20;
/// Memory for the reach table's bits.
constexpr std::size_t reach_budget_bits = std::size_t{32} << 20;  // 4 MB
/// Memory for the reach table's jumps over levels that can only hold 0.
constexpr double next_level_budget_bytes = 4 << 20;
/// Units of the stock on the grid of an estimate when no finer grid fits (fewer when the work
/// left is short).
constexpr double coarse_grid_units = 1 << 16;
/// Units of the stock on the grids of an estimate's bounds (fewer when the work left is short).
constexpr std::int64_t bound_grid_units = std::int64_t{1} << 20;
/// Taken off (or added to) a sum of non-negative doubles to make it a bound.
constexpr double double_sum_margin = 1.0 / (1 << 20);
/// Decimal scalings tried for a list that is not whole.
constexpr int most_decimals = 6;

/// The lengths of one stock on a grid of whole units.
struct Model {
    bool exact = false;
    double scale = 1.0;
    std::int64_t stock = 0;  ///< stock in units (before dividing by the common divisor)
    std::int64_t common = 1;
    std::vector<std::int64_t> unit, limit;          ///< per active level, in units of common
    std::int64_t narrow_low = 0, narrow_high = -1;  ///< valid window of used / common
    std::int64_t wide_low = 0, wide_high = -1;      ///< the window widened by every rounding
    std::int64_t shrunk_low = 0, shrunk_high = -1;  ///< narrowed by it: only valid patterns
    double smallest_units = 0.0;
    int eliminated = -1;                ///< active level counted from the others' used length
    std::int64_t eliminated_piece = 0;  ///< its piece, a whole length
    std::int64_t eliminated_limit = 0;
};

bool is_whole(double x) { return std::floor(x) == x; }

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}
std::int64_t ceil_div(std::int64_t a, std::int64_t b) { return -floor_div(-a, b); }

/// Counts of active levels, pieces and limits of the enumerated levels with a limit above 0.
struct Active {
    std::vector<double> piece;
    std::vector<std::int64_t> limit;
};

Active active_levels(const StockLevels& s) {
    Active a;
    for (int k = 0; k < s.levels; ++k) {
        if (s.limit[k] > 0) {
            a.piece.push_back(s.piece[k]);
            a.limit.push_back(s.limit[k]);
        }
    }
    return a;
}

/// Whether the stock and every length are whole numbers and every used length stays below 2^53,
/// so that every rounded sum of the run is exact.
bool whole_sums(const StockLevels& s, const Active& act) {
    if (!is_whole(s.stock) || s.stock >= two_53) return false;
    uint128 total = 0;
    for (std::size_t a = 0; a < act.piece.size(); ++a) {
        if (!is_whole(act.piece[a]) || act.piece[a] >= two_53) return false;
        total += static_cast<uint128>(act.piece[a]) * static_cast<uint128>(act.limit[a]);
    }
    return total < (static_cast<uint128>(1) << 53);
}

/// ln C(c + n, n): the patterns of n levels whose counts add up to at most c.
double log_simplex_patterns(double c, double n) {
    return std::lgamma(c + n + 1) - std::lgamma(c + 1) - std::lgamma(n + 1);
}

/// The grid model, or nothing when no grid fits (a length that is not a short decimal, or sums
/// too long for whole units). With eliminate, the smallest piece of a whole-number list is left
/// out of the levels when it is one of them.
bool make_model(const StockLevels& s, const Active& act, double coarse_units, bool eliminate,
                Model& m) {
    const std::size_t n = act.piece.size();
    double longest = s.stock;  // the stock and every length it holds
    for (std::size_t a = 0; a < n; ++a)
        longest = std::max(longest, act.piece[a] * static_cast<double>(act.limit[a]));
    double total = 0.0;  // the longest used length, a little over
    for (std::size_t a = 0; a < n; ++a)
        total += act.piece[a] * static_cast<double>(act.limit[a]) * (1 + 4 * unit_roundoff);

    const bool whole = whole_sums(s, act);

    double error = 0.0;  // bound on |remnant in units - model remnant|
    std::vector<std::int64_t> units(n);
    if (coarse_units > 0) {
        // An estimate only: the stock on a grid of coarse_units, each piece rounded to it.
        m.scale = coarse_units / s.stock;
        m.stock = static_cast<std::int64_t>(coarse_units);
        for (std::size_t a = 0; a < n; ++a)
            units[a] = std::max<std::int64_t>(
                1, static_cast<std::int64_t>(std::nearbyint(act.piece[a] * m.scale)));
    } else if (whole) {
        // Every product and partial sum is a whole number below 2^53, so every rounding is exact.
        m.exact = true;
        m.scale = 1.0;
        m.stock = static_cast<std::int64_t>(s.stock);
        for (std::size_t a = 0; a < n; ++a) units[a] = static_cast<std::int64_t>(act.piece[a]);
        if (eliminate) {
            for (std::size_t a = 0; a < n && m.eliminated < 0; ++a) {
                if (act.piece[a] == s.smallest) m.eliminated = static_cast<int>(a);
            }
        }
        if (m.eliminated >= 0) {
            const auto e = static_cast<std::size_t>(m.eliminated);
            m.eliminated_piece = units[e];
            m.eliminated_limit = act.limit[e];
            units.erase(units.begin() + static_cast<std::ptrdiff_t>(e));
            m.limit = act.limit;
            m.limit.erase(m.limit.begin() + static_cast<std::ptrdiff_t>(e));
            std::int64_t common = 0;
            for (std::int64_t u : units) common = std::gcd(common, u);
            m.common = common > 0 ? common : std::max<std::int64_t>(1, m.stock);
            m.unit.resize(units.size());
            for (std::size_t a = 0; a < units.size(); ++a) m.unit[a] = units[a] / m.common;
            // Every pattern of the other levels up to the stock completes once.
            m.narrow_low = m.wide_low = m.shrunk_low = 0;
            m.narrow_high = m.wide_high = m.shrunk_high = m.stock / m.common;
            m.smallest_units = s.smallest;
            return true;
        }
    } else {
        int d = 0;
        bool found = false;
        for (; d <= most_decimals && !found; ++d) {
            const double scale = std::pow(10.0, d);
            found = longest * scale < two_53 / 1024;
            auto near_whole = [&](double x) {
                const double scaled = x * scale;
                return std::fabs(scaled - std::nearbyint(scaled)) <= 1e-6;
            };
            found = found && near_whole(s.stock);
            for (std::size_t a = 0; a < n && found; ++a) found = near_whole(act.piece[a]);
            if (found) m.scale = scale;
        }
        if (!found) return false;
        const double scale = m.scale;
        m.stock = static_cast<std::int64_t>(std::nearbyint(s.stock * scale));
        // The rounded remnant differs from the exact one by at most one rounding of each of the
        // fifty products, the fifty-odd additions and the subtraction, each at most 2^-53 of a
        // magnitude below stock + total; 128 of them cover it with room. Each length's distance
        // from its whole number of units adds its largest count times that.
        error = 128 * unit_roundoff * (s.stock + 2 * total) * scale;
        auto distance = [&](double x) {
            const double scaled = x * scale;
            return std::fabs(scaled - std::nearbyint(scaled)) + unit_roundoff * std::fabs(scaled);
        };
        error += distance(s.stock);
        for (std::size_t a = 0; a < n; ++a) {
            units[a] = static_cast<std::int64_t>(std::nearbyint(act.piece[a] * scale));
            if (units[a] <= 0) return false;
            error += distance(act.piece[a]) * static_cast<double>(act.limit[a]);
        }
        error = error * 1.01 + 1e-9;
    }

    std::int64_t common = 0;
    for (std::int64_t u : units) common = std::gcd(common, u);
    if (common == 0) common = 1;
    m.common = common;
    m.unit.resize(n);
    m.limit = act.limit;
    for (std::size_t a = 0; a < n; ++a) m.unit[a] = units[a] / common;

    // Valid: 0 <= remnant < smallest, the remnant being stock - used in units.
    const double smallest = s.smallest * m.scale;
    m.smallest_units = smallest;
    auto highest_remnant = [&](double below) {  // largest whole remnant < below, at most stock
        if (below > static_cast<double>(m.stock)) return m.stock;
        return static_cast<std::int64_t>(std::ceil(below)) - 1;
    };
    const std::int64_t narrow_top = m.stock;
    const std::int64_t narrow_bottom = m.stock - highest_remnant(smallest);
    const auto slack = static_cast<std::int64_t>(std::floor(error));
    const std::int64_t wide_top = m.stock + slack;
    const std::int64_t wide_bottom = m.stock - highest_remnant(smallest + error);
    m.narrow_high = floor_div(narrow_top, common);
    m.narrow_low = std::max<std::int64_t>(0, ceil_div(narrow_bottom, common));
    m.wide_high = floor_div(wide_top, common);
    m.wide_low = std::max<std::int64_t>(0, ceil_div(wide_bottom, common));
    if (m.exact) {
        m.shrunk_low = m.narrow_low;
        m.shrunk_high = m.narrow_high;
    } else if (coarse_units <= 0) {
        // Model remnants r with error <= r and r + error < smallest (less a rounding of it) are
        // valid whatever the roundings do.
        const auto low_remnant = static_cast<std::int64_t>(std::ceil(error));
        const double below = smallest * (1 - 4 * unit_roundoff) - error;
        const std::int64_t high_remnant =
            std::min(m.stock, static_cast<std::int64_t>(std::ceil(below)) - 1);
        if (high_remnant >= low_remnant) {
            m.shrunk_high = floor_div(m.stock - low_remnant, common);
            m.shrunk_low = std::max<std::int64_t>(0, ceil_div(m.stock - high_remnant, common));
        }
    }
    return true;
}

/// A count in doubles, for a list whose counts outgrow every wide width: an estimate.
struct ApproxCount {
    double v = 0.0;
    ApproxCount() = default;
    ApproxCount(std::uint64_t n) : v(static_cast<double>(n)) {}  // NOLINT
    ApproxCount& operator+=(const ApproxCount& b) {
        v += b.v;
        return *this;
    }
    ApproxCount& operator-=(const ApproxCount& b) {
        v -= b.v;
        return *this;
    }
    void add_product(const ApproxCount& a, std::uint64_t m) { v += a.v * static_cast<double>(m); }
    bool is_zero() const { return !(std::fabs(v) > 0.5); }
    double to_double() const { return std::max(0.0, v); }
};

std::uint64_t decimal_digits(std::uint64_t n) {
    std::uint64_t d = 1;
    while (n >= 10) {
        n /= 10;
        ++d;
    }
    return d;
}

/// Bytes of a line that do not depend on the pattern: everything but the serial, count and
/// remnant cells.
std::uint64_t fixed_line_bytes(const StockLevels& s, std::size_t piece_count, Encoding encoding,
                               std::size_t active) {
    const std::uint64_t combination = encoding == Encoding::big5 ? 4 : 6;
    const std::uint64_t inactive = static_cast<std::uint64_t>(s.levels) - active;
    return combination + (piece_count - static_cast<std::size_t>(s.levels)) + 4 * inactive +
           print_form(s.stock).size() + 2;
}

/// Adds a level to the table; true when its limit binds within it (a subtraction was made).
template <class Count>
bool add_level(std::vector<Count>& n, std::int64_t unit, std::int64_t limit) {
    const auto size = static_cast<std::int64_t>(n.size());
    Count* const d = n.data();  // the compiler keeps a pointer in a register, not the vector's
    for (std::int64_t x = unit; x < size; ++x) d[x] += d[x - unit];
    const std::int64_t span = (limit + 1) * unit;
    for (std::int64_t x = size - 1; x >= span; --x) d[x] -= d[x - span];
    return span < size;
}

/// Patterns of the levels from first on (each unit positive, the last counted in closed form)
/// with a used length of at most rest units.
double patterns_one_by_one(const std::vector<std::int64_t>& units, std::size_t first,
                           std::int64_t rest) {
    const std::int64_t unit = units[first];
    if (first + 1 == units.size()) return static_cast<double>(rest / unit + 1);
    double total = 0.0;
    for (std::int64_t left = rest; left >= 0; left -= unit)
        total += patterns_one_by_one(units, first + 1, left);
    return total;
}

/// Patterns of pieces of these units, any count of each, with a used length of at most top
/// units: a sum of non-negative doubles, within a factor 1 +- 2^-22 of the truth for tables below
/// 2^30 entries (see the top of this file).
double patterns_up_to(std::vector<std::int64_t> units, std::int64_t top) {
    std::int64_t common = 0;
    for (std::int64_t u : units) common = std::gcd(common, u);
    if (common == 0) return top >= 0 ? 1.0 : 0.0;
    top /= common;
    for (std::int64_t& u : units) u /= common;
    // A few long pieces in a long stock have far fewer patterns than the table has entries:
    // count those one by one (every term a whole number, each sum exact below 2^53).
    std::sort(units.begin(), units.end(), std::greater<>());
    double nodes = 1.0;
    for (std::size_t a = 0; a + 1 < units.size() && units.back() > 0; ++a)
        nodes *= static_cast<double>(top / units[a] + 1);
    if (units.back() > 0 && nodes <= std::min(static_cast<double>(top), 1e6))
        return patterns_one_by_one(units, 0, top);
    std::vector<double> n(static_cast<std::size_t>(top) + 1, 0.0);
    n[0] = 1.0;
    for (const std::int64_t u : units) {
        for (std::int64_t x = u; x <= top; ++x) n[x] += n[x - u];
    }
    double total = 0.0;
    for (double v : n) total += v;
    return total;
}

/// log2 of a bound on the patterns of the levels from first on whose used length stays within
/// the table: every entry of the table after those levels is at most this.
double count_bound_bits(const Model& m, std::size_t first = 0) {
    double product_bits = 0.0;
    std::int64_t smallest_unit = INT64_MAX;
    for (std::size_t a = first; a < m.unit.size(); ++a) {
        product_bits += std::log2(static_cast<double>(m.limit[a]) + 1.0);
        smallest_unit = std::min(smallest_unit, m.unit[a]);
    }
    if (first >= m.unit.size()) return 0.0;
    // Patterns with sum of counts at most c over n levels: C(c + n, n).
    const double c =
        std::floor(static_cast<double>(m.wide_high) / static_cast<double>(smallest_unit));
    const double n = static_cast<double>(m.unit.size() - first);
    const double simplex_bits = log_simplex_patterns(c, n) / std::log(2.0);
    return std::min(product_bits, simplex_bits);
}

}  // namespace

class CensusBuilder {
public:
    CensusBuilder(const Model& m, ReachTable* reach) : m_(m), reach_(reach) {}

    template <class Count>
    void count(StockCensus& out, std::uint64_t fixed_bytes) {
        const std::size_t levels = m_.unit.size();
        const std::int64_t size = m_.wide_high + 1;
        if (reach_ != nullptr) start_reach(levels, size);
        bool subtracted = false;
        std::size_t next = levels;  // levels left to add, the last first
        std::vector<Count> n = table(next, subtracted, static_cast<Count*>(nullptr));
        if (reach_ != nullptr)
            fill_next_levels(levels, size, (static_cast<std::size_t>(size) + 63) / 64);

        auto window_sum = [&](std::int64_t low, std::int64_t high) {
            Count sum;
            for (std::int64_t x = std::max<std::int64_t>(low, 0); x <= high && x < size; ++x)
                sum += n[x];
            return sum;
        };
        const Count valid = window_sum(m_.narrow_low, m_.narrow_high);
        const Count valid_low = m_.exact ? valid : window_sum(m_.shrunk_low, m_.shrunk_high);

        // Remnant cells, and the eliminated level's count cells: both follow from the used
        // length. Summed by their width, so each entry costs an addition, not a product.
        Count bytes;
        bytes.add_product(valid, fixed_bytes);
        {
            std::array<Count, 64> by_width{};
            const std::int64_t low = std::max<std::int64_t>(m_.narrow_low, 0);
            const std::int64_t high = std::min(m_.narrow_high, size - 1);
            if (m_.eliminated >= 0 && low <= high) {
                // rest = stock - x common = count * piece + remnant, stepped down without division.
                const std::int64_t piece = m_.eliminated_piece;
                const std::int64_t step_count = m_.common / piece, step_rest = m_.common % piece;
                std::int64_t rest = m_.stock - low * m_.common;
                std::int64_t count = rest / piece, remnant = rest % piece;
                for (std::int64_t x = low; x <= high; ++x) {
                    const std::uint64_t width =
                        decimal_digits(static_cast<std::uint64_t>(count)) +
                        decimal_digits(static_cast<std::uint64_t>(remnant)) + 6;
                    by_width[width] += n[x];
                    count -= step_count;
                    remnant -= step_rest;
                    if (remnant < 0) {
                        remnant += piece;
                        --count;
                    }
                }
            } else {
                for (std::int64_t x = low; x <= high; ++x) {
                    if (!n[x].is_zero()) by_width[remnant_cell(x)] += n[x];
                }
            }
            for (std::size_t w = 0; w < by_width.size(); ++w) bytes.add_product(by_width[w], w);
        }
        // Count cells: four bytes a level while its counts stay below 10. Levels whose limit
        // binds first, while the table is as counted; then the others from its running sums.
        std::vector<std::size_t> free_levels;
        for (std::size_t a = 0; a < levels; ++a) {
            const std::int64_t unit = m_.unit[a], limit = m_.limit[a];
            if (limit < 10) {
                bytes.add_product(valid, 4);
            } else if ((limit + 1) * unit > m_.narrow_high) {
                free_levels.push_back(a);
            } else {
                bound_level_cells(n, unit, limit, bytes);
            }
        }
        if (!free_levels.empty()) {
            for (std::int64_t x = 1; x < size; ++x) n[x] += n[x - 1];
            auto up_to = [&](std::int64_t x) {
                return x < 0 ? Count() : n[static_cast<std::size_t>(std::min(x, size - 1))];
            };
            for (std::size_t a : free_levels) {
                const std::int64_t unit = m_.unit[a], limit = m_.limit[a];
                bytes.add_product(valid, 4);
                for (std::int64_t c = 10; c <= limit; c *= 10) {
                    // Valid patterns with a count of at least c: one more byte each.
                    Count at_least = up_to(m_.narrow_high - c * unit);
                    at_least -= up_to(m_.narrow_low - c * unit - 1);
                    bytes += at_least;
                }
            }
        }
        store(out, valid, bytes, valid_low, subtracted);
    }

    /// The table after every level, in doubles.
    std::vector<ApproxCount> table(std::size_t& next, bool& subtracted, ApproxCount*) {
        std::vector<ApproxCount> n(static_cast<std::size_t>(m_.wide_high + 1));
        n[0] = ApproxCount(1);
        add_levels(n, next, subtracted, true);
        return n;
    }

    /// The table after every level, in wide counts. The first levels' counts are small: they
    /// are added in narrower words while their bound fits (a third less work for thirty pieces
    /// in a stock of 10^5), then widened. Narrow words wrap as wide ones do, and every entry
    /// after a level is at most the bound, so the widened entries are exact.
    template <int Final>
    std::vector<WideUInt<Final>> table(std::size_t& next, bool& subtracted, WideUInt<Final>*) {
        std::vector<WideUInt<1>> n(static_cast<std::size_t>(m_.wide_high + 1));
        n[0] = WideUInt<1>(1);
        return staged<1, Final>(std::move(n), next, subtracted);
    }

    template <int Limbs, int Final>
    std::vector<WideUInt<Final>> staged(std::vector<WideUInt<Limbs>> n, std::size_t& next,
                                        bool& subtracted) {
        add_levels(n, next, subtracted, Limbs == Final);
        if constexpr (Limbs == Final) {
            return n;
        } else {
            std::vector<WideUInt<2 * Limbs>> wider;
            wider.reserve(n.size());  // not cleared first: every entry is written
            for (const WideUInt<Limbs>& v : n) wider.push_back(v.template resized<2 * Limbs>());
            std::vector<WideUInt<Limbs>>().swap(n);
            return staged<2 * Limbs, Final>(std::move(wider), next, subtracted);
        }
    }

    /// Adds the levels before next, the last first, while a count of the table holds their
    /// counts (all of them when last is set).
    template <class Count>
    void add_levels(std::vector<Count>& n, std::size_t& next, bool& subtracted, bool last) {
        constexpr double bits = 8.0 * sizeof(Count);
        while (next > 0 && (last || count_bound_bits(m_, next - 1) + 2 <= bits)) {
            --next;
            subtracted = add_level(n, m_.unit[next], m_.limit[next]) || subtracted;
            if (reach_ != nullptr) fill_reach_row(n, static_cast<int>(next));
        }
    }

    /// The reach table alone, from bits instead of counts: a used length is reachable by levels
    /// a.. when it is by levels a + 1.. after adding some count of level a, the counts taken in
    /// parts of 1, 2, 4, ... (every count up to the limit is a sum of distinct parts).
    void reach_only() {
        const std::size_t levels = m_.unit.size();
        const std::int64_t size = m_.wide_high + 1;
        start_reach(levels, size);
        const std::size_t words = (static_cast<std::size_t>(size) + 63) / 64;
        std::vector<std::uint64_t> reachable(words, 0), row(words);
        reachable[0] = 1;
        for (std::size_t a = levels; a-- > 0;) {
            std::int64_t left = m_.limit[a];
            for (std::int64_t part = 1; left > 0; part *= 2) {
                const std::int64_t take = std::min(part, left);
                left -= take;
                or_shifted(reachable, take * m_.unit[a], size);
            }
            // Row a: some reachable length in [t - width + 1, t], by doubling the window.
            row = reachable;
            if (reach_->width_ <= 0) std::fill(row.begin(), row.end(), 0);  // no valid window
            std::int64_t covered = 1;
            while (covered < reach_->width_) {
                const std::int64_t step = std::min(covered, reach_->width_ - covered);
                or_shifted(row, step, size);
                covered += step;
            }
            store_row(row, static_cast<int>(a));
        }
        fill_next_levels(levels, size, words);
    }

    /// For each level a and units t left, the first level from a on that can take a count above
    /// 0 and still complete: the search jumps over the levels before it, which can only hold 0.
    void fill_next_levels(std::size_t levels, std::int64_t size, std::size_t words) {
        ReachTable& r = *reach_;
        if (static_cast<double>(levels) * static_cast<double>(size) > next_level_budget_bytes ||
            levels > 255)
            return;
        r.next_level_.assign(levels * static_cast<std::size_t>(size),
                             static_cast<std::uint8_t>(levels));
        std::vector<std::uint64_t> after(words, 0), above(words);
        for (std::int64_t t = 0; t < std::min(r.width_, size); ++t)
            after[t / 64] |= std::uint64_t{1} << (t % 64);  // no level left: t in the window
        for (std::size_t b = levels; b-- > 0;) {
            if (b + 1 < levels) {
                const auto first =
                    r.bits_.begin() + static_cast<std::ptrdiff_t>((b + 1) * r.row_bits_ / 64);
                std::copy(first, first + static_cast<std::ptrdiff_t>(words), after.begin());
            }
            // above: counts 1 .. limit of level b leave t - c * unit that level b + 1 completes.
            std::fill(above.begin(), above.end(), 0);
            const std::int64_t unit = m_.unit[b];
            or_shifted_from(above, after, unit, size);
            std::int64_t left = m_.limit[b] - 1;
            for (std::int64_t part = 1; left > 0; part *= 2) {
                const std::int64_t take = std::min(part, left);
                left -= take;
                or_shifted(above, take * unit, size);
            }
            std::uint8_t* row = r.next_level_.data() + b * static_cast<std::size_t>(size);
            const std::uint8_t* next_row = b + 1 < levels ? row + size : nullptr;
            for (std::int64_t t = 0; t < size; ++t) {
                if ((above[t / 64] >> (t % 64)) & 1) {
                    row[t] = static_cast<std::uint8_t>(b);
                } else if (next_row != nullptr) {
                    row[t] = next_row[t];
                }
            }
        }
    }

private:
    template <int Limbs>
    static void store(StockCensus& out, const WideUInt<Limbs>& valid, const WideUInt<Limbs>& bytes,
                      const WideUInt<Limbs>& valid_low, bool) {
        out.valid = valid.template resized<16>();
        out.bytes = bytes.template resized<16>();
        out.valid_about = valid.to_double();
        out.bytes_about = bytes.to_double();
        // The nearest double may be above the count; the next one down is not.
        const double low = valid_low.to_double();
        out.valid_at_least = low > 0 ? std::nextafter(low, 0.0) : 0.0;
    }
    static void store(StockCensus& out, const ApproxCount& valid, const ApproxCount& bytes,
                      const ApproxCount& valid_low, bool subtracted) {
        out.valid_about = valid.to_double();
        out.bytes_about = bytes.to_double();
        // A difference of doubles has no relative bound.
        out.valid_at_least = subtracted ? 0.0 : valid_low.to_double() * (1 - double_sum_margin);
    }

    /// Count cells of a level whose limit binds, from the table without it.
    template <class Count>
    void bound_level_cells(const std::vector<Count>& n, std::int64_t unit, std::int64_t limit,
                           Count& bytes) {
        const auto size = static_cast<std::int64_t>(n.size());
        // The table without this level, then its running sums: below[x] counts the patterns of
        // the other levels with a used length of at most x.
        std::vector<Count> below(n.size());
        const std::int64_t span = (limit + 1) * unit;
        for (std::int64_t x = 0; x < size; ++x) {
            Count q = n[x];
            if (x >= unit) q -= n[x - unit];
            if (x >= span) q += below[x - span];
            below[x] = q;
        }
        for (std::int64_t x = 1; x < size; ++x) below[x] += below[x - 1];
        auto up_to = [&](std::int64_t x) {
            return x < 0 ? Count() : below[static_cast<std::size_t>(std::min(x, size - 1))];
        };
        for (std::int64_t c = 0; c <= limit; ++c) {
            const std::int64_t high = m_.narrow_high - c * unit;
            if (high < 0) break;
            Count completing = up_to(high);
            completing -= up_to(m_.narrow_low - c * unit - 1);
            bytes.add_product(completing, decimal_digits(static_cast<std::uint64_t>(c)) + 3);
        }
    }

    std::uint64_t remnant_cell(std::int64_t x) const {
        const std::int64_t remnant = m_.stock - x * m_.common;
        if (m_.exact) return decimal_digits(static_cast<std::uint64_t>(remnant)) + 3;
        return print_form(static_cast<double>(remnant) / m_.scale).size() + 1;
    }

    void start_reach(std::size_t levels, std::int64_t size) {
        ReachTable& r = *reach_;
        r.exact_ = m_.exact;
        r.levels_ = static_cast<int>(levels);
        r.size_ = size;
        r.width_ = m_.wide_high - m_.wide_low + 1;
        r.top_ = m_.wide_high;
        r.row_bits_ = (static_cast<std::size_t>(size) + 63) / 64 * 64;  // rows start on a word
        r.unit_piece_ = m_.unit;
        r.bits_.assign((levels * r.row_bits_ + 63) / 64, 0);
    }

    // Row a: bit t is set when some used length of levels a.. lies in [t - width + 1, t].
    template <class Count>
    void fill_reach_row(const std::vector<Count>& n, int a) {
        ReachTable& r = *reach_;
        const std::int64_t width = r.width_;
        std::int64_t nonzero = 0;  // entries in the window that are not 0
        const std::size_t base = static_cast<std::size_t>(a) * r.row_bits_;
        for (std::int64_t t = 0; t < r.size_; ++t) {
            if (!n[t].is_zero()) ++nonzero;
            if (t - width >= 0 && !n[t - width].is_zero()) --nonzero;
            if (nonzero > 0) {
                const std::size_t bit = base + static_cast<std::size_t>(t);
                r.bits_[bit / 64] |= std::uint64_t{1} << (bit % 64);
            }
        }
    }

    /// to |= from << shift, within size bits.
    static void or_shifted_from(std::vector<std::uint64_t>& to,
                                const std::vector<std::uint64_t>& from, std::int64_t shift,
                                std::int64_t size) {
        if (shift < 0 || shift >= size) return;
        const auto words = static_cast<std::int64_t>(to.size());
        const std::int64_t word = shift / 64, bit = shift % 64;
        for (std::int64_t i = word; i < words; ++i) {
            std::uint64_t moved = from[i - word] << bit;
            if (bit != 0 && i - word - 1 >= 0) moved |= from[i - word - 1] >> (64 - bit);
            to[i] |= moved;
        }
        if (size % 64 != 0) to[words - 1] &= (std::uint64_t{1} << (size % 64)) - 1;
    }

    /// bits |= bits << shift, within size bits.
    static void or_shifted(std::vector<std::uint64_t>& bits, std::int64_t shift,
                           std::int64_t size) {
        if (shift <= 0 || shift >= size) return;
        const auto words = static_cast<std::int64_t>(bits.size());
        const std::int64_t word = shift / 64, bit = shift % 64;
        for (std::int64_t i = words - 1; i >= word; --i) {
            std::uint64_t moved = bits[i - word] << bit;
            if (bit != 0 && i - word - 1 >= 0) moved |= bits[i - word - 1] >> (64 - bit);
            bits[i] |= moved;
        }
        if (size % 64 != 0) bits[words - 1] &= (std::uint64_t{1} << (size % 64)) - 1;
    }

    void store_row(const std::vector<std::uint64_t>& row, int a) {
        std::copy(row.begin(), row.end(),
                  reach_->bits_.begin() + static_cast<std::ptrdiff_t>(a * reach_->row_bits_ / 64));
    }

    const Model& m_;
    ReachTable* reach_;
};

namespace {

/// Words of a count that holds the table's counts and bytes exactly, or 0 past 1024 bits.
int count_limbs(const Model& m) {
    const double bits = count_bound_bits(m) + 16;  // bytes: below 2^16 a line
    return bits <= 64     ? 1
           : bits <= 128  ? 2
           : bits <= 256  ? 4
           : bits <= 512  ? 8
           : bits <= 1024 ? 16
                          : 0;
}

/// Words of counts times levels of a table of the model, with entries of this many bytes.
double table_work(const Model& m, std::size_t entry_bytes) {
    return static_cast<double>(m.wide_high + 1) * static_cast<double>(entry_bytes / 8) *
           static_cast<double>(std::max<std::size_t>(m.unit.size(), 1));
}

/// Whether the count table of the model fits the budgets, with entries of this many bytes.
bool table_fits(const Model& m, std::size_t entry_bytes, double work_left) {
    const double size = static_cast<double>(m.wide_high + 1);
    bool binds = false;  // a second table for the division by a binding level
    for (std::size_t a = 0; a < m.unit.size(); ++a)
        binds = binds || (m.limit[a] >= 10 && (m.limit[a] + 1) * m.unit[a] <= m.narrow_high);
    const double words = size * static_cast<double>(entry_bytes / 8);
    return size > 0 && words * 8 * (binds ? 2 : 1) <= static_cast<double>(count_budget_bytes) &&
           table_work(m, entry_bytes) <= work_left;
}

/// Bounds on the valid patterns of a whole-number list whose smallest piece is an enumerated
/// level, on a grid of bound_grid_units over the stock: the other pieces rounded up give a lower
/// bound, rounded down (when none rounds to 0) an upper one; infinity when there is none.
std::pair<double, double> eliminated_bounds(const StockLevels& s, const Active& act,
                                            std::int64_t grid_units) {
    const auto stock = static_cast<std::int64_t>(s.stock);
    const std::int64_t grid = std::max<std::int64_t>(1, (stock + grid_units - 1) / grid_units);
    std::vector<std::int64_t> up, down;
    bool skipped = false;
    for (std::size_t a = 0; a < act.piece.size(); ++a) {
        const auto piece = static_cast<std::int64_t>(act.piece[a]);
        if (!skipped && act.piece[a] == s.smallest) {
            skipped = true;
            continue;
        }
        up.push_back((piece + grid - 1) / grid);
        down.push_back(piece / grid);
    }
    const std::int64_t top = stock / grid;
    const double low = patterns_up_to(up, top) * (1 - double_sum_margin);
    const bool bounded = std::find(down.begin(), down.end(), 0) == down.end();
    const double high = bounded ? patterns_up_to(down, top) * (1 + double_sum_margin)
                                : std::numeric_limits<double>::infinity();
    return {low, high};
}

/// Most patterns of the levels before the last that a census counts one by one.
constexpr double one_by_one_most_nodes = 1 << 20;
/// A pattern counted one by one costs about as much as this many word additions of a table.
constexpr double one_by_one_node_work = 16;

/// Patterns of all levels but the one of the most counts, at most: the nodes of a count one by
/// one, which takes that level last, in closed form. Both the box of their limits and the simplex
/// of their sums up to the stock (C(c + n, n) with c the most pieces that fit) bound them.
double nodes_one_by_one(const StockLevels& s, const Active& act) {
    const std::size_t last = static_cast<std::size_t>(
        std::max_element(act.limit.begin(), act.limit.end()) - act.limit.begin());
    double box = 1.0, shortest = s.stock;
    for (std::size_t a = 0; a < act.piece.size(); ++a) {
        if (a == last) continue;
        box *= static_cast<double>(act.limit[a]) + 1.0;
        shortest = std::min(shortest, act.piece[a]);
    }
    const double n = static_cast<double>(act.piece.size() - 1);
    const double c = std::floor(s.stock / shortest);
    return std::min(box, std::exp(log_simplex_patterns(c, n)));
}

/// The exact census of a whole-number list, one pattern of all levels but one at a
/// time (see the top of this file).
class OneByOneCensus {
public:
    OneByOneCensus(const StockLevels& s, const Active& act, std::uint64_t fixed)
        : s_(s), fixed_(fixed), stock_(static_cast<std::int64_t>(s.stock)) {
        // The order of the levels changes no count: the one of the most counts goes last.
        std::vector<std::size_t> order(act.piece.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t x, std::size_t y) { return act.limit[x] < act.limit[y]; });
        for (const std::size_t a : order) {
            piece_.push_back(static_cast<std::int64_t>(act.piece[a]));
            limit_.push_back(act.limit[a]);
        }
    }

    void count(StockCensus& out) {
        visit(0, 0, 0);
        out.valid = valid_;
        out.bytes = bytes_;
    }

private:
    static std::uint64_t cell(std::int64_t value) {
        // Plain digits below 10^15; the print form itself (which allocates) only past them.
        if (value < 1'000'000'000'000'000)
            return decimal_digits(static_cast<std::uint64_t>(value)) + 3;
        return print_form(static_cast<double>(value)).size() + 1;
    }

    void visit(std::size_t a, std::int64_t used, std::uint64_t cells) {
        const std::int64_t left = stock_ - used;
        if (a + 1 == piece_.size()) {
            const std::int64_t c = std::min(left / piece_[a], limit_[a]);
            const std::int64_t remnant = left - c * piece_[a];
            if (static_cast<double>(remnant) < s_.smallest) {
                ++valid_;
                bytes_ += fixed_ + cells + cell(c) + cell(remnant);
            }
            return;
        }
        for (std::int64_t c = 0; c <= limit_[a] && c * piece_[a] <= left; ++c)
            visit(a + 1, used + c * piece_[a], cells + cell(c));
    }

    const StockLevels& s_;
    const std::uint64_t fixed_;
    const std::int64_t stock_;
    std::vector<std::int64_t> piece_, limit_;
    std::uint64_t valid_ = 0, bytes_ = 0;
};

/// The smallest bytes of a line: a count cell is at least 4 bytes, so is a remnant cell.
double least_line_bytes(std::uint64_t fixed, std::size_t active) {
    return static_cast<double>(fixed + 4 * active + 4);
}

template <class Builder>
bool count_with(Builder& builder, int limbs, StockCensus& out, std::uint64_t fixed) {
    switch (limbs) {
        case 1:
            builder.template count<WideUInt<1>>(out, fixed);
            return true;
        case 2:
            builder.template count<WideUInt<2>>(out, fixed);
            return true;
        case 4:
            builder.template count<WideUInt<4>>(out, fixed);
            return true;
        case 8:
            builder.template count<WideUInt<8>>(out, fixed);
            return true;
        case 16:
            builder.template count<WideUInt<16>>(out, fixed);
            return true;
        default:
            builder.template count<ApproxCount>(out, fixed);
            return false;
    }
}

}  // namespace

StockCensus take_census(const StockLevels& s, std::size_t piece_count, Encoding encoding,
                        ReachTable* reach, double* work_left) {
    StockCensus out;
    if (reach != nullptr) *reach = ReachTable{};
    out.exact = true;
    out.method = "exact";
    if (!s.has_patterns || !(s.smallest > 0))
        return out;  // nothing examined, or [0, smallest) empty
    const Active act = active_levels(s);
    const std::uint64_t fixed = fixed_line_bytes(s, piece_count, encoding, act.piece.size());
    const double least_line = least_line_bytes(fixed, act.piece.size());
    if (act.piece.empty()) {
        // One pattern, of no pieces.
        const double remnant = s.stock - 0.0;
        if (remnant < s.smallest && remnant >= 0) {
            out.valid = 1;
            out.bytes = fixed + print_form(remnant).size() + 1;
            out.valid_about = 1;
            out.bytes_about = out.bytes.to_double();
            out.valid_at_least = 1;
            out.bytes_at_least = out.bytes_about;
        }
        return out;
    }
    // With a positive smallest piece every enumerated piece is positive, and so is the stock.
    // The reach table comes from the table of all levels, so a caller that wants it gets no
    // elimination of the smallest piece.
    Model m;
    const bool fine = make_model(s, act, 0.0, reach == nullptr, m);
    const int limbs = fine ? count_limbs(m) : 0;
    double own_work = census_work_budget;
    double& left = work_left != nullptr ? *work_left : own_work;
    const auto wide_entry = static_cast<std::size_t>(limbs) * 8;
    const bool wide_fits = fine && limbs > 0 && table_fits(m, wide_entry, left);
    const bool doubles_fit = fine && !wide_fits && table_fits(m, sizeof(double), left);
    if (wide_fits || doubles_fit) left -= table_work(m, wide_fits ? wide_entry : sizeof(double));
    if (fine && !wide_fits && reach != nullptr &&
        static_cast<double>(m.wide_high + 1) * static_cast<double>(m.unit.size()) <=
            reach_budget_bits) {
        // Too many counts to keep, but the bits of the reach table may still fit.
        CensusBuilder(m, reach).reach_only();
    }
    if (wide_fits || doubles_fit) {
        const bool reach_fits = wide_fits && static_cast<double>(m.wide_high + 1) *
                                                     static_cast<double>(m.unit.size()) <=
                                                 reach_budget_bits;
        CensusBuilder builder(m, reach_fits ? reach : nullptr);
        const bool wide = count_with(builder, wide_fits ? limbs : 0, out, fixed);
        out.exact = wide && m.exact;
        if (out.exact && m.eliminated >= 0) out.method = "exact, smallest piece eliminated";
        if (!out.exact) out.method = m.exact ? "doubles" : "decimal grid";
        if (out.exact) {
            out.valid_at_most = out.valid_about;
            out.bytes_at_least = out.bytes_about;
        } else {
            // Counted in doubles on the exact grid (no limit binds there): within the margin.
            if (m.exact) out.valid_at_most = out.valid_about * (1 + double_sum_margin);
            out.bytes_at_least = out.valid_at_least * least_line;
        }
        return out;
    }
    const double one_by_one_nodes = nodes_one_by_one(s, act);
    const double one_by_one_work = one_by_one_nodes * one_by_one_node_work;
    if (whole_sums(s, act) && one_by_one_nodes <= one_by_one_most_nodes &&
        one_by_one_work <= left) {
        left -= one_by_one_work;
        OneByOneCensus(s, act, fixed).count(out);
        out.exact = true;
        out.method = "exact, counted one by one";
        out.valid_about = out.valid.to_double();
        out.bytes_about = out.bytes.to_double();
        out.valid_at_least = out.valid_at_most = out.valid_about;
        out.bytes_at_least = out.bytes_about;
        return out;
    }
    // An estimate on a coarse grid, each length rounded to it.
    Model coarse;
    const double levels = static_cast<double>(std::max<std::size_t>(act.piece.size(), 1));
    const double coarse_units =
        std::clamp(std::floor(left / (2 * levels)), 4096.0, coarse_grid_units);
    left -= 2 * levels * coarse_units;
    make_model(s, act, coarse_units, false, coarse);
    CensusBuilder(coarse, nullptr).count<ApproxCount>(out, fixed);
    out.exact = false;
    out.method = "coarse grid";
    out.valid_at_least = 0.0;
    if (fine && m.eliminated >= 0) {
        // Bounds from the smallest piece's elimination. The estimate: the patterns of the other
        // pieces up to the stock are nearly the volume of their simplex, each count's cell
        // centred on it, (stock + sum p / 2)^k / (k! prod p); kept within the bounds.
        // Two tables of doubles over the other levels, on as fine a grid as the work left allows.
        const auto grid_units = static_cast<std::int64_t>(
            std::clamp(left / (2 * levels), 1024.0, static_cast<double>(bound_grid_units)));
        left -= 2 * levels * static_cast<double>(grid_units);
        const auto [low, high] = eliminated_bounds(s, act, grid_units);
        double log_volume = 0.0, half_sum = 0.0;
        int k = 0;
        for (std::size_t a = 0; a < act.piece.size(); ++a) {
            if (static_cast<int>(a) == m.eliminated) continue;
            log_volume -= std::log(act.piece[a]);
            half_sum += act.piece[a] / 2;
            ++k;
        }
        log_volume += k * std::log(s.stock + half_sum) - std::lgamma(k + 1.0);
        const double estimate = std::clamp(std::exp(log_volume), low, std::max(low, high));
        if (out.valid_about > 0) out.bytes_about *= estimate / out.valid_about;
        out.valid_about = estimate;
        out.valid_at_least = low;
        out.valid_at_most = high;
    }
    if (fine && m.eliminated < 0) {
        const double levels_count = static_cast<double>(act.piece.size());
        const double entries = std::clamp(std::floor(left / levels_count), 1024.0,
                                          static_cast<double>(bound_grid_units));
        left -= levels_count * entries;
        out.valid_at_least = sub_box_valid_at_least(s, static_cast<std::int64_t>(entries));
    }
    out.bytes_at_least = out.valid_at_least * least_line;
    out.bytes_about = std::max(out.bytes_about, out.bytes_at_least);
    return out;
}

double sub_box_valid_at_least(const StockLevels& s, std::int64_t entries) {
    if (!s.has_patterns || !(s.smallest > 0) || !is_whole(s.stock) || s.stock >= two_53) return 0;
    const Active act = active_levels(s);
    if (act.piece.empty()) return s.stock < s.smallest ? 1.0 : 0.0;
    uint128 longest = 0;  // every used length below 2^53: the run's sums are exact
    for (std::size_t a = 0; a < act.piece.size(); ++a) {
        if (!is_whole(act.piece[a]) || act.piece[a] >= two_53) return 0;
        longest += static_cast<uint128>(act.piece[a]) * static_cast<uint128>(act.limit[a]);
    }
    if (longest >= (static_cast<uint128>(1) << 53)) return 0;
    // The level that completes: the smallest enumerated piece.
    const auto first = std::min_element(act.piece.begin(), act.piece.end()) - act.piece.begin();
    const auto completing = static_cast<std::int64_t>(act.piece[static_cast<std::size_t>(first)]);
    std::vector<std::int64_t> others;
    std::int64_t common = 0;
    for (std::size_t a = 0; a < act.piece.size(); ++a) {
        if (static_cast<std::ptrdiff_t>(a) == first) continue;
        others.push_back(static_cast<std::int64_t>(act.piece[a]));
        common = std::gcd(common, others.back());
    }
    const auto stock = static_cast<std::int64_t>(s.stock);
    if (common == 0) common = std::max<std::int64_t>(1, stock);
    // Counts of the other levels in multiples of k, so that the table has at most entries.
    const std::int64_t k = std::max<std::int64_t>(
        1, (stock / common + entries - 1) / std::max<std::int64_t>(entries, 1));
    const std::int64_t step = k * common;  // used length of the other levels: j * step
    const std::int64_t top = stock / step;
    std::vector<double> n(static_cast<std::size_t>(top) + 1, 0.0);
    n[0] = 1.0;
    for (std::int64_t piece : others) {
        const std::int64_t unit = piece / common;
        for (std::int64_t j = unit; j <= top; ++j) n[j] += n[j - unit];
    }
    double total = 0.0;
    for (std::int64_t j = 0; j <= top; ++j) {
        // The smallest enumerated piece fills what is left but a remnant below it.
        const std::int64_t remnant = (stock - j * step) % completing;
        if (static_cast<double>(remnant) < s.smallest) total += n[j];
    }
    return total * (1 - double_sum_margin);
}

ReachTable reach_table(const StockLevels& s) {
    ReachTable reach;
    if (!s.has_patterns || !(s.smallest > 0)) return reach;
    const Active act = active_levels(s);
    Model m;
    if (act.piece.empty() || !make_model(s, act, 0.0, false, m)) return reach;
    if (static_cast<double>(m.wide_high + 1) * static_cast<double>(m.unit.size()) >
        reach_budget_bits)
        return reach;
    CensusBuilder(m, &reach).reach_only();
    return reach;
}

std::uint64_t serial_cell_bytes(std::uint64_t first, std::uint64_t count) {
    auto below = [](std::uint64_t c) {  // serials 1 .. c
        std::uint64_t total = 4 * c;
        for (std::uint64_t p = 10; p <= c; p *= 10) total += c - p + 1;
        return total;
    };
    return below(first + count) - below(first);
}

}  // namespace rebarcut
