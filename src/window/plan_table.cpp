#include "window/plan_table.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCollator>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QUndoStack>
#include <algorithm>
#include <optional>
#include <set>

#include "window/pasted_cells.h"

namespace rebarcut {

namespace {

// Typing in a cell is a step of the history, as every other change is.
class CellDelegate : public QStyledItemDelegate {
public:
    explicit CellDelegate(PlanTable* table) : QStyledItemDelegate(table), table_(table) {}
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        table_->change(QStringLiteral("輸入"),
                       [&] { QStyledItemDelegate::setModelData(editor, model, index); });
    }

private:
    PlanTable* table_;
};

// A cell as a spreadsheet's clipboard holds it: quoted when it holds a tab, a line end or a
// quote.
QString clipboard_cell(const QString& cell) {
    if (!cell.contains(u'\t') && !cell.contains(u'\n') && !cell.contains(u'\r') &&
        !cell.contains(u'"'))
        return cell;
    QString quoted = cell;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QAction* add_action(QWidget* table, const QString& text, const QKeySequence& keys,
                    const std::function<void()>& act) {
    auto* action = new QAction(text, table);
    if (!keys.isEmpty()) {
        action->setShortcut(keys);
        // Only while the table itself has the focus: a cell being typed in keeps its own keys.
        action->setShortcutContext(Qt::WidgetShortcut);
    }
    QObject::connect(action, &QAction::triggered, table, act);
    table->addAction(action);
    return action;
}

}  // namespace

PlanTable::PlanTable(const QStringList& headers, QWidget* parent) : QTableWidget(parent) {
    setColumnCount(static_cast<int>(headers.size()));
    setHorizontalHeaderLabels(headers);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setTabKeyNavigation(true);
    setItemDelegate(new CellDelegate(this));
    connect(this, &QTableWidget::itemChanged, this, [this] { emit edited(); });

    // A click on a title sorts by its column; its menu also renames it (a header's typo, or an
    // untitled column the plan should read) rather than in the file.
    horizontalHeader()->setToolTip(
        QStringLiteral("按一下欄名依這一欄排序；按兩下或按右鍵可以改欄名"));
    horizontalHeader()->setSortIndicatorShown(false);
    // A click sorts once it is not the first of a double click, which renames instead.
    sort_timer_ = new QTimer(this);
    sort_timer_->setSingleShot(true);
    sort_timer_->setInterval(QApplication::doubleClickInterval());
    connect(sort_timer_, &QTimer::timeout, this, [this] {
        const int column = clicked_column_;
        const Qt::SortOrder order = column == sorted_column_ && sorted_order_ == Qt::AscendingOrder
                                        ? Qt::DescendingOrder
                                        : Qt::AscendingOrder;
        sort_by(column, order);
    });
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (double_clicked_) {
            double_clicked_ = false;
            return;
        }
        clicked_column_ = column;
        sort_timer_->start();
    });
    connect(horizontalHeader(), &QHeaderView::sectionDoubleClicked, this, [this](int column) {
        sort_timer_->stop();
        double_clicked_ = true;  // its release clicks too
        ask_column_name(column);
    });
    horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(horizontalHeader(), &QHeaderView::customContextMenuRequested, this,
            [this](const QPoint& at) {
                const int column = horizontalHeader()->logicalIndexAt(at);
                if (column < 0) return;
                QMenu menu(this);
                menu.addAction(QStringLiteral("遞增排序"), this,
                               [this, column] { sort_by(column, Qt::AscendingOrder); });
                menu.addAction(QStringLiteral("遞減排序"), this,
                               [this, column] { sort_by(column, Qt::DescendingOrder); });
                menu.addSeparator();
                menu.addAction(QStringLiteral("改欄名…"), this,
                               [this, column] { ask_column_name(column); });
                menu.exec(horizontalHeader()->mapToGlobal(at));
            });

    // The cells' menu, with the keys of the desktop (Qt's standard sequences, so that Windows
    // gets its own); the window puts its 復原 and 重做 first.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    add_action(this, QStringLiteral("剪下"), QKeySequence::Cut, [this] { cut(); });
    add_action(this, QStringLiteral("複製"), QKeySequence::Copy, [this] { copy(); });
    add_action(this, QStringLiteral("貼上"), QKeySequence::Paste, [this] { paste(); });
    add_action(this, QStringLiteral("清除"), QKeySequence::Delete, [this] { clear_selected(); });
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    addAction(separator);
    add_action(this, QStringLiteral("向下填滿"), QKeySequence(Qt::CTRL | Qt::Key_D),
               [this] { fill_down(); });
    add_action(this, QStringLiteral("新增列"), {}, [this] { add_row(); });
    add_action(this, QStringLiteral("刪除列"), {}, [this] { remove_selected_rows(); });
    for (QAction* action : actions()) action->setShortcutVisibleInContextMenu(true);
}

