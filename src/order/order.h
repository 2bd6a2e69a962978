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
    /// The bar size (號數): a standard size in the D form (#7 is D22), any other as typed, trimmed;
    /// empty when the order names none.
    std::string size;
    /// The row group: the floor, area or lot the piece is for (a 樓層, 區, 批次 column, or the
    /// section heading above the row), as typed, trimmed; empty when none.
    std::string row_group;
    /// The lap of this piece when it is longer than the stock ("40d" or a length), as typed,
    /// trimmed; empty: the job's (--lap).
    std::string lap;
    /// The cells of the columns the reader does not interpret, in the file's order, as typed.
    std::vector<std::string> extra;
};

/// One stock length that may be bought.
struct StockRow {
    Units length = 0;             ///< scaled by Plan::decimals
    std::int64_t available = -1;  ///< how many bars there are; -1 for unlimited
    Units cost = 0;    ///< cost of one bar, scaled by Plan::cost_decimals; the length by default
    int row = 0;       ///< 1-based row of the stock file, 0 when taken from the bar list
    std::string size;  ///< the bar size it serves, as OrderRow::size; empty: it serves every size
    std::string unit_mass;  ///< kg per metre as typed (a decimal number), empty when not given
    /// Cut by lot: the lot whose kept offcuts these bars are (cost 0, row 0); empty for the
    /// stock's own rows.
    std::string offcut_of;
    /// Cut by lot: the lot these bars are cut for (a row of the stock that several lots cut
    /// from is a row of each); empty in a plan of the whole job.
    std::string lot;
};

/// The shortest plain decimal of units / 10^decimals ("12", "0.5", "-3.25"), with no exponent.
std::string plain_decimal(Units units, int decimals);

}  // namespace rebarcut
