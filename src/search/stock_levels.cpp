#include "search/stock_levels.h"

#include <algorithm>
#include <cmath>

#include "runtime/run_error.h"
#include "search/used_length.h"

namespace rebarcut {

namespace {

[[noreturn]] void fail(ErrorKind kind, int stock_position, int piece_position) {
    ErrorInfo e;
    e.kind = kind;
    e.stock_position = stock_position;
    e.piece_position = piece_position;
    throw RunError(e);
}

}  // namespace

double piece_limit(double stock, double piece, int stock_position, int piece_position) {
    if (piece == 0.0) fail(ErrorKind::zero_piece, stock_position, piece_position);
    const double quotient = stock / piece;
    if (!std::isfinite(quotient))
        fail(ErrorKind::quotient_not_finite, stock_position, piece_position);
    return std::floor(quotient);
}

StockLevels stock_levels(int stock_position, double stock, std::span<const double> pieces,
                         double smallest) {
    StockLevels s;
    s.stock_position = stock_position;
    s.stock = stock;
    s.smallest = smallest;
    s.levels = static_cast<int>(std::min<std::size_t>(pieces.size(), search_depth));
    std::array<double, search_depth> limits{};
    for (int k = 0; k < s.levels; ++k) {
        s.piece[k] = pieces[k];
        limits[k] = piece_limit(stock, pieces[k], stock_position, k + 1);
    }
    // The levels start one inside the other with counts of 0. A level with a limit below 0
    // makes no pass, so no level after it ever starts; a counted loop up to 2^53 or more never
    // ends (past 2^53 a double's count + 1 is the count again), so the last such level before
    // any negative one is where a literal run would be caught, at its first patterns.
    int endless = -1;
    for (int k = 0; k < s.levels; ++k) {
        if (limits[k] < 0) {
            s.has_patterns = false;
            break;
        }
        if (limits[k] >= max_countable_limit) endless = k;
    }
    if (!s.has_patterns) {
        if (endless >= 0) fail(ErrorKind::limit_too_large, stock_position, endless + 1);
        return s;
    }
    // Each partial sum is monotone in each count, so the two extreme patterns bound every
    // partial sum of every pattern: if both are finite, all are. Below an endless level, the
    // patterns reached have counts of 0 before it and up to 2^53 at it; one of them whose used
    // length is not finite fails first.
    std::array<double, search_depth> low{}, high{};
    for (int k = 0; k < s.levels; ++k) {
        double count = limits[k];
        if (k < endless) count = 0.0;
        if (k == endless) count = max_countable_limit;
        const double full = s.piece[k] * count;
        low[k] = s.piece[k] > 0 ? 0.0 : full;
        high[k] = s.piece[k] > 0 ? full : 0.0;
    }
    int bad_level = 0;
    const std::span<const double> low_products(low.data(), s.levels);
    const std::span<const double> high_products(high.data(), s.levels);
    if (!used_length_is_finite(low_products, bad_level) ||
        !used_length_is_finite(high_products, bad_level)) {
        fail(ErrorKind::used_not_finite, stock_position, bad_level + 1);
    }
    if (endless >= 0) fail(ErrorKind::limit_too_large, stock_position, endless + 1);
    for (int k = 0; k < s.levels; ++k) s.limit[k] = static_cast<std::int64_t>(limits[k]);
    return s;
}

double pattern_count(const StockLevels& levels) {
    if (!levels.has_patterns) return 0.0;
    double count = 1.0;
    for (int k = 0; k < levels.levels; ++k) count *= static_cast<double>(levels.limit[k]) + 1.0;
    return count;
}

}  // namespace rebarcut
