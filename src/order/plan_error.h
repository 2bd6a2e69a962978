#pragma once

#include <stdexcept>
#include <string>

#include "runtime/run_error.h"

namespace rebarcut {

/// What went wrong in a plan run; the front ends word their messages from it.
enum class PlanErrorKind {
    cannot_open,             ///< a file is missing or unreadable; detail holds the reason
    bar_list,                ///< the bar list, read for its stock lengths, is wrong: see bar_list
    file_too_large,          ///< an order or stock file too large to be a table
    not_text,                ///< bytes that are not text in the file's encoding
    empty_order,             ///< the order holds no piece rows
    no_stock,                ///< there is no stock length to cut from
    missing_cell,            ///< a row lacks a cell it needs (the length, the quantity)
    not_a_number,            ///< a cell is not a decimal number
    too_many_decimals,       ///< a number with more than 6 decimals
    too_large,               ///< a length or cost that, made whole, reaches 2^53
    not_positive_length,     ///< a length of 0 or less
    not_whole_quantity,      ///< a quantity with a fraction
    quantity_out_of_range,   ///< a quantity below 1 or above 10^9
    not_whole_available,     ///< an available count with a fraction
    available_out_of_range,  ///< an available count below 0 or above 10^9
    not_positive_cost,       ///< a cost below 0 (0 is an offcut in the yard)
    bad_kerf,                ///< the kerf is not a number of 0 or more
    bad_offcut,              ///< the offcut limit is not a number of 0 or more
    piece_too_long,          ///< a piece longer than every stock length (of its size)
    order_too_large,         ///< the totals of the order do not fit the plan's whole numbers
    cannot_encode,           ///< a mark that the output encoding cannot hold
    solver_failed,           ///< a linear program the solver could not solve; detail says why
    cannot_write,            ///< an output file cannot be written; detail holds the reason
    stopped,                 ///< the run was stopped before it completed
};

/// A failure of a plan run, with where it happened. Fields that do not apply are 0 or empty.
struct PlanErrorInfo {
    PlanErrorKind kind = PlanErrorKind::cannot_open;
    std::string file;     ///< the file involved, as the user named it ("--kerf" for the kerf)
    int row = 0;          ///< 1-based line where the row starts, 0 when no row is involved
    int column = 0;       ///< 1-based cell of the row
    std::string field;    ///< the cell as written, made printable
    std::string mark;     ///< for piece_too_long: the piece's mark
    std::string longest;  ///< for piece_too_long: the longest stock length, plain decimal;
                          ///< empty when no stock serves the piece's size
    std::string size;     ///< for piece_too_long: the bar size, when the order names sizes
    std::string detail;   ///< the system's or solver's reason
    ErrorInfo bar_list;   ///< for bar_list: the bar list reader's own error
};

/// The exception a plan run throws; what() is the English message.
class PlanError : public std::runtime_error {
public:
    explicit PlanError(PlanErrorInfo info);
    const PlanErrorInfo& info() const { return info_; }

private:
    PlanErrorInfo info_;
};

/// The English message of a plan error: file:row:column: what.
std::string english_message(const PlanErrorInfo& info);

/// The plan error for a file of the plan (name as the user named it) that could not be opened
/// or written.
PlanError file_error(const RunError& error, const std::string& name);

}  // namespace rebarcut
