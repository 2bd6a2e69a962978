/*
 * Decides which role each column of a CSV table plays, from the names in its first row or, when
 * that row is no header, from a fixed order. table_layout asks is_header_row first, then passes
 * each cell to column_named, which looks the name up in the list names_of keeps for the table's
 * kind. The same lists supply the name suggested when a required column is absent. Faults are
 * thrown as PlanError with one-based columns, while the indices of TableLayout start at zero.
 */
#include "order/table_columns.h"

#include <algorithm>
#include <cctype>

#include "order/spreadsheet_number.h"
#include "runtime/run_error.h"

namespace rebarcut {

namespace {

struct Names {
    TableColumn role;
    std::vector<std::string> names;  ///< lower case
};

// Names are compared with an already lowered cell, so an entry with a capital letter would never
// match. The first name of each role is the one table_layout suggests, so the order within a list
// matters.
const std::vector<Names>& names_of(TableKind kind) {
    static const std::vector<Names> order{
        {TableColumn::length, {"長度", "下料長度", "切斷長度", "length"}},
        {TableColumn::quantity, {"數量", "支數", "quantity", "qty"}},
        {TableColumn::mark, {"編號", "標號", "mark"}},
        {TableColumn::size, {"號數", "鋼筋號數", "size", "bar size", "diameter"}},
    };
    static const std::vector<Names> stock{
        {TableColumn::length, {"長度", "length"}},
        {TableColumn::available, {"可用支數", "數量", "available"}},
        {TableColumn::cost, {"單價", "cost"}},
        {TableColumn::size, {"號數", "size"}},
        {TableColumn::unit_mass, {"單位重", "每米重", "kg/m"}},
    };
    return kind == TableKind::order ? order : stock;
}

std::string lower_ascii(std::string_view text) {
    std::string out(text);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // the bytes of Chinese names can be where char is signed.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Takes a one-based column; 0 leaves the field empty instead of indexing before the first cell.
[[noreturn]] void header_fault(PlanErrorKind kind, const std::string& file, const CsvRow& row,
                               int column, TableColumn role, int other_column = 0) {
    PlanErrorInfo e;
    e.kind = kind;
    e.file = file;
    e.row = row.line;
    e.column = column;
    if (column > 0) e.field = printable_field(trimmed(row.cells[column - 1]));
    e.column_role = role;
    e.other_column = other_column;
    throw PlanError(e);
}

}  // namespace

int TableLayout::index_of(TableColumn role) const {
    const auto at = std::find(columns.begin(), columns.end(), role);
    return at == columns.end() ? -1 : static_cast<int>(at - columns.begin());
}

TableColumn column_named(std::string_view name, TableKind kind) {
    std::string key = lower_ascii(trimmed(name));
    // The first pass tries the name as written, the second without its bracketed unit: "Length
    // (mm)" is lowered to "length (mm)", is not found, is cut to "length" and then matches.
    for (int pass = 0; pass < 2; ++pass) {
        for (const Names& n : names_of(kind))
            if (std::find(n.names.begin(), n.names.end(), key) != n.names.end()) return n.role;
        // A unit after the name, as in 長度(mm) or 長度（公分）, names the same column.
        for (const auto& [open, close] :
             {std::pair<std::string_view, std::string_view>{"(", ")"}, {"\uFF08", "\uFF09"}}) {
            const std::size_t at = key.rfind(open);
            // The brackets must be a matching pair, and at > 0 keeps a cell that is only a bracket
            // from being cut to an empty name.
            if (at != std::string::npos && at > 0 && key.ends_with(close)) {
                key = std::string(trimmed(std::string_view(key).substr(0, at)));
                break;
            }
        }
    }
    return TableColumn::none;
}

const std::vector<std::string>& column_names(TableColumn role, TableKind kind) {
    static const std::vector<std::string> none;
    for (const Names& n : names_of(kind))
        if (n.role == role) return n.names;
    return none;
}

bool is_header_row(const CsvRow& row, TableKind kind) {
    bool number = false, length = false;
    int known = 0;
    for (const std::string& cell : row.cells) {
        number = number || reads_as_number(cell, row.separator);
        const TableColumn role = column_named(cell, kind);
        known += role != TableColumn::none;
        length = length || role == TableColumn::length;
    }
    // Without a number the row is a header even if no name is known. "長度, 數量, 2024" has a number
    // but also length and two known names, so it is one too; "3450, 24, A1" is data.
    return !number || (length && known >= 2);
}

TableLayout table_layout(const std::vector<CsvRow>& rows, TableKind kind, const std::string& file) {
    TableLayout layout;
    // An empty table also takes the fixed order, and has_header stays false so that rows[0] counts
    // as data.
    if (rows.empty() || !is_header_row(rows[0], kind)) {
        if (kind == TableKind::order)
            layout.columns = {TableColumn::length, TableColumn::quantity, TableColumn::mark};
        else
            layout.columns = {TableColumn::length, TableColumn::available, TableColumn::cost};
        return layout;
    }
    const CsvRow& header = rows[0];
    layout.has_header = true;
    for (std::size_t c = 0; c < header.cells.size(); ++c) {
        const TableColumn role = column_named(header.cells[c], kind);
        const int column = static_cast<int>(c) + 1;
        if (role != TableColumn::none) {
            // Looked up before this column is added, so a hit is an earlier one: "length, mark,
            // 長度" reports column 3 with other column 1. Unknown names may repeat.
            const int first = layout.index_of(role);
            if (first >= 0)
                header_fault(PlanErrorKind::repeated_column, file, header, column, role, first + 1);
        }
        // Unknown columns are added as none too, which keeps each index in columns equal to the
        // cell's index in a row.
        layout.columns.push_back(role);
    }
    const auto needs = [&](TableColumn role) {
        if (layout.index_of(role) >= 0) return;
        // A row with no known name at all may be a row of numbers badly written: say so.
        if (std::all_of(layout.columns.begin(), layout.columns.end(),
                        [](TableColumn c) { return c == TableColumn::none; })) {
            for (std::size_t c = 0; c < header.cells.size(); ++c) {
                const SpreadsheetNumber n =
                    read_spreadsheet_number(header.cells[c], header.separator);
                // The first cell with a hint is the one reported; if no cell has one, the missing
                // column is.
                if (n.hint == PlanHint::none) continue;
                PlanErrorInfo e;
                e.kind = PlanErrorKind::not_a_number;
                e.file = file;
                e.row = header.line;
                e.column = static_cast<int>(c) + 1;
                e.field = printable_field(trimmed(header.cells[c]));
                e.hint = n.hint;
                e.suggestion = n.suggestion;
                throw PlanError(e);
            }
        }
        PlanErrorInfo e;
        e.kind = PlanErrorKind::missing_column;
        e.file = file;
        e.row = header.line;
        e.column_role = role;
        // front() needs a non-empty list, which holds for the roles asked for below: length in
        // both kinds, quantity in an order.
        e.suggestion = column_names(role, kind).front();
        throw PlanError(e);
    };
    needs(TableColumn::length);
    if (kind == TableKind::order) needs(TableColumn::quantity);
    return layout;
}

}  // namespace rebarcut
