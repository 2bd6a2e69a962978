/*
 * Backs a table's undo history with whole before and after states. Equal rows reuse one copy of
 * their text, and undo or redo hands the matching state and cell to the table.
 */
#include "window/table_change.h"

#include "window/plan_table.h"

namespace rebarcut {

void share_rows(const TableState& before, TableState& after) {
    const qsizetype shift = after.rows.size() - before.rows.size();
    for (qsizetype r = 0; r < after.rows.size(); ++r) {
        // With one row inserted at 1, shift is 1: row 0 matches at r, and old row 1, now row 2,
        // matches at r - shift.
        for (const qsizetype from : {r, r - shift}) {
            if (from >= 0 && from < before.rows.size() && before.rows[from] == after.rows[r]) {
                after.rows[r] = before.rows[from];
                break;
            }
        }
    }
    if (after.titles == before.titles) after.titles = before.titles;
}

TableChange::TableChange(PlanTable* table, TableState before, TableState after, Cell before_cell,
                         Cell after_cell, const QString& text)
    : QUndoCommand(text),
      table_(table),
      before_(std::move(before)),
      after_(std::move(after)),
      before_cell_(before_cell),
      after_cell_(after_cell) {}

void TableChange::undo() {
    table_->restore_state(before_, before_cell_.row, before_cell_.column);
    done_ = false;
}

void TableChange::redo() {
    // Only undo() clears done_, so after_ is restored only following an undo.
    if (done_) return;
    table_->restore_state(after_, after_cell_.row, after_cell_.column);
    done_ = true;
}

}  // namespace rebarcut