void PlanTable::ask_column_name(int column) {
    bool ok = false;
    const QString title =
        QInputDialog::getText(this, QStringLiteral("欄名"), QStringLiteral("這一欄的名稱："),
                              QLineEdit::Normal, titles().value(column), &ok);
    if (ok) rename_column(column, title.trimmed());
}

void PlanTable::change(const QString& what, const std::function<void()>& mutate) {
    TableState before = text_state();
    share_rows(last_, before);
    const TableChange::Cell before_cell{currentRow(), currentColumn()};
    {
        const QSignalBlocker quiet(this);
        mutate();
    }
    TableState after = text_state();
    if (after == before) return;
    share_rows(before, after);
    last_ = after;
    if (undo_)
        undo_->push(new TableChange(this, std::move(before), std::move(after), before_cell,
                                    {currentRow(), currentColumn()}, what));
    emit edited();
}

TableState PlanTable::text_state() const {
    TableState s;
    s.titles = titles();
    s.rows.reserve(rowCount());
    for (int r = 0; r < rowCount(); ++r) {
        QStringList row;
        row.reserve(columnCount());
        for (int c = 0; c < columnCount(); ++c) {
            const QTableWidgetItem* cell = item(r, c);
            row << (cell ? cell->text() : QString());
        }
        s.rows << std::move(row);
    }
    return s;
}

void PlanTable::restore_state(const TableState& s, int row, int column) {
    {
        const QSignalBlocker quiet(this);
        qsizetype columns = s.titles.size();
        for (const QStringList& r : s.rows) columns = std::max(columns, r.size());
        setColumnCount(static_cast<int>(columns));
        setRowCount(static_cast<int>(s.rows.size()));
        for (int c = 0; c < columnCount(); ++c) {
            const QString title = s.titles.value(c);
            const QTableWidgetItem* header = horizontalHeaderItem(c);
            if (!header || header->text() != title)
                setHorizontalHeaderItem(c, new QTableWidgetItem(title));
        }
        // Only the cells that differ: an undo of one cell in a long order is quick.
        for (int r = 0; r < rowCount(); ++r) {
            const QStringList& cells = s.rows[r];
            for (int c = 0; c < columnCount(); ++c) {
                const QString text = cells.value(c);
                const QTableWidgetItem* cell = item(r, c);
                if ((cell ? cell->text() : QString()) != text) set_text(r, c, text);
            }
        }
        if (row >= 0 && row < rowCount()) {
            clearSelection();
            setCurrentCell(row, std::clamp(column, 0, std::max(columnCount() - 1, 0)));
            if (QTableWidgetItem* cell = currentItem()) scrollToItem(cell);
        }
    }
    last_ = s;
    emit edited();
}

void PlanTable::rename_column(int column, const QString& title) {
    if (column < 0 || column >= columnCount()) return;
    change(QStringLiteral("改欄名"),
           [&] { setHorizontalHeaderItem(column, new QTableWidgetItem(title)); });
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
    last_ = text_state();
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
    last_ = text_state();
    emit edited();
}

bool PlanTable::row_blank(int row) const {
    for (int c = 0; c < columnCount(); ++c) {
        const QTableWidgetItem* cell = item(row, c);
        if (cell && !cell->text().trimmed().isEmpty()) return false;
    }
    return true;
}

int PlanTable::filled_rows() const {
    int n = 0;
    for (int r = 0; r < rowCount(); ++r) n += !row_blank(r);
    return n;
}

bool PlanTable::selected_block(QTableWidgetSelectionRange& block) const {
    // The selection, when the current cell is in it; else the current cell (moved since).
    const QList<QTableWidgetSelectionRange> ranges = selectedRanges();
    if (!ranges.isEmpty()) {
        const QTableWidgetSelectionRange& r = ranges.front();
        if (currentRow() < 0 ||
            (currentRow() >= r.topRow() && currentRow() <= r.bottomRow() &&
             currentColumn() >= r.leftColumn() && currentColumn() <= r.rightColumn())) {
            block = r;
            return true;
        }
    }
    if (currentRow() < 0) return false;
    const int column = std::max(currentColumn(), 0);
    block = QTableWidgetSelectionRange(currentRow(), column, currentRow(), column);
    return true;
}

