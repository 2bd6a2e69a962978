/*
 * Turns the rows of an order or stock table into a TableLayout: which row is the header, what role
 * each column has, and what unit or price basis its heading states. table_layout drives the work:
 * it finds the header with is_header_row, reads its cells with column_heading, and throws
 * PlanError where the header cannot be used. column_heading looks names up in fixed tables chosen
 * by TableKind and hands the unit text to read_unit. The row tests is_total_row and lone_text_cell
 * keep totals and section headings out of the check that a column holds sizes.
 */
#include "order/table_columns.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>

#include "order/bar_size.h"
#include "order/spreadsheet_number.h"
#include "runtime/run_error.h"

namespace rebarcut {

namespace {

// Lookup compares a lower-cased key with these spellings byte for byte, so an entry with a capital
// letter would never match.
struct Names {
    TableColumn role;
    std::vector<std::string> names;  ///< lower case; the first is the one the window writes
};

// The names shops write. 支數 and 數量 are the pieces wanted in an order and the bars the yard
// has in a stock; 尺寸 is the size only where its cells read as sizes.
const std::vector<std::string> size_names{"號數", "鋼筋號數", "規格", "鋼筋規格", "稱號",
                                          "size", "bar size", "bar", "dia", "diameter"};
const std::vector<std::string> row_group_names{"樓層", "層", "層別", "區", "施工區", "區域",
                                               "批次", "分批", "floor", "lot"};

// The same word can have a different role per kind: 數量 is quantity in an order and available in a
// stock. The tables are built on the first call by copying size_names and row_group_names, so that
// call must come after those globals are initialised.
const std::vector<Names>& names_of(TableKind kind) {
    static const std::vector<Names> order{
        {TableColumn::length, {"長度", "下料長度", "切斷長度", "裁切長度", "length"}},
        {TableColumn::quantity, {"數量", "支數", "根數", "quantity", "qty"}},
        {TableColumn::mark, {"編號", "標號", "鋼筋編號", "mark"}},
        {TableColumn::size, size_names},
        {TableColumn::row_group, row_group_names},
        {TableColumn::lap, {"搭接", "搭接長度", "續接長度", "lap", "lap length"}},
    };
    static const std::vector<Names> stock{
        {TableColumn::length, {"長度", "定尺", "定尺長度", "length"}},
        {TableColumn::available,
         {"可用支數", "數量", "支數", "庫存", "庫存支數", "現有支數", "可用數量", "available",
          "stock", "on hand"}},
        {TableColumn::cost, {"單價", "cost", "price"}},
        {TableColumn::size, size_names},
        {TableColumn::unit_mass, {"單位重", "每米重", "單位重量", "kg/m"}},
    };
    return kind == TableKind::order ? order : stock;
}

// Names that say their unit: a price per metre, kilogram or tonne.
struct PricedName {
    std::string_view name;
    CostBasis basis;
};
constexpr PricedName priced_names[] = {
    {"每米單價", CostBasis::metre},  {"米價", CostBasis::metre},   {"每公尺單價", CostBasis::metre},
    {"公斤價", CostBasis::kilogram}, {"每公斤單價", CostBasis::kilogram},
    {"噸價", CostBasis::tonne},      {"每噸單價", CostBasis::tonne},
};

// Matches the whole key exactly; the caller must have trimmed and lower-cased it. The result has
// no unit yet, but a priced name already fixes the basis, which read_unit later holds the unit to.
std::optional<ColumnHeading> known_name(const std::string& key, TableKind kind) {
    for (const Names& n : names_of(kind))
        if (std::find(n.names.begin(), n.names.end(), key) != n.names.end()) {
            ColumnHeading h;
            h.role = n.role;
            return h;
        }
    if (kind == TableKind::stock)
        for (const PricedName& p : priced_names)
            if (key == p.name) {
                ColumnHeading h;
                h.role = TableColumn::cost;
                h.basis = p.basis;
                return h;
            }
    // Kept out of the name tables so that it carries sizes_only: table_layout drops the role again
    // unless the cells below read as sizes.
    if (key == "尺寸") {
        ColumnHeading h;
        h.role = TableColumn::size;
        h.sizes_only = true;
        return h;
    }
    return std::nullopt;
}

std::string without_blanks(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\t') out += c;
    return out;
}

bool one_of(const std::string& unit, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), unit) != names.end();
}

