#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace rebarcut {

class PlanTable;

/// 尋找 and 取代 over one column of a table, the column of its current cell (Ctrl+F, Ctrl+H):
/// 找下一個 goes to the next cell of the column that holds the text, 全部取代 replaces it in
/// every cell of the column, as one step of the history. Stays open beside the window.
class FindReplaceDialog : public QDialog {
    Q_OBJECT

public:
    explicit FindReplaceDialog(QWidget* parent);

    /// Shows the dialog over the table's current column; replacing: with the 取代為 field.
    void open_on(PlanTable* table, bool replacing);
    /// 找下一個: false when no cell holds the text.
    bool find_next();
    /// 全部取代: how many cells changed.
    int replace_all();

signals:
    /// What was found or replaced, for the status line.
    void told(const QString& what);

private:
    QString column_title() const;

    PlanTable* table_ = nullptr;
    int column_ = 0;
    QLabel* scope_;
    QLineEdit* find_;
    QLabel* with_label_;
    QLineEdit* with_;
    QPushButton* next_;
    QPushButton* replace_;
};

}  // namespace rebarcut
