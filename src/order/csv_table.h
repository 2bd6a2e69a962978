#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/encoding.h"

namespace rebarcut {

/// One record of a spreadsheet table: its cells, unquoted, as UTF-8.
struct CsvRow {
    int line = 0;  ///< 1-based line where the record starts
    std::vector<std::string> cells;
    char separator = ',';  ///< of its table: a semicolon table writes decimals with a comma
};

/// Largest table file read, so that a device or a wrong file name cannot fill the memory.
inline constexpr std::uintmax_t max_table_bytes = 256u << 20;

/// The separator of a table's text: the one a first line "sep=;" names (as Excel writes it), else
/// the one of comma, semicolon and tab that the first non-empty line holds most of outside quotes
/// (comma when it holds none).
char table_separator(std::string_view text);

/// Splits UTF-8 text into records (RFC 4180 quoting) at table_separator(text); a "sep=" line is
/// no record. Rows whose cells are all blank are dropped. A quoted cell may hold line ends,
/// but one that runs on into lines that read as rows of numbers, or to the end of the text, is
/// taken for a quote left open: PlanError unclosed_quote naming where it opened. name is how
/// errors refer to the text. stop (may be null) is looked at every 4096 rows: PlanError stopped.
std::vector<CsvRow> parse_csv_table(std::string_view text, const std::string& name,
                                    const std::atomic<bool>* stop = nullptr);

/// A table file as read.
struct TableFile {
    std::vector<CsvRow> rows;
    Encoding encoding = Encoding::utf8;  ///< what it was read as, and is to be saved as
    bool detected = false;   ///< read as Big5 because it is not UTF-8, without being told to
    bool ambiguous = false;  ///< read as UTF-8, though it reads whole as Big5 too
    char separator = ',';
};

/// Reads a table file: UTF-8 with or without a byte order mark, or Big5 (forced, or found by
/// decode_table_text). stop (may be null) ends a wait for a pipe or a terminal. Throws
/// PlanError (stopped on a stop).
TableFile read_table_file(const std::filesystem::path& path, const std::string& name,
                          std::optional<Encoding> forced, const std::atomic<bool>* stop = nullptr);

/// Text with blanks (space, tab) cut from both ends.
std::string_view trimmed(std::string_view text);

}  // namespace rebarcut