// Reads a unit for a heading's role: false when the role does not take it.
bool read_unit(ColumnHeading& h) {
    std::string u = without_blanks(h.unit);
    for (char& c : u) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    switch (h.role) {
        case TableColumn::length:
            if (one_of(u, {"mm", "公釐", "毫米", "㎜"})) return true;
            // The comma expression stores the shift and then returns true. With a shift of 1, 345
            // cm stands for 3450 mm; with 3, 3.45 m does.
            if (one_of(u, {"cm", "公分", "釐米", "㎝"})) return h.length_shift = 1, true;
            if (one_of(u, {"m", "公尺", "米"})) return h.length_shift = 3, true;
            return false;
        case TableColumn::quantity:
        case TableColumn::available:
            return one_of(u, {"支", "根", "條", "枝", "pcs", "pc", "bars", "bar"});
        case TableColumn::unit_mass:
            return one_of(u, {"kg/m", "公斤/m", "公斤/米", "公斤/公尺", "kg/公尺", "kg/米"});
        case TableColumn::cost: {
            // A currency, then what the price is of: 元/m, NT$/t, /噸, 噸.
            for (std::string_view currency : {"新台幣", "新臺幣", "nt$", "ntd", "twd", "元", "$"})
                if (u.starts_with(currency)) {
                    u.erase(0, currency.size());
                    break;
                }
            if (u.starts_with("/")) u.erase(0, 1);
            if (u.starts_with("每")) u.erase(0, std::string_view("每").size());
            std::optional<CostBasis> basis;
            if (u.empty()) return true;  // the currency alone: the name says what of
            if (one_of(u, {"支", "根", "條", "bar", "pc", "pcs"})) basis = CostBasis::bar;
            if (one_of(u, {"m", "米", "公尺"})) basis = CostBasis::metre;
            if (one_of(u, {"kg", "公斤"})) basis = CostBasis::kilogram;
            if (one_of(u, {"t", "噸", "公噸", "ton", "tonne"})) basis = CostBasis::tonne;
            if (!basis) return false;
            // A name that says per metre cannot be priced per tonne by its unit.
            if (h.basis != CostBasis::bar && *basis != h.basis) return false;
            h.basis = *basis;
            return true;
        }
        default:
            // A note beside a text column (號數(CNS), 編號(圖號)) has no number to change.
            return true;
    }
}

// Works byte by byte. The cast to unsigned char is needed because std::tolower is undefined for
// negative values, which the bytes of Chinese text can be where char is signed.
std::string lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Columns count from 1 here, as in the error, hence the minus one to reach the cell. A column of 0
// leaves the field empty.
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

// A table without a header has columns but no headings, so the size check sends it to the default
// heading: lengths in millimetres, prices per bar.
ColumnHeading TableLayout::heading_of(TableColumn role) const {
    const int at = index_of(role);
    if (at >= 0 && static_cast<std::size_t>(at) < headings.size())
        return headings[static_cast<std::size_t>(at)];
    ColumnHeading h;
    h.role = role;
    return h;
}

