/*
 * Turns rows of cells into CSV text, encodes it and writes it to a file. The whole text is built
 * and encoded before the file is opened, so a cell that Big5 cannot hold throws before any writing
 * starts.
 */
#include "order/table_file.h"

#include "files/replacing_file.h"
#include "order/plan_error.h"
#include "runtime/run_error.h"
#include "runtime/text_conversion.h"

namespace rebarcut {

std::string csv_cell(const std::string& cell) {
    // Every separator is checked because the one in use is not passed in. A cell a"b becomes
    // "a""b".
    if (cell.find_first_of(",;\t\"\r\n") == std::string::npos) return cell;
    std::string out = "\"";
    for (char c : cell) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}

std::string csv_table_text(const std::vector<std::vector<std::string>>& rows, Encoding encoding,
                           const std::string& name, char separator) {
    std::string text;
    for (const auto& row : rows) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c > 0) text += separator;
            text += csv_cell(row[c]);
        }
        text += "\r\n";
    }
    if (encoding == Encoding::utf8) return "\xEF\xBB\xBF" + text;
    if (std::optional<std::string> big5 = encode_text(text, Encoding::big5)) return *big5;
    PlanErrorInfo e;
    e.kind = PlanErrorKind::cannot_encode;
    e.file = name;
    e.encoding = Encoding::big5;
    // Encoding the whole text does not tell which cell failed, so the cells are tried one by one.
    // The break leaves only the inner loop; e.row, no longer 0, ends the outer one.
    for (std::size_t r = 0; r < rows.size() && e.row == 0; ++r) {
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            if (!encode_text(rows[r][c], Encoding::big5)) {
                e.row = static_cast<int>(r) + 1;
                e.column = static_cast<int>(c) + 1;
                e.field = printable_field(rows[r][c]);
                break;
            }
        }
    }
    throw PlanError(e);
}

void write_csv_table(const std::vector<std::vector<std::string>>& rows,
                     const std::filesystem::path& path, const std::string& name, Encoding encoding,
                     char separator) {
    const std::string text = csv_table_text(rows, encoding, name, separator);
    try {
        ReplacingFile file(path, name);
        file.write(text.data(), text.size());
        // Commit comes last, so a write that throws never reaches it.
        file.commit();
    } catch (const RunError& error) {
        throw file_error(error, name);
    }
}

}  // namespace rebarcut
