/*
 * Turns the typed description of a failed run into one English line and carries both in an
 * exception. The message is a position prefix from where, then the wording that what_went_wrong
 * picks by kind, with cause for file failures and the number helpers for sizes and counts.
 * RunError builds the text once, on construction, so the fields its kind uses must be filled in
 * before that.
 */
#include "runtime/run_error.h"

#include <cmath>
#include <cstdio>
#include <system_error>

#include "runtime/bar_list_limits.h"

namespace rebarcut {

namespace {

std::string where(const ErrorInfo& e) {
    // With a line the prefix reads like "bars.txt:3:7: ", without one "bars.txt: "; with neither
    // file nor line it is empty and the message starts with what went wrong.
    std::string s = e.file;
    if (e.line > 0) {
        s += ':' + std::to_string(e.line) + ':' + std::to_string(e.column);
    }
    return s.empty() ? s : s + ": ";
}

std::string stock_and_piece(const ErrorInfo& e) {
    // Positions count from 1, so a 0 leaves its half out: 2 and 5 give "stock length 2, piece
    // length 5", 0 and 5 only "piece length 5".
    std::string s;
    if (e.stock_position > 0) s += "stock length " + std::to_string(e.stock_position);
    if (e.piece_position > 0) {
        if (!s.empty()) s += ", ";
        s += "piece length " + std::to_string(e.piece_position);
    }
    return s;
}

std::string list_name(BarListPart list) {
    return list == BarListPart::stock_list ? "stock list" : "piece list";
}

std::string cause(const ErrorInfo& e) {
    // An errno wins over problem, which is looked at only when error_number is 0.
    if (e.error_number != 0) return std::generic_category().message(e.error_number);
    switch (e.problem) {
        case FileProblem::is_folder:
            return "it is a folder, not a file";
        case FileProblem::held_open:
            return "another program has the file open; close it there and try again";
        case FileProblem::none:
            break;
    }
    return "unknown reason";
}

std::string what_went_wrong(const ErrorInfo& e) {
    const std::string quoted = '"' + e.field + '"';
    // There is no default case: a kind without a case of its own would fall out of the switch to
    // "unknown error".
    switch (e.kind) {
        case ErrorKind::cannot_open:
            return "cannot open: " + cause(e);
        case ErrorKind::cannot_read:
            return "cannot read: " + cause(e);
        case ErrorKind::not_a_number:
            return quoted + " is not a number";
        case ErrorKind::number_out_of_range:
            return quoted + " is beyond the range of numbers";
        case ErrorKind::field_too_long:
            return quoted + " is too long to be a number";
        case ErrorKind::ends_early:
            // Nothing missing means here that the size field itself was not there. With 3 fields
            // read and 2 missing from the stock list, the second wording says "ends after 3
            // fields; the stock list needs 2 more".
            if (e.fields_missing == 0) {
                return "the bar list ends after " + std::to_string(e.fields_read) + " field" +
                       (e.fields_read == 1 ? "" : "s") + "; the " + list_name(e.list) +
                       " size is missing";
            }
            return "the bar list ends after " + std::to_string(e.fields_read) + " field" +
                   (e.fields_read == 1 ? "" : "s") + "; the " + list_name(e.list) + " needs " +
                   std::to_string(e.fields_missing) + " more";
        case ErrorKind::too_many_stocks:
            return "the stock list has more than " + std::to_string(max_stocks) + " lengths";
        case ErrorKind::too_many_pieces:
            return "the piece list has more than " + std::to_string(max_pieces) + " lengths";
        case ErrorKind::zero_piece:
            return "piece length " + std::to_string(e.piece_position) +
                   " is 0; no stock length can be divided by it";
        case ErrorKind::quotient_not_finite:
            return stock_and_piece(e) +
                   ": the stock length divided by the piece length is too large";
        case ErrorKind::limit_too_large:
            return stock_and_piece(e) +
                   ": the stock length holds too many pieces of this length to count";
        case ErrorKind::total_not_finite:
            return "the combination total is too large (beyond the range of numbers)";
        case ErrorKind::used_not_finite:
            return stock_and_piece(e) +
                   ": the used length of a pattern is beyond the range of numbers";
        case ErrorKind::cannot_write:
            if (!e.folder.empty()) return "cannot write in folder " + e.folder + ": " + cause(e);
            return "cannot write: " + cause(e);
        case ErrorKind::stopped:
            return "the run was stopped; the solution file was left as it was";
        case ErrorKind::disk_too_small:
            // An estimate is worded with "about" and backed by bytes_at_least; exact figures need
            // neither.
            if (e.estimated) {
                return "this run would write about " + byte_digits(e.bytes) + " bytes (about " +
                       count_words(e.patterns) + " patterns), at least " +
                       byte_digits(e.bytes_at_least) + "; the disk has " +
                       size_words(e.free_bytes) + " free";
            }
            return "this run would write " + byte_digits(e.bytes) + " bytes (" +
                   count_words(e.patterns) + " patterns); the disk has " +
                   size_words(e.free_bytes) + " free";
        case ErrorKind::old_copy_left:
            return "the new file is in place, but the old one stays beside it as \"" + e.field +
                   "\", which could not be removed: " + cause(e);
        case ErrorKind::out_of_memory:
            return "there is not enough memory for the run";
        case ErrorKind::cannot_start:
            return "cannot start the search: " + cause(e);
    }
    return "unknown error";
}

}  // namespace

// The base class is initialised before info_, so the message is made from info before it is moved
// from.
RunError::RunError(ErrorInfo info)
    : std::runtime_error(english_message(info)), info_(std::move(info)) {}

std::string count_words(double n) {
    char buf[48];
    if (n < 1e6) {
        std::snprintf(buf, sizeof buf, "%.0f", n);
        return buf;
    }
    // 1234567 has a log10 of about 6.09, so the exponent is 6 and the mantissa 1.234567, shown as
    // "1.2 × 10^6".
    const int exponent = static_cast<int>(std::floor(std::log10(n)));
    double mantissa = n / std::pow(10.0, exponent);
    std::snprintf(buf, sizeof buf, "%.1f", mantissa);
    // Rounding can lift the mantissa to 10: 9999999 gives 9.999999, which prints as "10.0" and so
    // becomes "1.0 × 10^7".
    if (std::string(buf) == "10.0") return "1.0 \u00D7 10^" + std::to_string(exponent + 1);
    return std::string(buf) + " \u00D7 10^" + std::to_string(exponent);
}

std::string byte_digits(double bytes) {
    char digits[32];
    // From a million on, two significant digits are kept: 1234567 becomes "1.2E+06".
    std::snprintf(digits, sizeof digits, bytes < 1e6 ? "%.0f" : "%.2G", bytes);
    return digits;
}

std::string size_words(double bytes) {
    char buf[48];
    const char* unit = "bytes";
    double shown = bytes;
    if (bytes >= 1e15) {
        std::snprintf(buf, sizeof buf, "%.2G bytes", bytes);
        return buf;
    }
    if (bytes >= 1e12) {
        shown = bytes / 1e12;
        unit = "TB";
    } else if (bytes >= 1e9) {
        shown = bytes / 1e9;
        unit = "GB";
    } else if (bytes >= 1e6) {
        shown = bytes / 1e6;
        unit = "MB";
    }
    // One decimal is shown only below 10 of a larger unit: 3500000 gives "3.5 MB", 182e9 gives
    // "182 GB". Plain bytes, told by the unit's first letter, stay whole, so 5 is "5 bytes".
    std::snprintf(buf, sizeof buf, shown < 10 && unit[0] != 'b' ? "%.1f %s" : "%.0f %s", shown,
                  unit);
    return buf;
}
std::string english_cause(const ErrorInfo& info) { return cause(info); }

void throw_file_error(ErrorKind kind, const std::string& name, int error_number,
                      FileProblem problem) {
    // The line stays 0, so only the name stands before the message, as in "bars.txt: cannot open:
    // it is a folder, not a file".
    ErrorInfo e;
    e.kind = kind;
    e.file = name;
    e.error_number = error_number;
    e.problem = problem;
    throw RunError(e);
}

std::string english_message(const ErrorInfo& info) { return where(info) + what_went_wrong(info); }

std::string printable_field(std::string_view text) {
    // The limit counts bytes, not characters. Of 14 three-byte characters (42 bytes), byte 40 lies
    // inside the one that starts at 39, so the cut moves back to 39 and 13 whole characters are
    // shown.
    std::size_t shown = 40;
    // Cut where a character starts, so that a long Chinese cell is not shown with half of one.
    if (text.size() > shown)
        while (shown > 0 && (static_cast<unsigned char>(text[shown]) & 0xC0) == 0x80) --shown;
    std::string out;
    for (std::size_t i = 0; i < text.size() && i < shown; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Quotes and backslashes are escaped too, as messages put the field between quotes; a line
        // feed becomes \x0a, which keeps the message on one line. Bytes from 0x80 up pass
        // unchanged.
        if (c < 0x20 || c == 0x7f || c == '"' || c == '\\') {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    if (text.size() > shown) out += "...";
    return out;
}

}  // namespace rebarcut
