#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "files/solution_writer.h"

namespace rebarcut {

/// A cell as a spreadsheet CSV holds it: in double quotes (doubled inside) when it holds a
/// separator, a quote or a line end.
std::string csv_cell(const std::string& cell);

/// The text of a table file: one line per row, cells joined by commas, CR LF; UTF-8 with a byte
/// order mark (so spreadsheets read the Chinese header) or Big5. Throws PlanError cannot_encode,
/// naming name and the first cell that Big5 cannot hold.
std::string csv_table_text(const std::vector<std::vector<std::string>>& rows, Encoding encoding,
                           const std::string& name);

/// Puts the table in place of the file at path, atomically (the old file stays until the new one
/// is complete). Throws PlanError.
void write_csv_table(const std::vector<std::vector<std::string>>& rows,
                     const std::filesystem::path& path, const std::string& name, Encoding encoding);

}  // namespace rebarcut
