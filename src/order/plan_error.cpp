/*
 * Words the typed facts of a failed plan run as English text and carries them as exceptions. Each
 * PlanErrorInfo goes through english_message, which puts the place from where() before the
 * sentence from what_went_wrong(), and that sentence may end with the advice of hint(). PlanError
 * builds its what() text this way while it is constructed, for one problem or for a list.
 * PlanProblems gathers problems during a reading, keeps a bounded list beside a full count, and
 * throws them together when asked. The factory functions at the end turn stops, solver failures
 * and file errors into the same struct.
 */
#include "order/plan_error.h"

#include <algorithm>

#include "order/csv_table.h"

namespace rebarcut {

namespace {

// The place is built from the outside in: a column is shown only with a row, and a row only when
// it is above 0. File "order.csv", row 7, column 2 gives "order.csv:7:2: "; without a row it gives
// "order.csv: ". With neither file nor row the result is empty, so a message such as a stop starts
// directly with its sentence.
std::string where(const PlanErrorInfo& e) {
    std::string s = e.file;
    if (e.row > 0) {
        s += ':' + std::to_string(e.row);
        if (e.column > 0) s += ':' + std::to_string(e.column);
    }
    return s.empty() ? s : s + ": ";
}

std::string quoted(const std::string& text) { return '"' + text + '"'; }

// What to write instead, after the problem.
std::string hint(const PlanErrorInfo& e) {
    // The texts that use e.suggestion expect the code that set the hint to have filled it; an
    // empty one would leave empty parentheses in the message.
    switch (e.hint) {
        case PlanHint::none:
            return {};
        case PlanHint::plain_decimal:
            return "; write a plain decimal number (digits with an optional point)";
        case PlanHint::drop_unit:
            return "; write the number alone, without a unit (" + e.suggestion + ")";
        case PlanHint::drop_thousands_separator:
            return "; write it without the thousands separator (" + e.suggestion + ")";
        case PlanHint::decimal_point:
            return "; write a point as the decimal mark (" + e.suggestion + ")";
        case PlanHint::zero_not_letter_o:
            return "; it holds the letter O where a zero belongs (" + e.suggestion + ")";
        case PlanHint::save_as_utf8:
            return "; save the file as UTF-8 text";
        // No text here, because the not_text case of what_went_wrong words the whole sentence for
        // mixed encodings, advice included.
        case PlanHint::mixed_encodings:
            return {};
        case PlanHint::quote_the_mark:
            return "; a mark with a comma needs quotes: " + e.suggestion;
    }
    return {};
}

// Each kind reads just the fields that belong to it, so whoever raises an error must fill the
// fields its case uses. The result has no file or row in it; english_message adds those.
std::string what_went_wrong(const PlanErrorInfo& e) {
    const std::string cell = quoted(e.field);
    switch (e.kind) {
        case PlanErrorKind::cannot_open:
            // The errno or file problem sits in separate fields of the plan error. file_cause
            // packs them into an ErrorInfo so that the wording of system causes is shared with the
            // other file errors.
            return "cannot open: " + english_cause(file_cause(e));
        case PlanErrorKind::cannot_read:
            return "cannot read: " + english_cause(file_cause(e));
        // This calls the english_message overload for ErrorInfo, not the one defined below for
        // PlanErrorInfo, so there is no recursion.
        case PlanErrorKind::bar_list:
            return english_message(e.bar_list);
        case PlanErrorKind::file_too_large:
            // Shifting right by 20 divides by 1048576, which turns the byte limit into whole
            // megabytes for the text.
            return "the file is too large to be a table (more than " +
                   std::to_string(max_table_bytes >> 20) + " MB)";
        case PlanErrorKind::not_text:
            // Three wordings share this kind, and the hint chooses between them. Without either
            // hint, the message names the one encoding the row failed to read as.
            if (e.hint == PlanHint::save_as_utf8)
                return "the row is neither UTF-8 nor Big5 text" + hint(e);
            if (e.hint == PlanHint::mixed_encodings)
                return std::string("the file mixes two encodings: ") +
                       (e.encoding == Encoding::utf8 ? "Big5" : "UTF-8") +
                       " before this row, " + encoding_name(e.encoding) +
                       " from it on (as when a table is added to one saved in the other); save "
                       "the whole file again in one encoding";
            return std::string("the row is not ") + encoding_name(e.encoding) + " text";
        case PlanErrorKind::doubled_byte_order_mark:
            return "the file starts with two byte order marks; save it again as UTF-8 (one mark "
                   "or none)";
        case PlanErrorKind::unclosed_quote:
            // A row number above 0 means the reader found where the open quote ran into a later
            // data row, and that row is named. At 0 the quote ran to the end of the file, so there
            // is no second row to point at.
            if (e.quote_end_row > 0) {
                return "the quote that opens " + cell + " runs on into row " +
                       std::to_string(e.quote_end_row) +
                       ", which reads as a row of its own; close the quote on its own row";
            }
            return "the quote that opens " + cell +
                   " is never closed; add the closing quote on its own row";
        case PlanErrorKind::too_many_cells:
            // The sentence is put together from two independent choices: by_header decides who set
            // the column count and whether naming columns in a header is offered, and the hint
            // decides between a ready quoted mark and the general advice about commas.
            return cell + " is beyond the " + std::to_string(e.named_columns) + " columns " +
                   (e.by_header ? "the header names" : "a table without a header has") +
                   (e.hint == PlanHint::quote_the_mark ? hint(e)
                                                       : "; a cell with a comma needs quotes") +
                   (e.by_header ? "" : " (or name the columns in a header row)");
        case PlanErrorKind::missing_column:
            return std::string("the header names no ") + english_column_name(e.column_role) +
                   " column; name one " + e.suggestion;
        case PlanErrorKind::repeated_column:
            return cell + " names the " + english_column_name(e.column_role) +
                   " column a second time (column " + std::to_string(e.other_column) +
                   " names it too)";
        case PlanErrorKind::empty_order:
            return "the order holds no pieces";
        case PlanErrorKind::no_stock:
            return "there is no stock length to cut from";
        case PlanErrorKind::missing_cell:
            return std::string("the ") + english_column_name(e.column_role) + " is missing";
        case PlanErrorKind::not_a_number:
            return cell + " is not a number" + hint(e);
        case PlanErrorKind::too_many_decimals:
            return cell + " has more than 6 decimals";
        case PlanErrorKind::too_large:
            return cell + " is too large (it must stay below 2^53 in units of its last decimal)";
        case PlanErrorKind::not_positive_length:
            return cell + " is not a length (a number above 0)";
        case PlanErrorKind::not_whole_quantity:
            return cell + " is not a whole quantity";
        case PlanErrorKind::quantity_out_of_range:
            return cell + " is not a quantity from 1 to 1000000000";
        case PlanErrorKind::not_whole_available:
            return cell + " is not a whole number of bars";
        case PlanErrorKind::available_out_of_range:
            return cell + " is not a number of bars from 0 to 1000000000";
        case PlanErrorKind::not_positive_cost:
            return cell + " is not a cost (a number of 0 or more)";
        case PlanErrorKind::not_positive_unit_mass:
            return cell + " is not a unit mass (kilograms per metre, a number above 0 and below " +
                   "1000000)";
        case PlanErrorKind::unknown_unit:
            return cell + " gives a unit the " + english_column_name(e.column_role) +
                   " column does not take; write one of " + e.suggestion;
        case PlanErrorKind::cost_needs_mass:
            // The suggestion field holds a unit code here, not text to show: "t" is worded as
            // tonne and every other value as kilogram.
            return cell + " is a price per " + (e.suggestion == "t" ? "tonne" : "kilogram") +
                   ", but the row gives no unit mass (單位重, kg/m) and no standard bar size; "
                   "give the row its 號數 or 單位重";
        case PlanErrorKind::unnamed_size_column:
            return cell +
                   " is not a column name the plan reads, but its cells are bar sizes; "
                   "name the column 號數 so that each size is cut from its own stock (or rename "
                   "it if it is not the size)";
        case PlanErrorKind::bad_kerf:
            return cell + " is not a kerf (a length of 0 or more, at most 6 decimals)";
        case PlanErrorKind::bad_offcut:
            return cell + " is not an offcut limit (a length of 0 or more, at most 6 decimals)";
        case PlanErrorKind::mixed_units:
            return e.field + " looks like metres among millimetres (the order's median length is " +
                   e.median + "); write " + e.suggestion +
                   ", or plan it as typed with --mixed-units";
        case PlanErrorKind::bad_lap:
            return cell + " is not a lap (a multiple of the bar's diameter, as 40d, or a length)";
        case PlanErrorKind::cannot_splice: {
            const std::string piece = "piece " + cell + (e.mark.empty() ? "" : " (" + e.mark + ")");
            // An empty longest tells the two causes apart. Either the lap is a multiple of a
            // diameter that the size does not have, or the lap is known but no split into segments
            // satisfies both the stock and the minimum segment.
            if (e.longest.empty())
                return piece + " cannot be spliced with a lap of " + e.lap + ": size " +
                       (e.size.empty() ? "(none)" : e.size) +
                       " has no nominal diameter here (give the lap as a length)";
            return piece + " cannot be spliced with a lap of " + e.lap +
                   ": no segments of at most " + e.longest +
                   " and at least the minimum segment make it (a shorter lap or --min-segment)";
        }
        case PlanErrorKind::piece_too_long: {
            const std::string piece = "piece " + cell + (e.mark.empty() ? "" : " (" + e.mark + ")");
            // The order of these tests matters, since each later one relies on the earlier ones
            // having returned. Size and longest both empty means only sized stock exists; size
            // empty means a plain length comparison; longest empty means no stock for the named
            // size; otherwise both can be printed.
            if (e.size.empty() && e.longest.empty())
                return piece + " names no size, and no stock row without a size serves it";
            // Splicing is offered only where the piece is too long for stock that exists. The
            // branch for a size no stock serves leaves it out, because a lap does not help when
            // there is no bar to cut the segments from.
            const std::string splice =
                e.spliceable ? "; to splice it, give a lap: --lap 40d or a 搭接 column" : "";
            if (e.size.empty())
                return piece + " is longer than every stock length (the longest is " + e.longest +
                       ")" + splice;
            if (e.longest.empty()) {
                std::string nearest;
                // Joins the sizes as a sentence would. Three sizes D10, D13 and D16 give "D10, D13
                // and D16": nothing before the first, a comma before the middle one and "and"
                // before the last. A single size gets no separator, because the test for the first
                // comes before the test for the last.
                for (std::size_t i = 0; i < e.nearest_sizes.size(); ++i)
                    nearest += (i == 0                            ? ""
                                : i + 1 == e.nearest_sizes.size() ? " and "
                                                                  : ", ") +
                               e.nearest_sizes[i];
                return piece + " is of size " + e.size + ", which no stock serves" +
                       (nearest.empty() ? "" : " (the stock has " + nearest + ")");
            }
            return piece + " is longer than every stock length of size " + e.size +
                   " (the longest is " + e.longest + ")" + splice;
        }
        case PlanErrorKind::order_too_large:
            return "the order is too large to total exactly";
        case PlanErrorKind::cannot_encode:
            return cell + " cannot be written in " + encoding_name(e.encoding);
        case PlanErrorKind::solver_failed:
            return "the solver failed: " + e.detail;
        case PlanErrorKind::cannot_write:
            // A folder is set only when it is the folder that failed; then it is named before the
            // cause, since the file name in front would send the user to the wrong place.
            if (!e.folder.empty())
                return "cannot write in folder " + e.folder + ": " + english_cause(file_cause(e));
            return "cannot write: " + english_cause(file_cause(e));
        case PlanErrorKind::stopped:
            return "the plan was stopped; the plan files were left as they were";
        case PlanErrorKind::out_of_memory:
            return "there is not enough memory for the plan";
        case PlanErrorKind::cannot_start:
            return "cannot start the plan: " + english_cause(file_cause(e));
        case PlanErrorKind::mark_too_long:
            return cell + " is too long for a mark (at most 1000 characters)";
        case PlanErrorKind::disk_too_small:
            return "the plan's files on this disk would take " + size_words(e.bytes) +
                   "; the disk has " + size_words(e.free_bytes) +
                   " free (the old plan files were left as they were)";
        case PlanErrorKind::old_copy_left:
            return "the new plan files are in place, but the old one stays beside it as \"" +
                   e.field + "\", which could not be removed: " + english_cause(file_cause(e));
    }
    // Reached only by a value that matches no enumerator. The switch has no default label, so a
    // compiler can warn when a new kind is added without its wording.
    return "unknown error";
}

}  // namespace

namespace {

// Both english_lines and english_more_problems take the line from here, which keeps what() and a
// front end's own list in the same words.
std::string more_problems(std::size_t more) {
    return "... and " + std::to_string(more) +
           " more problems (fix these and run again to see them)";
}

// Newlines go between lines and not after the last, so the text can be printed like a message of a
// single problem.
std::string english_lines(const std::vector<PlanErrorInfo>& problems, std::size_t found) {
    std::string text;
    for (const PlanErrorInfo& p : problems) {
        if (!text.empty()) text += '\n';
        text += english_message(p);
    }
    // The comparison also guards the subtraction: both are unsigned, and a found below the size
    // would wrap to a huge number.
    if (found > problems.size()) {
        text += '\n';
        text += more_problems(found - problems.size());
    }
    return text;
}

}  // namespace

// The base class is initialized before the members, so the message is built from info before it is
// moved from. found_ keeps its default of 1.
PlanError::PlanError(PlanErrorInfo info)
    : std::runtime_error(english_message(info)), problems_{std::move(info)} {}

// The same order holds here: the message first, then the move, and found_ last because problems_
// is declared before it. found_ must measure the member, as the parameter is already moved from.
// Taking the larger value keeps problems_found() from falling below the list's size, which the
// subtractions elsewhere depend on.
PlanError::PlanError(std::vector<PlanErrorInfo> problems, std::size_t found)
    : std::runtime_error(english_lines(problems, found)),
      problems_(std::move(problems)),
      found_(std::max(found, problems_.size())) {}

// Past the limit the problem itself is dropped but still counted, so the total stays true while
// the memory for a table full of errors stays bounded.
void PlanProblems::add(PlanErrorInfo info) {
    if (listed_.size() < max_listed_problems) listed_.push_back(std::move(info));
    ++found_;
}

// The listed problems go through the first overload, which counts each of them, so only the
// unlisted rest is added afterwards. An error with 50 listed of 62 found adds 50 and then 12;
// adding all 62 would count the listed ones twice.
void PlanProblems::add(const PlanError& error) {
    for (const PlanErrorInfo& p : error.problems()) add(p);
    found_ += error.problems_found() - error.problems().size();
}

// The same split as for an error. Problems are appended, so the order of these calls is the order
// in which the user sees them.
void PlanProblems::add(const PlanProblems& other) {
    for (const PlanErrorInfo& p : other.listed_) add(p);
    found_ += other.found_ - other.listed_.size();
}

// A lone problem uses the constructor for one. When found_ is 1 the list holds that problem,
// because the limit is far above 1, so front() is valid. The collection is not emptied, and
// nothing happens when no problem was added.
void PlanProblems::throw_if_any() const {
    if (found_ == 0) return;
    if (found_ == 1) throw PlanError(listed_.front());
    throw PlanError(listed_, found_);
}

std::string english_more_problems(const PlanError& error) {
    const std::size_t more = error.problems_found() - error.problems().size();
    return more == 0 ? std::string() : more_problems(more);
}

// For a bar list error, no place is put in front: the nested error is worded on its own, and the
// file and row fields of the outer one are left out.
std::string english_message(const PlanErrorInfo& info) {
    if (info.kind == PlanErrorKind::bar_list) return what_went_wrong(info);
    return where(info) + what_went_wrong(info);
}

// Returns string literals, so the pointer stays valid for the whole run and is never null. A
// column without a role, or a value outside the enumeration, is called "cell", which still fits
// sentences such as "the cell is missing".
const char* english_column_name(TableColumn column) {
    switch (column) {
        case TableColumn::none:
            return "cell";
        case TableColumn::length:
            return "length";
        case TableColumn::quantity:
            return "quantity";
        case TableColumn::mark:
            return "mark";
        case TableColumn::size:
            return "bar size";
        case TableColumn::available:
            return "available count";
        case TableColumn::cost:
            return "cost";
        case TableColumn::unit_mass:
            return "unit mass";
        case TableColumn::row_group:
            return "floor or lot";
        case TableColumn::lap:
            return "lap";
    }
    return "cell";
}

// No file or row is set, so the message has no place in front of it.
PlanError stopped_error() {
    PlanErrorInfo e;
    e.kind = PlanErrorKind::stopped;
    return PlanError(e);
}

// The reason goes into detail and is appended to the message as it is, without translation.
PlanError solver_error(const std::string& why) {
    PlanErrorInfo e;
    e.kind = PlanErrorKind::solver_failed;
    e.detail = why;
    return PlanError(e);
}

PlanError file_error(const RunError& error, const std::string& name) {
    const ErrorInfo& cause = error.info();
    PlanErrorInfo e;
    // Only the kinds that need their own wording are carried over one by one. The default treats
    // the others as a failure to write, so an error of a new kind would be reported that way until
    // it gets a case here.
    switch (cause.kind) {
        case ErrorKind::cannot_open:
            e.kind = PlanErrorKind::cannot_open;
            break;
        case ErrorKind::cannot_read:
            e.kind = PlanErrorKind::cannot_read;
            break;
        case ErrorKind::stopped:
            // A stop is the run's, not the file's where it was heard.
            e.kind = PlanErrorKind::stopped;
            return PlanError(e);
        // The field has to come along, because the message names the copy that stayed behind by
        // it.
        case ErrorKind::old_copy_left:
            e.kind = PlanErrorKind::old_copy_left;
            e.field = cause.field;
            break;
        default:
            e.kind = PlanErrorKind::cannot_write;
            break;
    }
    // The cause is copied field by field: number, problem and folder. file_cause reads the same
    // fields back, so a cause added to one must be added to the other or it is lost from the
    // message.
    e.file = name;
    e.error_number = cause.error_number;
    e.problem = cause.problem;
    e.folder = cause.folder;
    return PlanError(e);
}

// The kind is left at its default, because the callers here use the result only for wording the
// cause and have already chosen the sentence around it.
ErrorInfo file_cause(const PlanErrorInfo& info) {
    ErrorInfo cause;
    cause.file = info.file;
    cause.error_number = info.error_number;
    cause.problem = info.problem;
    cause.folder = info.folder;
    return cause;
}

}  // namespace rebarcut
