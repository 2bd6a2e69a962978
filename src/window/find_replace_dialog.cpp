/*
 * Searches and replaces text in one column of a table. open_on fixes the table and the column and
 * must run first: until then table_ is null, and find_next and replace_all return at once without
 * a signal. Afterwards both pass the typed text to the table, which does the searching and
 * changing, and tell the outcome through told. The table is held by a plain pointer, so it has to
 * live as long as the dialog is used.
 */
#include "window/find_replace_dialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "window/plan_table.h"

namespace rebarcut {

FindReplaceDialog::FindReplaceDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FindReplaceDialog"));
    setModal(false);
    scope_ = new QLabel(this);
    find_ = new QLineEdit(this);
    find_->setObjectName(QStringLiteral("FindField"));
    with_ = new QLineEdit(this);
    with_->setObjectName(QStringLiteral("ReplaceField"));
    with_label_ = new QLabel(QStringLiteral("取代為"), this);
    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("尋找"), find_);
    fields->addRow(with_label_, with_);
    next_ = new QPushButton(QStringLiteral("找下一個"), this);
    next_->setObjectName(QStringLiteral("FindNextButton"));
    next_->setDefault(true);
    replace_ = new QPushButton(QStringLiteral("全部取代"), this);
    replace_->setObjectName(QStringLiteral("ReplaceAllButton"));
    auto* close = new QPushButton(QStringLiteral("關閉"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(next_);
    buttons->addWidget(replace_);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scope_);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    connect(next_, &QPushButton::clicked, this, &FindReplaceDialog::find_next);
    connect(replace_, &QPushButton::clicked, this, &FindReplaceDialog::replace_all);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
}

// value() checks the index, so a column without a title gives empty text. An empty or blank title
// is replaced by the column's number counted from 1: column_ 2 reads 第 3 欄.
QString FindReplaceDialog::column_title() const {
    QString title = table_ ? table_->titles().value(column_) : QString();
    if (title.trimmed().isEmpty()) title = QStringLiteral("第 %1 欄").arg(column_ + 1);
    return title;
}

void FindReplaceDialog::open_on(PlanTable* table, bool replacing) {
    table_ = table;
    // currentColumn() is -1 when no cell is current; column 0 is then taken. The column stays
    // fixed until the next open_on, even when the user moves to another one meanwhile.
    column_ = std::max(table->currentColumn(), 0);
    setWindowTitle(replacing ? QStringLiteral("取代") : QStringLiteral("尋找"));
    scope_->setText(QStringLiteral("在「%1」欄中").arg(column_title()));
    with_label_->setVisible(replacing);
    with_->setVisible(replacing);
    replace_->setVisible(replacing);
    show();
    raise();
    activateWindow();
    find_->setFocus();
    find_->selectAll();
}

bool FindReplaceDialog::find_next() {
    if (!table_) return false;
    const int row = table_->find_in_column(column_, find_->text(), table_->currentRow());
    if (row < 0) {
        emit told(QStringLiteral("「%1」欄中找不到「%2」").arg(column_title(), find_->text()));
        return false;
    }
    table_->clearSelection();
    // The cell found becomes the current one, and the next call passes its row as the place to
    // start from.
    table_->setCurrentCell(row, column_);
    table_->scrollToItem(table_->item(row, column_));
    emit told(QStringLiteral("找到「%1」：第 %2 列").arg(find_->text()).arg(row + 1));
    return true;
}

int FindReplaceDialog::replace_all() {
    if (!table_) return 0;
    const int replaced = table_->replace_in_column(column_, find_->text(), with_->text());
    // Told even when nothing was replaced, with the count 0.
    emit told(QStringLiteral("「%1」欄中取代了 %2 格（Ctrl+Z 可以復原）")
                  .arg(column_title())
                  .arg(replaced));
    return replaced;
}

}  // namespace rebarcut