void PlanTable::add_row() {
    const int row = currentRow() < 0 ? rowCount() : currentRow() + 1;
    change(QStringLiteral("新增列"), [&] {
        insertRow(row);
        setCurrentCell(row, 0);
    });
    select_cell(row, 0);
}

void PlanTable::remove_selected_rows() {
    std::set<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedIndexes()) rows.insert(index.row());
    if (rows.empty() && currentRow() >= 0) rows.insert(currentRow());
    if (rows.empty()) return;
    change(QStringLiteral("刪除列"), [&] {
        for (auto r = rows.rbegin(); r != rows.rend(); ++r) removeRow(*r);
        if (rowCount() > 0) setCurrentCell(std::min(*rows.begin(), rowCount() - 1), 0);
    });
    if (rowCount() > 0) select_cell(std::min(*rows.begin(), rowCount() - 1), 0);
    emit told(QStringLiteral("刪除 %1 列（Ctrl+Z 可以復原）").arg(rows.size()));
}

void PlanTable::paste_text(const QString& text) {
    const QList<QStringList> rows = pasted_cells(text);
    if (rows.isEmpty()) return;
    QTableWidgetSelectionRange block(0, 0, 0, 0);
    if (!selected_block(block)) block = QTableWidgetSelectionRange(0, 0, 0, 0);
    const int top = block.topRow(), left = block.leftColumn();
    const int pasted = static_cast<int>(rows.size());
    // The rows the paste may fill: the selection, or a single cell and the blank rows below it
    // (to the end of the table, which then grows).
    int room = block.rowCount();
    bool to_end = false;
    if (block.rowCount() == 1 && block.columnCount() == 1) {
        while (top + room < rowCount() && row_blank(top + room)) ++room;
        to_end = top + room >= rowCount();
    }
    const int inserted = !to_end && pasted > room ? pasted - room : 0;
    qsizetype wide = 1;
    for (const QStringList& row : rows) wide = std::max(wide, row.size());
    change(QStringLiteral("貼上"), [&] {
        for (int i = 0; i < inserted; ++i) insertRow(top + room);
        if (rowCount() < top + pasted) setRowCount(top + pasted);
        widen_to(left + static_cast<int>(wide));
        for (int r = 0; r < pasted; ++r) {
            const QStringList& row = rows[r];
            for (int c = 0; c < row.size(); ++c) set_text(top + r, left + c, row[c].trimmed());
        }
        clearSelection();
        setCurrentCell(top, left);
        setRangeSelected(QTableWidgetSelectionRange(top, left, top + pasted - 1,
                                                    left + static_cast<int>(wide) - 1),
                         true);
    });
    emit told(inserted > 0 ? QStringLiteral("貼上 %1 列，插入 %2 列").arg(pasted).arg(inserted)
                           : QStringLiteral("貼上 %1 列").arg(pasted));
}

void PlanTable::paste() { paste_text(QApplication::clipboard()->text()); }

