#pragma once

#include <QStringList>
#include <QTableWidget>
#include <string>
#include <utility>
#include <vector>

namespace rebarcut {

/// An editable table of text cells under titled columns: rows are added, removed, and pasted from
/// a spreadsheet (tab-separated text, several rows and columns at once, from the current cell on).
/// Cells beyond the titled columns get columns without a title, so nothing typed is dropped.
class PlanTable : public QTableWidget {
    Q_OBJECT

public:
    PlanTable(const QStringList& headers, QWidget* parent = nullptr);

    /// Every row's cells as typed, UTF-8, blank rows included.
    std::vector<std::vector<std::string>> cells() const;
    /// Replaces the rows; missing cells are empty, and a row wider than the columns adds columns.
    void set_cells(const std::vector<std::vector<std::string>>& rows);
    /// Replaces the column titles (the cells stay; columns beyond the titles get none).
    void set_titles(const QStringList& titles);
    /// The column titles, "" for a column without one.
    QStringList titles() const;
    /// Gives a column a new title (the name the file's header row holds for it). A double click
    /// on a title asks for it.
    void rename_column(int column, const QString& title);
    /// Whether every cell of a row is blank.
    bool row_blank(int row) const;

    /// Adds an empty row after the current one (at the end when there is none) and edits it.
    void add_row();
    /// Removes the rows that hold a selected cell, or the current row.
    void remove_selected_rows();
    /// Puts spreadsheet text into the table from the current cell on (the first cell when there is
    /// none), adding rows and untitled columns as needed.
    void paste_text(const QString& text);
    /// Pastes the clipboard's text.
    void paste();
    /// Marks the cells (row, column) as wrong, and no others; a column of -1 marks the row's
    /// first cell.
    void mark_cells(const std::vector<std::pair<int, int>>& cells);
    /// Makes a cell current and selected, scrolled into view; adds rows up to it if needed.
    void select_cell(int row, int column);

signals:
    /// The cells changed by editing, pasting, adding or removing rows.
    void edited();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    /// Enter ends typing in a cell and goes down a row, as in a spreadsheet, adding one at the end.
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void set_text(int row, int column, const QString& text);
    void widen_to(int columns);

    std::vector<std::pair<int, int>> marked_;
};

}  // namespace rebarcut
