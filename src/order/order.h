#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rebarcut {

/// A length or cost made whole by the plan's one power of ten: value = units / 10^decimals.
/// Every "fits" and every sum in a plan is exact integer arithmetic on units.
using Units = std::int64_t;

/// One row of the order: a piece length, how many are needed, and the user's mark.
struct OrderRow {
    Units length = 0;           ///< scaled by Plan::decimals
    std::int64_t quantity = 0;  ///< 1 to 10^9
    std::string mark;           ///< as typed (UTF-8), may be empty
    int row = 0;                ///< 1-based row of the order file, for messages
    std::string size;  ///< the bar size (號數) as typed, trimmed; empty when the order names none
    /// The cells of the columns the reader does not interpret, in the file's order, as typed.
    std::vector<std::string> extra;
};

/// One stock length that may be bought.
struct StockRow {
    Units length = 0;             ///< scaled by Plan::decimals
    std::int64_t available = -1;  ///< how many bars there are; -1 for unlimited
    Units cost = 0;    ///< cost of one bar, scaled by Plan::cost_decimals; the length by default
    int row = 0;       ///< 1-based row of the stock file, 0 when taken from the bar list
    std::string size;  ///< the bar size it serves, trimmed; empty: it serves every size
    std::string unit_mass;  ///< kg per metre as typed (a decimal number), empty when not given
};

/// The shortest plain decimal of units / 10^decimals ("12", "0.5", "-3.25"), with no exponent.
std::string plain_decimal(Units units, int decimals);

}  // namespace rebarcut