ColumnHeading column_heading(std::string_view name, TableKind kind) {
    const std::string key = lower_ascii(trimmed(name));
    // The whole name is tried before any splitting because kg/m is itself a column name; cut at
    // its slash it would become the unknown name "kg".
    if (std::optional<ColumnHeading> h = known_name(key, kind)) return *h;
    // The name, then its unit in brackets or after a slash.
    std::string base, unit;
    // Brackets are tried before the slash, since a unit such as the one in 單價(元/m) has a slash of
    // its own. For 長度(mm) the bracket is at byte 6 of 10, so the base is the first 6 bytes and the
    // unit the 2 bytes from 7.
    for (const auto& [open, close] : {std::pair<std::string_view, std::string_view>{"(", ")"},
                                      {"\uFF08", "\uFF09"},
                                      {"[", "]"},
                                      {"\u3010", "\u3011"}}) {
        const std::size_t at = key.rfind(open);
        if (at != std::string::npos && at > 0 && key.ends_with(close)) {
            base = std::string(trimmed(std::string_view(key).substr(0, at)));
            unit = std::string(trimmed(std::string_view(key).substr(
                at + open.size(), key.size() - at - open.size() - close.size())));
            break;
        }
    }
    if (base.empty()) {
        // The first slash is the one that splits, so 單價/元/m gives the unit 元/m whole.
        const std::size_t slash = key.find('/');
        if (slash != std::string::npos && slash > 0) {
            base = std::string(trimmed(std::string_view(key).substr(0, slash)));
            unit = std::string(trimmed(std::string_view(key).substr(slash + 1)));
        }
    }
    std::optional<ColumnHeading> h = base.empty() ? std::nullopt : known_name(base, kind);
    if (!h) return {};
    h->unit = unit;
    // An empty unit, as in 長度(), is not read and leaves unit_known true. An unknown one is only
    // flagged here; table_layout is what throws, so column_named can be used on any cell.
    if (!unit.empty()) h->unit_known = read_unit(*h);
    return *h;
}

TableColumn column_named(std::string_view name, TableKind kind) {
    return column_heading(name, kind).role;
}

// These are a selection of the spellings read_unit accepts; a change to either must keep them in
// agreement, or an error would suggest a unit that is refused.
std::string units_known(TableColumn role) {
    switch (role) {
        case TableColumn::length:
            return "mm, cm, m";
        case TableColumn::quantity:
        case TableColumn::available:
            return "\u652F, \u6839, pcs";  // 支, 根
        case TableColumn::unit_mass:
            return "kg/m";
        case TableColumn::cost:
            return "\u5143/\u652F, \u5143/m, \u5143/kg, \u5143/\u5678, \u5143/t";
        default:
            return {};
    }
}

// Returns a reference into static tables, so it stays valid after the call; a role the kind does
// not have gets the empty list.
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
    // The length column itself counts in known, so one more known name is enough. 長度, 數量, 2024 has
    // a number but two known names and is a header; 3450, 24, A1 has none and is data.
    return !number || (length && known >= 2);
}

bool is_total_row(const CsvRow& row) {
    for (const std::string& cell : row.cells) {
        if (trimmed(cell).empty()) continue;
        const std::string key = lower_ascii(without_blanks(cell));
        for (std::string_view word : {"合計", "小計", "總計", "總合計", "total", "subtotal"})
            if (key.starts_with(word)) return true;
        // Only the first non-empty cell decides, so a total word further along the row does not
        // make it a total.
        return false;
    }
    return false;
}

int lone_text_cell(const CsvRow& row) {
    int found = -1;
    for (std::size_t c = 0; c < row.cells.size(); ++c) {
        if (trimmed(row.cells[c]).empty()) continue;
        if (found >= 0) return -1;
        found = static_cast<int>(c);
    }
    if (found < 0) return -1;
    const SpreadsheetNumber n =
        read_spreadsheet_number(row.cells[static_cast<std::size_t>(found)], row.separator);
    // A hint means the cell looks like a number badly written, so it is not passed off as a
    // section heading.
    return n.value || n.hint != PlanHint::none ? -1 : found;
}

