#pragma once

#include <QList>
#include <QStringList>
#include <QUndoCommand>

namespace rebarcut {

class PlanTable;

/// A table's text as it stands: its column titles and every row's cells, blank rows included.
/// Rows are shared between the states of steps that did not change them, so that a long undo
/// history of a long order holds each row's text about once.
struct TableState {
    QStringList titles;
    QList<QStringList> rows;
    friend bool operator==(const TableState&, const TableState&) = default;
};

/// Makes after share the rows that are equal in before (at the same row, or at the row shifted
/// by the rows added or removed), so that a step holds only what it changed.
void share_rows(const TableState& before, TableState& after);

/// One step of the undo history: a table from one state to another (typing, a paste, rows added
/// or removed, a column renamed, a fill, a replace, a sort). The step is made before it is
/// pushed, so its first redo does nothing; undo and redo then restore the states, and put the
/// current cell where the step was.
class TableChange : public QUndoCommand {
public:
    struct Cell {
        int row = -1, column = -1;
    };
    TableChange(PlanTable* table, TableState before, TableState after, Cell before_cell,
                Cell after_cell, const QString& text);

    void undo() override;
    void redo() override;

private:
    PlanTable* table_;
    TableState before_, after_;
    Cell before_cell_, after_cell_;
    bool done_ = true;  ///< made already when pushed
};

}  // namespace rebarcut
