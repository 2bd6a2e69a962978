#pragma once

#include <QStringList>
#include <QTableWidget>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "window/table_change.h"

class QTimer;
class QUndoStack;

namespace rebarcut {

/// An editable table of text cells under titled columns, that behaves as a spreadsheet: typing,
/// pasting (tab-separated text from a spreadsheet), clearing, adding and removing rows, renaming
/// a column, filling down, replacing and sorting are each one step of the undo history, when it
/// has one. Cells beyond the titled columns get columns without a title, so nothing typed is
/// dropped.
class PlanTable : public QTableWidget {
    Q_OBJECT

public:
    PlanTable(const QStringList& headers, QWidget* parent = nullptr);

    /// Every step of the user's is pushed onto undo (which outlives the table, or is null).
    void set_undo_stack(QUndoStack* undo) { undo_ = undo; }

    /// Every row's cells as typed, UTF-8, blank rows included.
    std::vector<std::vector<std::string>> cells() const;
    /// Replaces the rows; missing cells are empty, and a row wider than the columns adds columns.
    /// Not a step of the history: the table as loaded.
    void set_cells(const std::vector<std::vector<std::string>>& rows);
    /// Replaces the column titles (the cells stay; columns beyond the titles get none).
    void set_titles(const QStringList& titles);
    /// The column titles, "" for a column without one.
    QStringList titles() const;
    /// Gives a column a new title (the name the file's header row holds for it). The header's
    /// menu asks for it.
    void rename_column(int column, const QString& title);
    /// Whether every cell of a row is blank.
    bool row_blank(int row) const;
    /// Rows that are not blank.
    int filled_rows() const;

    /// The text as it stands, and back to a state (undo and redo), with the current cell put at
    /// (row, column) when it is one.
    TableState text_state() const;
    void restore_state(const TableState& state, int row = -1, int column = -1);

    /// Adds an empty row after the current one (at the end when there is none) and edits it.
    void add_row();
    /// Removes the rows that hold a selected cell, or the current row.
    void remove_selected_rows();
    /// Puts spreadsheet text into the selected cells, as a spreadsheet does, writing over no
    /// filled cell that is not selected: a single cell selects itself and the blank rows below
    /// it; rows pasted beyond the selection are inserted after it, the filled rows below moving
    /// down. Adds untitled columns as needed. One step; tells what it did.
    void paste_text(const QString& text);
    /// Pastes the clipboard's text.
    void paste();
    /// The selected cells as tab-separated text, for a spreadsheet.
    QString selected_text() const;
    void copy();
    void cut();
    /// Empties the selected cells.
    void clear_selected();
    /// Copies the top row of the selection into its other rows; a selection of one row takes the
    /// row above it (Ctrl+D, as in a spreadsheet).
    void fill_down();
    /// Rows by the column's cells, numbers by value and text in order with its digits as numbers;
    /// blank rows stay at the end. The file takes the new order when it is saved.
    void sort_by(int column, Qt::SortOrder order);
    /// The next row after `after` (wrapping) whose cell of the column holds `text`; -1 for none.
    int find_in_column(int column, const QString& text, int after) const;
    /// Replaces `text` by `with` in every cell of the column; one step. How many cells changed.
    int replace_in_column(int column, const QString& text, const QString& with);

    /// Marks the cells (row, column) as wrong, and no others; a column of -1 marks the row's
    /// first cell.
    void mark_cells(const std::vector<std::pair<int, int>>& cells);
    /// Makes a cell current and selected, scrolled into view; adds rows up to it if needed.
    void select_cell(int row, int column);

    /// Makes the change of mutate (which changes cells with the table's signals quiet) one step
    /// of the history, called what.
    void change(const QString& what, const std::function<void()>& mutate);

signals:
    /// The cells changed by editing, pasting, adding or removing rows, undo or redo.
    void edited();
    /// What a step did, for the status line (貼上 4 列，插入 3 列).
    void told(const QString& what);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    /// Enter ends typing in a cell and goes down a row, as in a spreadsheet, adding one at the end.
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void set_text(int row, int column, const QString& text);
    void widen_to(int columns);
    /// The selected block, or the current cell; false when there is neither.
    bool selected_block(QTableWidgetSelectionRange& block) const;
    void ask_column_name(int column);

    QUndoStack* undo_ = nullptr;
    std::vector<std::pair<int, int>> marked_;
    TableState last_;  ///< the state after the last step, whose rows the next step shares
    QTimer* sort_timer_;
    int clicked_column_ = -1;
    bool double_clicked_ = false;
    int sorted_column_ = -1;
    Qt::SortOrder sorted_order_ = Qt::AscendingOrder;
};

}  // namespace rebarcut