TableLayout table_layout(const std::vector<CsvRow>& rows, TableKind kind, const std::string& file) {
    TableLayout layout;
    // Title lines: rows without a number above a header that names the length.
    for (std::size_t r = 0; r < rows.size() && r <= max_title_lines; ++r) {
        const CsvRow& row = rows[r];
        const bool names_length =
            std::any_of(row.cells.begin(), row.cells.end(), [&](const std::string& cell) {
                return column_named(cell, kind) == TableColumn::length;
            });
        // This test must come before the number test below, because a header may itself hold a
        // number, such as a column named 2024.
        if (names_length && is_header_row(row, kind)) {
            layout.header_row = r;
            break;
        }
        // The first row with a number that is not a header ends the search, so a length name
        // further down among the data is not taken for the header.
        if (std::any_of(row.cells.begin(), row.cells.end(), [&](const std::string& cell) {
                return reads_as_number(cell, row.separator);
            }))
            break;
    }
    for (std::size_t r = 0; r < layout.header_row; ++r) {
        std::string line;
        for (const std::string& cell : rows[r].cells)
            if (!trimmed(cell).empty()) line += (line.empty() ? "" : " ") + std::string(trimmed(cell));
        layout.title_lines.push_back(std::move(line));
    }
    // When the search found nothing, header_row is still 0 and the first row is judged by itself.
    // The empty check must stay first, as there would be no row to index.
    if (rows.empty() || !is_header_row(rows[layout.header_row], kind)) {
        if (kind == TableKind::order)
            layout.columns = {TableColumn::length, TableColumn::quantity, TableColumn::mark};
        else
            layout.columns = {TableColumn::length, TableColumn::available, TableColumn::cost};
        return layout;
    }
    const CsvRow& header = rows[layout.header_row];
    layout.has_header = true;
    // Whether every cell of a column below the header is a bar size (blank ones aside), and how
    // many sizes it holds.
    const auto sizes_in = [&](std::size_t c) {
        std::set<std::string> sizes;
        for (std::size_t r = layout.header_row + 1; r < rows.size(); ++r) {
            if (c >= rows[r].cells.size() || lone_text_cell(rows[r]) >= 0 ||
                is_total_row(rows[r]))
                continue;
            const std::string_view cell = trimmed(rows[r].cells[c]);
            if (cell.empty()) continue;
            if (!reads_as_bar_size(cell)) return std::size_t{0};
            sizes.insert(size_key(cell));
        }
        return sizes.size();
    };
    for (std::size_t c = 0; c < header.cells.size(); ++c) {
        ColumnHeading heading = column_heading(header.cells[c], kind);
        const int column = static_cast<int>(c) + 1;
        // With no data cells below it, the count is also 0 and the column becomes one the plan
        // does not read.
        if (heading.sizes_only && sizes_in(c) == 0) heading = ColumnHeading{};
        const TableColumn role = heading.role;
        if (!heading.unit_known) {
            PlanErrorInfo e;
            e.kind = PlanErrorKind::unknown_unit;
            e.file = file;
            e.row = header.line;
            e.column = column;
            e.field = printable_field(trimmed(header.cells[c]));
            e.column_role = role;
            e.suggestion = units_known(role);
            throw PlanError(e);
        }
        if (role != TableColumn::none) {
            // Looked up before this column is added, so a hit is an earlier column of the same
            // role; the plus one turns its index into a column number.
            const int first = layout.index_of(role);
            if (first >= 0)
                header_fault(PlanErrorKind::repeated_column, file, header, column, role, first + 1);
        }
        // Columns and headings grow together, one entry per header cell, which lets heading_of use
        // one index for both.
        layout.columns.push_back(role);
        layout.headings.push_back(std::move(heading));
    }
    // Sizes under a name the plan does not read would all be cut from one pile.
    if (layout.index_of(TableColumn::size) < 0)
        for (std::size_t c = 0; c < header.cells.size(); ++c)
            if (layout.columns[c] == TableColumn::none && sizes_in(c) >= 2)
                header_fault(PlanErrorKind::unnamed_size_column, file, header,
                             static_cast<int>(c) + 1, TableColumn::none);
    const auto needs = [&](TableColumn role) {
        if (layout.index_of(role) >= 0) return;
        // A row with no known name at all may be a row of numbers badly written: say so.
        if (std::all_of(layout.columns.begin(), layout.columns.end(),
                        [](TableColumn c) { return c == TableColumn::none; })) {
            for (std::size_t c = 0; c < header.cells.size(); ++c) {
                const SpreadsheetNumber n =
                    read_spreadsheet_number(header.cells[c], header.separator);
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
        // front() needs a non-empty list, so needs may only be called with a role that names_of
        // lists for this kind.
        e.suggestion = column_names(role, kind).front();
        throw PlanError(e);
    };
    needs(TableColumn::length);
    // A stock may leave out its available column, and cost too; only the length is required of it.
    if (kind == TableKind::order) needs(TableColumn::quantity);
    return layout;
}

}  // namespace rebarcut
