#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "order/csv_table.h"
#include "order/plan_error.h"

namespace rebarcut {

/// Which of the plan's tables a table is.
enum class TableKind { order, stock };

/// What each cell of a table's rows holds.
struct TableLayout {
    bool has_header = false;  ///< rows[0] names the columns
    /// One role per column: TableColumn::none for a column the plan does not read. Without a
    /// header: length, quantity, mark (order) or length, available, cost (stock).
    std::vector<TableColumn> columns;
    /// The index of the column of each role, or -1.
    int index_of(TableColumn role) const;
};

/// The role a header cell's name gives its column (matched trimmed and case-insensitively, a unit
/// in brackets after it allowed: 長度(mm)), or none for a name the plan does not know.
TableColumn column_named(std::string_view name, TableKind kind);

/// The names a header may give the column, the first the one the window writes.
const std::vector<std::string>& column_names(TableColumn role, TableKind kind);

/// The header rule: the first row is a header when none of its cells reads as a number, or
/// when it names the length column and another known column (so a name like 2024 among known
/// names stays a header).
bool is_header_row(const CsvRow& row, TableKind kind);

/// The layout of a table's rows (rows as read, blank rows dropped). Throws PlanError for a
/// header that names no length (or, in an order, no quantity) column, or one column twice; a
/// first row that holds no number but looks like numbers badly written (3450mm, 24支) is that
/// cell's not_a_number error, not a header.
TableLayout table_layout(const std::vector<CsvRow>& rows, TableKind kind, const std::string& file);

}  // namespace rebarcut
