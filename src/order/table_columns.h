#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "order/csv_table.h"
#include "order/plan_error.h"

namespace rebarcut {

/// Which of the plan's tables a table is.
enum class TableKind { order, stock };

/// What a price in the stock's cost column is the price of.
enum class CostBasis { bar, metre, kilogram, tonne };

/// What a header cell says of its column: its role and the unit it writes.
struct ColumnHeading {
    TableColumn role = TableColumn::none;
    std::string unit;  ///< the unit as written (in brackets or after a slash), empty when none
    bool unit_known = true;  ///< false: the unit is not one the role takes (unknown_unit)
    /// Only when every value reads as a bar size (尺寸 may as well be a length).
    bool sizes_only = false;
    int length_shift = 0;  ///< for a length: the power of ten to millimetres (cm 1, m 3)
    CostBasis basis = CostBasis::bar;  ///< for a cost: per bar unless the unit or name says
};

/// What each cell of a table's rows holds.
struct TableLayout {
    bool has_header = false;  ///< rows[header_row] names the columns
    /// The header's row: 0, or after the title lines above it.
    std::size_t header_row = 0;
    /// The lines above the header (a project's title, its date, a drawing number), their cells
    /// joined by a blank.
    std::vector<std::string> title_lines;
    /// The first row of data.
    std::size_t first_data() const { return has_header ? header_row + 1 : 0; }
    /// One role per column: TableColumn::none for a column the plan does not read. Without a
    /// header: length, quantity, mark (order) or length, available, cost (stock).
    std::vector<TableColumn> columns;
    /// One heading per column (with a header), its units read.
    std::vector<ColumnHeading> headings;
    /// The index of the column of each role, or -1.
    int index_of(TableColumn role) const;
    /// The heading of the column of a role (a default one when there is none).
    ColumnHeading heading_of(TableColumn role) const;
};

/// What a header cell names (matched trimmed and case-insensitively), with its unit: in brackets
/// or after a slash (長度(mm), 單價(元/m), 單價/噸, length [mm]) or given by the name itself
/// (每米單價, 噸價). Role none for a name the plan does not know.
ColumnHeading column_heading(std::string_view name, TableKind kind);

/// The role a header cell's name gives its column (column_heading's), or none.
TableColumn column_named(std::string_view name, TableKind kind);

/// The units a role's column takes, as an error lists them ("mm, cm, m").
std::string units_known(TableColumn role);

/// The names a header may give the column, the first the one the window writes.
const std::vector<std::string>& column_names(TableColumn role, TableKind kind);

/// The header rule: the first row is a header when none of its cells reads as a number, or
/// when it names the length column and another known column (so a name like 2024 among known
/// names stays a header).
bool is_header_row(const CsvRow& row, TableKind kind);

/// Whether a row is a total a spreadsheet adds: its first non-empty cell starts with 合計, 小計,
/// 總計, 總合計, total or subtotal (blanks and case aside).
bool is_total_row(const CsvRow& row);

/// The column of a row's only non-empty cell when that cell is text (no number, nor one badly
/// written such as 12OO); -1 otherwise. A section heading (一樓, 基礎) is such a row.
int lone_text_cell(const CsvRow& row);

/// Most title lines above a header.
inline constexpr std::size_t max_title_lines = 10;

/// The layout of a table's rows (rows as read, blank rows dropped). Up to max_title_lines rows
/// that hold no number before a header row that names the length column are title lines. Throws
/// PlanError for a
/// header that names no length (or, in an order, no quantity) column, or one column twice, a
/// unit its column does not take (unknown_unit), a column of an unknown name whose cells are all
/// bar sizes of two sizes or more while no column is the size (unnamed_size_column); a
/// first row that holds no number but looks like numbers badly written (3450mm, 24支) is that
/// cell's not_a_number error, not a header.
TableLayout table_layout(const std::vector<CsvRow>& rows, TableKind kind, const std::string& file);

}  // namespace rebarcut
