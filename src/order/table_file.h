#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/encoding.h"

namespace rebarcut {

/// A cell as a spreadsheet CSV holds it: in double quotes (doubled inside) when it holds a
/// separator, a quote or a line end.
std::string csv_cell(const std::string& cell);

/// The text of a table file: one line per row, cells joined by the separator (a comma, or the
/// semicolon or tab the file was read with), CR LF; UTF-8 with a byte order mark (so spreadsheets
/// read the Chinese header) or Big5. Throws PlanError cannot_encode, naming name and the first
/// cell that Big5 cannot hold.
std::string csv_table_text(const std::vector<std::vector<std::string>>& rows, Encoding encoding,
                           const std::string& name, char separator = ',');

/// Puts the table in place of the file at path, atomically (the old file stays until the new one
/// is complete). Throws PlanError.
void write_csv_table(const std::vector<std::vector<std::string>>& rows,
                     const std::filesystem::path& path, const std::string& name, Encoding encoding,
                     char separator = ',');

}  // namespace rebarcut
