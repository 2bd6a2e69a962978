#include "order/csv_table.h"

#include <optional>

#include "files/input_file.h"
#include "order/plan_error.h"
#include "order/spreadsheet_number.h"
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

// Excel may write "sep=;" as the first line to name the separator; the line is no row.
std::optional<char> named_separator(std::string_view text) {
    if (!text.starts_with("sep=") || text.size() < 5) return std::nullopt;
    if (text.size() > 5 && text[5] != '\r' && text[5] != '\n') return std::nullopt;
    const char c = text[4];
    if (c != ',' && c != ';' && c != '\t') return std::nullopt;
    return c;
}

bool blank_row(const CsvRow& row) {
    for (const std::string& cell : row.cells)
        if (!trimmed(cell).empty()) return false;
    return true;
}

// Whether a line would read as a row of the table: two cells or more, one of them a number.
bool reads_as_row(std::string_view line, char separator) {
    if (line.find(separator) == std::string_view::npos) return false;
    while (true) {
        const std::size_t end = line.find(separator);
        std::string_view cell = line.substr(0, end);
        if (cell.starts_with('"')) cell.remove_prefix(1);
        if (cell.ends_with('"')) cell.remove_suffix(1);
        if (reads_as_number(cell, separator)) return true;
        if (end == std::string_view::npos) return false;
        line.remove_prefix(end + 1);
    }
}

// The first line after the first one of a quoted cell's text that would read as a row, counted
// from the cell's first line (1 for the next line), or 0 when there is none.
int row_inside(std::string_view text, char separator) {
    int line = 0;
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos) end = text.size();
        if (line > 0 && reads_as_row(text.substr(at, end - at), separator)) return line;
        if (end == text.size()) break;
        at = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
        ++line;
    }
    return 0;
}

[[noreturn]] void quote_left_open(const std::string& name, int line, int column,
                                  std::string_view text, int into) {
    PlanErrorInfo e;
    e.kind = PlanErrorKind::unclosed_quote;
    e.file = name;
    e.row = line;
    e.column = column;
    e.field = printable_field(trimmed(text.substr(0, text.find_first_of("\r\n"))));
    e.quote_end_row = into > 0 ? line + into : 0;
    throw PlanError(e);
}

}  // namespace

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

char table_separator(std::string_view text) {
    return named_separator(text).value_or(choose_separator(text));
}

std::vector<CsvRow> parse_csv_table(std::string_view text, const std::string& name,
                                    const std::atomic<bool>* stop) {
    const char separator = table_separator(text);
    int line = 1;
    if (named_separator(text)) {
        const std::size_t end = text.find_first_of("\r\n");
        text.remove_prefix(end == std::string_view::npos ? text.size() : end);
        if (text.starts_with("\r\n"))
            text.remove_prefix(2);
        else if (!text.empty())
            text.remove_prefix(1);
        line = 2;
    }
    std::vector<CsvRow> rows;
    CsvRow row;
    row.separator = separator;
    std::string cell;
    row.line = line;
    bool quoted = false;        // inside a quoted part of the cell
    bool cell_started = false;  // the record has begun (a cell or a separator was read)
    int quote_line = 0;         // where the quoted part opened (it opens an empty cell)
    auto end_cell = [&] {
        row.cells.push_back(std::move(cell));
        cell.clear();
    };
    auto end_row = [&] {
        if (cell_started || !cell.empty()) end_cell();
        if (!row.cells.empty() && !blank_row(row)) rows.push_back(std::move(row));
        // A 10^6-row order takes tenths of a second to split: a stop is answered within it.
        if (stop && rows.size() % 4096 == 0 && stop->load()) throw stopped_error();
        row = CsvRow{};
        row.separator = separator;
        cell_started = false;
    };
    auto close_quote = [&] {
        quoted = false;
        const std::string_view inside = std::string_view(cell);
        if (inside.find_first_of("\r\n") == std::string_view::npos) return;
        if (const int into = row_inside(inside, separator))
            quote_left_open(name, quote_line, static_cast<int>(row.cells.size()) + 1, inside, into);
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    cell += '"';
                    ++i;
                } else {
                    close_quote();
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
            quote_line = line;
        } else {
            cell += c;  // a quote inside an unquoted cell, or text after a closing quote, is kept
        }
    }
    if (quoted) {
        const std::string_view inside = std::string_view(cell);
        quote_left_open(name, quote_line, static_cast<int>(row.cells.size()) + 1, inside,
                        row_inside(inside, separator));
    }
    end_row();
    return rows;
}

TableFile read_table_file(const std::filesystem::path& path, const std::string& name,
                          std::optional<Encoding> forced, const std::atomic<bool>* stop) {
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
        throw PlanError(e);
    }
    if (stop && stop->load()) throw stopped_error();
    TableText text = decode_table_text(bytes, name, forced);
    std::string().swap(bytes);
    if (stop && stop->load()) throw stopped_error();
    TableFile table;
    table.rows = parse_csv_table(text.utf8, name, stop);
    table.encoding = text.encoding;
    table.detected = text.detected;
    table.ambiguous = text.ambiguous;
    table.separator = table_separator(text.utf8);
    return table;
}

}  // namespace rebarcut
