#pragma once

#include <atomic>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "files/solution_writer.h"

namespace rebarcut {

/// One record of a spreadsheet table: its cells, unquoted, as UTF-8.
struct CsvRow {
    int line = 0;  ///< 1-based line where the record starts
    std::vector<std::string> cells;
};

/// Largest table file read, so that a device or a wrong file name cannot fill the memory.
inline constexpr std::uintmax_t max_table_bytes = 256u << 20;

/// Splits UTF-8 text into records (RFC 4180 quoting). The separator is the one of comma,
/// semicolon and tab that the first non-empty line holds most of outside quotes (comma when it
/// holds none). Rows whose cells are all blank are dropped. name is how errors refer to the text.
std::vector<CsvRow> parse_csv_table(std::string_view text, const std::string& name);

/// Reads a table file: UTF-8 with or without a byte order mark, or Big5. stop (may be null)
/// ends a wait for a pipe or a terminal. Throws PlanError (stopped on a stop).
std::vector<CsvRow> read_csv_table(const std::filesystem::path& path, const std::string& name,
                                   Encoding encoding, const std::atomic<bool>* stop = nullptr);

/// Text with blanks (space, tab) cut from both ends.
std::string_view trimmed(std::string_view text);

}  // namespace rebarcut
