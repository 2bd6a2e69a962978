#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "order/exact_decimal.h"
#include "order/plan_error.h"

namespace rebarcut {

/// A cell read as a number the way spreadsheets write one, or what to write instead.
struct SpreadsheetNumber {
    std::optional<ExactDecimal> value;  ///< nothing when the cell is not a number
    std::string
        text;  ///< the cell in ASCII form (full-width digits made ASCII, a decimal comma a point)
    PlanHint hint = PlanHint::none;  ///< when not a number: what the user likely meant
    std::string suggestion;          ///< the text the hint proposes
};

/// Reads a cell as a number in the bar list's grammar, after making full-width digits, signs and
/// point (０–９, ＋, －, ．) ASCII and, in a table whose separator is the semicolon, a lone comma
/// the decimal mark (3,45). A cell that is no number gets the hint that fits: a unit after the
/// number (3450mm, 24支), thousands separators (3,450), a decimal comma in a comma table, the
/// letter O for zeros (6OOO), or a plain decimal for nan, inf and hexadecimal.
SpreadsheetNumber read_spreadsheet_number(std::string_view cell, char separator);

/// Whether the cell reads as a number by read_spreadsheet_number.
bool reads_as_number(std::string_view cell, char separator);

}  // namespace rebarcut
