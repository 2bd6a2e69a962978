#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/encoding.h"
#include "runtime/run_error.h"

namespace rebarcut {

/// What went wrong in a plan run; the front ends word their messages from it.
enum class PlanErrorKind {
    cannot_open,              ///< a file is missing or unopenable: error_number or problem says why
    cannot_read,              ///< a file that opened could not be read: error_number says why
    bar_list,                 ///< the bar list, read for its stock lengths, is wrong: see bar_list
    file_too_large,           ///< an order or stock file larger than max_table_bytes
    not_text,                 ///< bytes that are not text in encoding (hint: save_as_utf8)
    doubled_byte_order_mark,  ///< the text starts with a second byte order mark
    unclosed_quote,           ///< a quote opened at row, column is not closed (see quote_end_row)
    too_many_cells,           ///< a row holds a cell beyond the named_columns the table has
    missing_column,           ///< the header row names no column for column_role
    repeated_column,          ///< the header names column_role twice: at column and at other_column
    empty_order,              ///< the order holds no piece rows
    no_stock,                 ///< there is no stock length to cut from
    missing_cell,             ///< a row lacks a cell it needs: column_role
    not_a_number,             ///< a cell is not a decimal number (hint says what to write)
    too_many_decimals,        ///< a number with more than 6 decimals
    too_large,                ///< a length or cost that, made whole, reaches 2^53
    not_positive_length,      ///< a length of 0 or less
    not_whole_quantity,       ///< a quantity with a fraction
    quantity_out_of_range,    ///< a quantity below 1 or above 10^9
    not_whole_available,      ///< an available count with a fraction
    available_out_of_range,   ///< an available count below 0 or above 10^9
    not_positive_cost,        ///< a cost below 0 (0 is an offcut in the yard)
    not_positive_unit_mass,   ///< a unit mass (kg/m) of 0 or less, or of 10^6 or more
    unknown_unit,     ///< a header's unit that its column does not take (suggestion: those it does)
    cost_needs_mass,  ///< a price per kg or tonne (suggestion "kg", "t") on a row with no mass
    unnamed_size_column,  ///< a column of an unknown name holds bar sizes: name it 號數
    bad_kerf,             ///< the kerf is not a number of 0 or more
    bad_offcut,           ///< the offcut limit is not a number of 0 or more
    mixed_units,      ///< a length that looks like metres among millimetres (suggestion, median)
    bad_lap,          ///< a lap that is neither a multiple of the diameter (40d) nor a length
    cannot_splice,    ///< a piece with a lap that no split fits (see lap, longest, size)
    piece_too_long,   ///< a piece longer than every stock length (of its size)
    order_too_large,  ///< the totals of the order do not fit the plan's whole numbers
    cannot_encode,    ///< a cell that encoding cannot hold
    solver_failed,    ///< a linear program the solver could not solve; detail says why
    cannot_write,     ///< an output file cannot be written: error_number or problem says why
    stopped,          ///< the run was stopped before it completed
    out_of_memory,    ///< memory ran out
    cannot_start,     ///< the run's thread could not be created: error_number says why
    mark_too_long,    ///< a mark of more than max_mark_characters characters
    disk_too_small,   ///< the plan's files on file's disk need bytes; it has free_bytes
    old_copy_left,    ///< the files are in place, but field, a copy of an old one, stayed
};

/// The column of an order or stock table that a cell or a header belongs to.
enum class TableColumn {
    none,
    length,
    quantity,
    mark,
    size,
    available,
    cost,
    unit_mass,
    row_group,  ///< the floor, area or lot a piece belongs to (樓層, 區, 批次)
    lap,        ///< the lap of a piece longer than the stock (搭接)
};

/// What the user could write instead; the front ends word it, suggestion holds its text.
enum class PlanHint {
    none,
    plain_decimal,             ///< nan, inf, 0x10: digits with an optional point
    drop_unit,                 ///< 3450mm, 24支: the number alone (suggestion)
    drop_thousands_separator,  ///< 3,450: without the separator (suggestion)
    decimal_point,             ///< 3,45 in a comma table: a point for the decimal mark (suggestion)
    zero_not_letter_o,         ///< 6OOO: zeros for the letters O (suggestion)
    save_as_utf8,              ///< not UTF-8 and not Big5 either: save the file as UTF-8
    /// lines in one encoding, then from row on in the other (encoding): save it in one
    mixed_encodings,
    quote_the_mark,            ///< a mark with a comma: in quotes (suggestion: the quoted cells)
};

/// A failure of a plan run, with where it happened. Fields that do not apply are 0 or empty.
/// Every cause is typed (an errno, our own file problem, an enumeration), never text to be
/// scanned, so that each front end words all of it in its own language.
struct PlanErrorInfo {
    PlanErrorKind kind = PlanErrorKind::cannot_open;
    std::string file;   ///< the file involved, as the user named it ("--kerf" for the kerf)
    int row = 0;        ///< 1-based line where the row starts, 0 when no row is involved
    int column = 0;     ///< 1-based cell of the row
    std::string field;  ///< the cell as written, made printable
    TableColumn column_role = TableColumn::none;  ///< the column the cell or header is for
    PlanHint hint = PlanHint::none;
    std::string suggestion;  ///< what the hint proposes to write, as text
    std::string mark;        ///< for piece_too_long: the piece's mark
    std::string longest;     ///< for piece_too_long: the longest stock length, plain decimal;
                             ///< empty when no stock serves the piece's size
    std::string size;        ///< for piece_too_long: the bar size, when the order names sizes
    /// for piece_too_long of a size no stock serves: the stock's sizes nearest to it
    std::vector<std::string> nearest_sizes;
    /// For piece_too_long: whether a lap would splice it (none was given); for cannot_splice: the
    /// lap given, and longest empty when the size has no nominal diameter for it.
    bool spliceable = false;
    std::string lap;
    std::string median;      ///< for mixed_units: the median length of the order
    int other_column = 0;    ///< for repeated_column: the first cell naming the column
    int named_columns = 0;   ///< for too_many_cells: how many columns the table has
    bool by_header = false;  ///< for too_many_cells: a header names them (else the three of a row)
    int quote_end_row = 0;   ///< for unclosed_quote: the data row it runs into; 0: the file's end
    Encoding encoding = Encoding::utf8;       ///< for not_text and cannot_encode
    int error_number = 0;                     ///< the errno of a failed system call, 0 when none
    FileProblem problem = FileProblem::none;  ///< our own file cause, when error_number is 0
    std::string folder;       ///< for cannot_write: the folder that failed, when not the file's own
    std::string detail;       ///< for solver_failed: the solver's own reason (its words)
    double bytes = 0.0;       ///< for disk_too_small: what the plan's files on that disk take
    double free_bytes = 0.0;  ///< for disk_too_small: the free space of that disk
    ErrorInfo bar_list;       ///< for bar_list: the bar list reader's own error
};

/// Most problems of a refused order and stock listed at once; the others are counted.
inline constexpr std::size_t max_listed_problems = 50;

/// The exception a plan run throws: one problem, or every problem found in the tables (in the
/// order of the files and their rows, the first listed up to max_listed_problems). what() is the
/// English message: one line per problem listed, then how many more were found.
class PlanError : public std::runtime_error {
public:
    explicit PlanError(PlanErrorInfo info);
    /// problems is not empty; found counts them all, the ones not listed included.
    PlanError(std::vector<PlanErrorInfo> problems, std::size_t found);
    /// The first problem, where a front end puts the cursor.
    const PlanErrorInfo& info() const { return problems_.front(); }
    /// Every problem listed, the first one included.
    const std::vector<PlanErrorInfo>& problems() const { return problems_; }
    /// How many problems were found (at least problems().size()).
    std::size_t problems_found() const { return found_; }

private:
    std::vector<PlanErrorInfo> problems_;
    std::size_t found_ = 1;
};

/// Collects the problems of a reading that goes on past each, so that one run lists them all.
class PlanProblems {
public:
    void add(PlanErrorInfo info);
    /// Adds every problem of an error.
    void add(const PlanError& error);
    /// Adds every problem another collection found.
    void add(const PlanProblems& other);
    bool empty() const { return found_ == 0; }
    /// Throws the problems found as one PlanError, if any.
    void throw_if_any() const;

private:
    std::vector<PlanErrorInfo> listed_;
    std::size_t found_ = 0;
};

/// The English line of the problems not listed: "... and 12 more problems"; empty when none.
std::string english_more_problems(const PlanError& error);

/// The English message of a plan error: file:row:column: what.
std::string english_message(const PlanErrorInfo& info);

/// The English name of a column ("length", "quantity"), as a header may write it.
const char* english_column_name(TableColumn column);

/// The plan error for a file of the plan (name as the user named it) that could not be opened
/// or written: the files room's typed cause carried over.
PlanError file_error(const RunError& error, const std::string& name);

/// The error of a run stopped before it completed.
PlanError stopped_error();

/// The error of a program the solver could not solve, with the solver's own words.
PlanError solver_error(const std::string& why);

/// The file cause of a plan error as the files room's error, for wording it.
ErrorInfo file_cause(const PlanErrorInfo& info);

}  // namespace rebarcut
