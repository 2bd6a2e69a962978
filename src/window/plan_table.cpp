#include "window/plan_table.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <algorithm>
#include <set>

#include "window/pasted_cells.h"

namespace rebarcut {

PlanTable::PlanTable(const QStringList& headers, QWidget* parent) : QTableWidget(parent) {
    setColumnCount(static_cast<int>(headers.size()));
    setHorizontalHeaderLabels(headers);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setTabKeyNavigation(true);
    connect(this, &QTableWidget::itemChanged, this, [this] { emit edited(); });
    // A column the plan should read under another name (a header's typo, an untitled column)
    // is renamed here rather than in the file.
    horizontalHeader()->setToolTip(QStringLiteral("雙擊欄名可以改名"));
    connect(horizontalHeader(), &QHeaderView::sectionDoubleClicked, this, [this](int column) {
        bool ok = false;
        const QString title =
            QInputDialog::getText(this, QStringLiteral("欄名"), QStringLiteral("這一欄的名稱："),
                                  QLineEdit::Normal, titles().value(column), &ok);
        if (ok) rename_column(column, title.trimmed());
    });
}

void PlanTable::rename_column(int column, const QString& title) {
    if (column < 0 || column >= columnCount()) return;
    setHorizontalHeaderItem(column, new QTableWidgetItem(title));
    emit edited();
}

std::vector<std::vector<std::string>> PlanTable::cells() const {
    std::vector<std::vector<std::string>> rows;
    for (int r = 0; r < rowCount(); ++r) {
        std::vector<std::string> row;
        for (int c = 0; c < columnCount(); ++c) {
            const QTableWidgetItem* cell = item(r, c);
            row.push_back(cell ? cell->text().toStdString() : std::string());
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

void PlanTable::set_titles(const QStringList& titles) {
    setColumnCount(std::max(columnCount(), static_cast<int>(titles.size())));
    for (int c = 0; c < columnCount(); ++c) {
        const QString title = c < titles.size() ? titles[c] : QString();
        setHorizontalHeaderItem(c, new QTableWidgetItem(title));
    }
    int used = 0;  // columns beyond the titles that hold nothing go
    for (int c = 0; c < columnCount(); ++c) {
        for (int r = 0; r < rowCount() && used <= c; ++r) {
            const QTableWidgetItem* cell = item(r, c);
            if (cell && !cell->text().isEmpty()) used = c + 1;
        }
    }
    setColumnCount(std::max(used, static_cast<int>(titles.size())));
}

QStringList PlanTable::titles() const {
    QStringList out;
    for (int c = 0; c < columnCount(); ++c) {
        const QTableWidgetItem* title = horizontalHeaderItem(c);
        out << (title ? title->text() : QString());
    }
    return out;
}

void PlanTable::widen_to(int columns) {
    if (columns <= columnCount()) return;
    const int old = columnCount();
    setColumnCount(columns);
    for (int c = old; c < columns; ++c) setHorizontalHeaderItem(c, new QTableWidgetItem(QString()));
}

void PlanTable::set_cells(const std::vector<std::vector<std::string>>& rows) {
    {
        const QSignalBlocker quiet(this);
        clearContents();
        std::size_t widest = 0;
        for (const auto& row : rows) widest = std::max(widest, row.size());
        widen_to(static_cast<int>(widest));
        setRowCount(static_cast<int>(rows.size()));
        for (int r = 0; r < rowCount(); ++r) {
            for (int c = 0; c < columnCount(); ++c) {
                const auto& row = rows[static_cast<std::size_t>(r)];
                const std::size_t k = static_cast<std::size_t>(c);
                set_text(r, c, k < row.size() ? QString::fromStdString(row[k]) : QString());
            }
        }
    }
    emit edited();
}

bool PlanTable::row_blank(int row) const {
    for (int c = 0; c < columnCount(); ++c) {
        const QTableWidgetItem* cell = item(row, c);
        if (cell && !cell->text().trimmed().isEmpty()) return false;
    }
    return true;
}

void PlanTable::add_row() {
    const int row = currentRow() < 0 ? rowCount() : currentRow() + 1;
    insertRow(row);
    select_cell(row, 0);
    emit edited();
}

void PlanTable::remove_selected_rows() {
    std::set<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedIndexes()) rows.insert(index.row());
    if (rows.empty() && currentRow() >= 0) rows.insert(currentRow());
    if (rows.empty()) return;
    for (auto r = rows.rbegin(); r != rows.rend(); ++r) removeRow(*r);
    if (rowCount() > 0) select_cell(std::min(*rows.begin(), rowCount() - 1), 0);
    emit edited();
}

void PlanTable::paste_text(const QString& text) {
    const QList<QStringList> rows = pasted_cells(text);
    if (rows.isEmpty()) return;
    const int top = std::max(currentRow(), 0);
    const int left = std::max(currentColumn(), 0);
    {
        const QSignalBlocker quiet(this);
        if (rowCount() < top + rows.size()) setRowCount(top + static_cast<int>(rows.size()));
        qsizetype wide = 0;
        for (const QStringList& row : rows) wide = std::max(wide, row.size());
        widen_to(left + static_cast<int>(wide));
        for (int r = 0; r < rows.size(); ++r) {
            const QStringList& row = rows[r];
            for (int c = 0; c < row.size(); ++c) {
                set_text(top + r, left + c, row[c].trimmed());
            }
        }
    }
    clearSelection();
    setCurrentCell(top, left);
    qsizetype widest = 1;
    for (const QStringList& row : rows) widest = std::max(widest, row.size());
    const int right = std::min(columnCount(), left + static_cast<int>(widest)) - 1;
    const int bottom = top + static_cast<int>(rows.size()) - 1;
    setRangeSelected(QTableWidgetSelectionRange(top, left, bottom, std::max(left, right)), true);
    emit edited();
}

void PlanTable::paste() { paste_text(QApplication::clipboard()->text()); }

void PlanTable::mark_cells(const std::vector<std::pair<int, int>>& cells) {
    const QSignalBlocker quiet(this);  // a mark is no edit
    for (const auto& [r, c] : marked_)
        if (QTableWidgetItem* cell = item(r, c)) cell->setData(Qt::BackgroundRole, QVariant());
    marked_.clear();
    for (auto [r, c] : cells) {
        c = std::max(c, 0);
        if (r < 0 || r >= rowCount() || c >= columnCount()) continue;
        if (!item(r, c)) setItem(r, c, new QTableWidgetItem);
        item(r, c)->setBackground(QColor(255, 205, 205));
        marked_.emplace_back(r, c);
    }
}

void PlanTable::select_cell(int row, int column) {
    if (row >= rowCount()) setRowCount(row + 1);
    clearSelection();
    setCurrentCell(row, column);
    if (QTableWidgetItem* cell = item(row, column)) scrollToItem(cell);
    setFocus(Qt::OtherFocusReason);
}

void PlanTable::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Paste)) {
        paste();
        event->accept();
        return;
    }
    // Delete clears the selected cells, as in a spreadsheet; editing a cell keeps its own keys.
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) &&
        state() != QAbstractItemView::EditingState) {
        const QSignalBlocker quiet(this);
        for (const QModelIndex& index : selectionModel()->selectedIndexes()) {
            if (QTableWidgetItem* cell = item(index.row(), index.column())) cell->setText({});
        }
        emit edited();
        event->accept();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

void PlanTable::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    QTableWidget::closeEditor(editor, hint);
    // The delegate ends an edit by Enter with this hint; Tab and a click give others.
    if (hint != QAbstractItemDelegate::SubmitModelCache) return;
    const int row = currentRow() + 1, column = std::max(currentColumn(), 0);
    if (row >= rowCount()) {
        insertRow(row);
        emit edited();
    }
    clearSelection();
    setCurrentCell(row, column);
}

void PlanTable::set_text(int row, int column, const QString& text) {
    if (QTableWidgetItem* cell = item(row, column)) {
        cell->setText(text);
    } else {
        setItem(row, column, new QTableWidgetItem(text));
    }
}

}  // namespace rebarcut
