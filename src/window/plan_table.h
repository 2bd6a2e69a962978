#pragma once

#include <QStringList>
#include <QTableWidget>
#include <string>
#include <vector>

namespace rebarcut {

/// An editable table of text cells with fixed columns: rows are added, removed, and pasted from a
/// spreadsheet (tab-separated text, several rows and columns at once, from the current cell on).
class PlanTable : public QTableWidget {
    Q_OBJECT

public:
    PlanTable(const QStringList& headers, QWidget* parent = nullptr);

    /// Every row's cells as typed, UTF-8, blank rows included.
    std::vector<std::vector<std::string>> cells() const;
    /// Replaces the rows; cells beyond the columns are dropped, missing ones are empty.
    void set_cells(const std::vector<std::vector<std::string>>& rows);
    /// Whether every cell of a row is blank.
    bool row_blank(int row) const;

    /// Adds an empty row after the current one (at the end when there is none) and edits it.
    void add_row();
    /// Removes the rows that hold a selected cell, or the current row.
    void remove_selected_rows();
    /// Puts spreadsheet text into the table from the current cell on (the first cell when there is
    /// none), adding rows as needed; columns beyond the last are dropped.
    void paste_text(const QString& text);
    /// Pastes the clipboard's text.
    void paste();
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
};

}  // namespace rebarcut
