#pragma once

#include <stdexcept>
#include <string>

namespace rebarcut {

/// What went wrong in a search run; the front ends word their messages from it.
enum class ErrorKind {
    cannot_open,          ///< a file or folder is missing or unopenable; see the cause fields
    cannot_read,          ///< a file that opened could not be read; error_number says why
    not_a_number,         ///< a field is not a finite decimal number
    number_out_of_range,  ///< a field's number is beyond the range of a double
    field_too_long,       ///< a field is too long to be a number
    ends_early,           ///< the bar list ends before the last field needed
    too_many_stocks,      ///< more than max_stocks stock lengths
    too_many_pieces,      ///< more than max_pieces piece lengths
    zero_piece,           ///< a piece length of 0 while there are stock lengths
    quotient_not_finite,  ///< stock length / piece length is not finite
    limit_too_large,      ///< a piece limit too large to count one by one exactly
    total_not_finite,     ///< the combination total is not finite
    used_not_finite,      ///< the used length of some pattern is not finite
    cannot_write,    ///< the solution file (or standard output) cannot be written; see the cause
    stopped,         ///< the run was stopped before it completed
    out_of_memory,   ///< memory ran out
    cannot_start,    ///< the search's thread could not be created; error_number says why
    disk_too_small,  ///< the forecast of the solution file exceeds the free space of its disk
    old_copy_left,   ///< the new files are in place, but field, a copy of an old one, stayed
};

/// A cause of our own, for what no errno describes.
enum class FileProblem {
    none,       ///< the errno in error_number is the cause
    is_folder,  ///< the path names a folder where a file is needed
    held_open,  ///< another program holds the file open and lets nobody else at it (EBUSY)
};

/// The two lists of a bar list.
enum class BarListPart { stock_list, piece_list };

/// A failure of a search run, with where it happened. Fields that do not apply are 0 or empty.
/// The cause of a file failure is typed (an errno or our own problem), never text, so that each
/// front end words all of it in its own language.
struct ErrorInfo {
    ErrorKind kind = ErrorKind::cannot_open;
    std::string file;              ///< the file involved, as the user named it
    int line = 0;                  ///< 1-based line of the field, 0 when no field is involved
    int column = 0;                ///< 1-based column (in characters) of the field
    std::string field;             ///< the field as written, made printable
    int stock_position = 0;        ///< 1-based stock list position, 0 when none
    int piece_position = 0;        ///< 1-based piece list position, 0 when none
    long long fields_read = 0;     ///< for ends_early: how many fields the file held
    long long fields_missing = 0;  ///< for ends_early: how many more the list needs
    BarListPart list = BarListPart::stock_list;  ///< for ends_early: the list that ends early
    int error_number = 0;                     ///< the errno of the failed system call, 0 when none
    FileProblem problem = FileProblem::none;  ///< our own cause, when error_number is 0
    std::string folder;           ///< the folder that failed, when it is not the one the name shows
    double bytes = 0.0;           ///< for disk_too_small: the bytes the run would write
    double patterns = 0.0;        ///< for disk_too_small: the valid patterns it would write
    bool estimated = false;       ///< for disk_too_small: bytes and patterns are estimates
    double bytes_at_least = 0.0;  ///< for disk_too_small: the bytes the run writes for certain
    double free_bytes = 0.0;      ///< for disk_too_small: the free space of the disk
};

/// A count for a message: plain digits below a million, else "3.4 × 10^54".
std::string count_words(double n);
/// A size in bytes for a message: "182 GB", "3.5 MB", "900 bytes".
std::string size_words(double bytes);
/// A number of bytes as digits: whole below a million, else "6.4E+56".
std::string byte_digits(double bytes);

/// The exception a search run throws; what() is the English message.
class RunError : public std::runtime_error {
public:
    explicit RunError(ErrorInfo info);
    const ErrorInfo& info() const { return info_; }

private:
    ErrorInfo info_;
};

/// Throws the RunError of a file that could not be opened or read (kind), with its errno or our
/// own problem.
[[noreturn]] void throw_file_error(ErrorKind kind, const std::string& name, int error_number,
                                   FileProblem problem = FileProblem::none);

/// The English message of an error: file:line:column: what.
std::string english_message(const ErrorInfo& info);

/// The English words for the cause of a file failure (its errno or our own problem).
std::string english_cause(const ErrorInfo& info);

/// A field made safe to show: control bytes escaped, cut after a few dozen characters.
std::string printable_field(std::string_view text);

}  // namespace rebarcut