QString PlanTable::selected_text() const {
    QTableWidgetSelectionRange block;
    if (!selected_block(block)) return {};
    QStringList lines;
    for (int r = block.topRow(); r <= block.bottomRow(); ++r) {
        QStringList cells;
        for (int c = block.leftColumn(); c <= block.rightColumn(); ++c) {
            const QTableWidgetItem* cell = item(r, c);
            cells << clipboard_cell(cell ? cell->text() : QString());
        }
        lines << cells.join(u'\t');
    }
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

void PlanTable::copy() { QApplication::clipboard()->setText(selected_text()); }

void PlanTable::cut() {
    copy();
    clear_selected();
}

void PlanTable::clear_selected() {
    change(QStringLiteral("清除"), [&] {
        for (const QModelIndex& index : selectionModel()->selectedIndexes())
            if (QTableWidgetItem* cell = item(index.row(), index.column())) cell->setText({});
        if (selectedIndexes().isEmpty())
            if (QTableWidgetItem* cell = currentItem()) cell->setText({});
    });
}

void PlanTable::fill_down() {
    QTableWidgetSelectionRange block;
    if (!selected_block(block)) return;
    int from = block.topRow(), first = block.topRow() + 1;
    if (block.rowCount() == 1) {
        if (from == 0) return;
        from = block.topRow() - 1;
        first = block.topRow();
    }
    change(QStringLiteral("向下填滿"), [&] {
        for (int r = first; r <= block.bottomRow(); ++r) {
            for (int c = block.leftColumn(); c <= block.rightColumn(); ++c) {
                const QTableWidgetItem* source = item(from, c);
                set_text(r, c, source ? source->text() : QString());
            }
        }
    });
}

void PlanTable::sort_by(int column, Qt::SortOrder order) {
    if (column < 0 || column >= columnCount()) return;
    TableState s = text_state();
    QList<QStringList> filled, blank;
    for (int r = 0; r < rowCount(); ++r) (row_blank(r) ? blank : filled) << s.rows[r];
    QCollator collator(QLocale(QLocale::Chinese, QLocale::Taiwan));
    collator.setNumericMode(true);
    const auto number = [](const QString& text) -> std::optional<double> {
        bool ok = false;
        const double value = text.trimmed().toDouble(&ok);
        return ok ? std::optional<double>(value) : std::nullopt;
    };
    // Numbers before text, empty cells last, whichever the order.
    const auto before = [&](const QStringList& a, const QStringList& b) {
        const QString x = a.value(column).trimmed(), y = b.value(column).trimmed();
        if (x.isEmpty() || y.isEmpty()) return !x.isEmpty() && y.isEmpty();
        const std::optional<double> m = number(x), n = number(y);
        if (m && n) return order == Qt::AscendingOrder ? *m < *n : *n < *m;
        if (m || n) return m.has_value();
        return order == Qt::AscendingOrder ? collator.compare(x, y) < 0
                                           : collator.compare(y, x) < 0;
    };
    std::stable_sort(filled.begin(), filled.end(), before);
    s.rows = filled + blank;
    change(QStringLiteral("排序"), [&] {
        for (int r = 0; r < rowCount(); ++r)
            for (int c = 0; c < columnCount(); ++c) {
                const QString text = s.rows[r].value(c);
                const QTableWidgetItem* cell = item(r, c);
                if ((cell ? cell->text() : QString()) != text) set_text(r, c, text);
            }
    });
    sorted_column_ = column;
    sorted_order_ = order;
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(column, order);
    QString title = titles().value(column);
    if (title.trimmed().isEmpty()) title = QStringLiteral("第 %1 欄").arg(column + 1);
    emit told(QStringLiteral("依「%1」%2排序；儲存時檔案才照這個順序（Ctrl+Z 可以復原）")
                  .arg(title, order == Qt::AscendingOrder ? QStringLiteral("遞增")
                                                          : QStringLiteral("遞減")));
}

int PlanTable::find_in_column(int column, const QString& text, int after) const {
    if (text.isEmpty() || column < 0 || column >= columnCount() || rowCount() == 0) return -1;
    for (int i = 1; i <= rowCount(); ++i) {
        const int r = ((after + i) % rowCount() + rowCount()) % rowCount();
        const QTableWidgetItem* cell = item(r, column);
        if (cell && cell->text().contains(text, Qt::CaseInsensitive)) return r;
    }
    return -1;
}

int PlanTable::replace_in_column(int column, const QString& text, const QString& with) {
    if (text.isEmpty() || column < 0 || column >= columnCount()) return 0;
    int replaced = 0;
    change(QStringLiteral("取代"), [&] {
        for (int r = 0; r < rowCount(); ++r) {
            QTableWidgetItem* cell = item(r, column);
            if (!cell || !cell->text().contains(text, Qt::CaseInsensitive)) continue;
            QString changed = cell->text();
            changed.replace(text, with, Qt::CaseInsensitive);
            cell->setText(changed);
            ++replaced;
        }
    });
    return replaced;
}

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
    // The actions' keys reach here when no shortcut took them (a test's key event).
    if (state() != QAbstractItemView::EditingState) {
        if (event->matches(QKeySequence::Paste)) {
            paste();
            event->accept();
            return;
        }
        if (event->matches(QKeySequence::Copy)) {
            copy();
            event->accept();
            return;
        }
        if (event->matches(QKeySequence::Cut)) {
            cut();
            event->accept();
            return;
        }
        // Delete clears the selected cells, as in a spreadsheet; editing a cell keeps its own
        // keys.
        if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
            clear_selected();
            event->accept();
            return;
        }
    }
    QTableWidget::keyPressEvent(event);
}

void PlanTable::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    QTableWidget::closeEditor(editor, hint);
    // The delegate ends an edit by Enter with this hint; Tab and a click give others.
    if (hint != QAbstractItemDelegate::SubmitModelCache) return;
    const int row = currentRow() + 1, column = std::max(currentColumn(), 0);
    if (row >= rowCount()) {
        // Room to type on: not a step of its own.
        const QSignalBlocker quiet(this);
        insertRow(row);
        last_ = text_state();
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
