#include "order/csv_table.h"

#include "files/input_file.h"
#include "order/plan_error.h"
#include "order/text_encoding.h"
#include "runtime/run_error.h"

namespace rebarcut {

namespace {

char choose_separator(std::string_view text) {
    std::size_t at = 0;
    // The first line with anything but blanks on it.
    while (at < text.size()) {
        std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos) end = text.size();
        if (!trimmed(text.substr(at, end - at)).empty()) break;
        at = end + 1;
    }
    std::size_t comma = 0, semicolon = 0, tab = 0;
    bool quoted = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == '\n' || c == '\r') break;
        comma += c == ',';
        semicolon += c == ';';
        tab += c == '\t';
    }
    if (semicolon > comma && semicolon >= tab) return ';';
    if (tab > comma && tab > semicolon) return '\t';
    return ',';
}

bool blank_row(const CsvRow& row) {
    for (const std::string& cell : row.cells)
        if (!trimmed(cell).empty()) return false;
    return true;
}

}  // namespace

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

std::vector<CsvRow> parse_csv_table(std::string_view text, const std::string& /*name*/) {
    const char separator = choose_separator(text);
    std::vector<CsvRow> rows;
    CsvRow row;
    std::string cell;
    int line = 1;
    row.line = 1;
    bool quoted = false;        // inside a quoted part of the cell
    bool cell_started = false;  // the record has begun (a cell or a separator was read)
    auto end_cell = [&] {
        row.cells.push_back(std::move(cell));
        cell.clear();
    };
    auto end_row = [&] {
        if (cell_started || !cell.empty()) end_cell();
        if (!row.cells.empty() && !blank_row(row)) rows.push_back(std::move(row));
        row = CsvRow{};
        cell_started = false;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    cell += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                if (c == '\n' || (c == '\r' && !(i + 1 < text.size() && text[i + 1] == '\n')))
                    ++line;
                cell += c;
            }
            continue;
        }
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            end_row();
            ++line;
            row.line = line;
            continue;
        }
        if (!cell_started) {
            cell_started = true;
            row.line = line;
        }
        if (c == separator) {
            end_cell();
        } else if (c == '"' && trimmed(cell).empty()) {
            // A quote that opens the cell (blanks before it are dropped, as spreadsheets do).
            cell.clear();
            quoted = true;
        } else {
            cell += c;  // a quote inside an unquoted cell, or text after a closing quote, is kept
        }
    }
    end_row();
    return rows;
}

std::vector<CsvRow> read_csv_table(const std::filesystem::path& path, const std::string& name,
                                   Encoding encoding, const std::atomic<bool>* stop) {
    std::string bytes;
    try {
        bytes = read_whole_file(path, name, max_table_bytes, stop);
    } catch (const RunError& error) {
        throw file_error(error, name);
    }
    if (bytes.size() > max_table_bytes) {
        PlanErrorInfo e;
        e.kind = PlanErrorKind::file_too_large;
        e.file = name;
        e.detail = "more than " + std::to_string(max_table_bytes >> 20) + " MB";
        throw PlanError(e);
    }
    return parse_csv_table(decode_table_text(bytes, name, encoding), name);
}

}  // namespace rebarcut
