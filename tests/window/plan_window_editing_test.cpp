// The plan window as a spreadsheet: a paste that writes over nothing it was not given, one
// history of every edit (復原, 重做), fill-down, find and replace, sorting, the order's totals,
// and room to see a long order.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QTest>
#include <optional>

#include "support/plan_window_fixture.h"
#include "window/find_replace_dialog.h"
#include "window/order_totals.h"
#include "window/plan_table.h"
#include "window/plan_window.h"

namespace rebarcut {

namespace {

using testing::bom;
using testing::filled;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;
using Rows = testing::TableRows;

struct Fixture : testing::PlanWindowFixture {
    /// A key of the desktop's, pressed where the focus is.
    void press(QKeySequence::StandardKey key) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keySequence(focus ? focus : &*window, key);
    }
    void press(const QKeySequence& keys) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keySequence(focus ? focus : &*window, keys);
    }
    /// Types text into a cell as a user does: F2, the text, Enter.
    void type_in(PlanTable* table, int row, int column, const QString& text) {
        table->setFocus();
        table->setCurrentCell(row, column);
        if (!table->item(row, column)) table->setItem(row, column, new QTableWidgetItem);
        table->editItem(table->item(row, column));
        QLineEdit* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The editor commits a moment after Enter.
        QTRY_COMPARE(table->item(row, column)->text(), text);
    }
};

// An order of n rows, each its own: length 1000 + 10 r, quantity r + 1, mark M r.
Rows numbered_order(int n) {
    Rows rows;
    for (int r = 0; r < n; ++r)
        rows.push_back(
            {std::to_string(1000 + 10 * r), std::to_string(r + 1), "M" + std::to_string(r)});
    return rows;
}

}  // namespace

class PlanWindowEditingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A paste onto one cell of a filled order fills that row only and inserts the rest, every
    // other row kept; onto blank rows it fills them; over a selection it replaces it.
    void pastes_without_writing_over_other_rows() {
        Fixture f;
        f.open();
        const Rows order = numbered_order(6);
        f.order()->set_cells(order);
        f.order()->setFocus();
        f.order()->setCurrentCell(1, 0);
        QApplication::clipboard()->setText(
            QStringLiteral("6000\t2\tP1\r\n6100\t3\tP2\r\n6200\t4\tP3\r\n6300\t5\tP4\r\n"));
        f.press(QKeySequence::Paste);
        Rows expected = order;
        expected[1] = {"6000", "2", "P1"};
        expected.insert(expected.begin() + 2,
                        {{"6100", "3", "P2"}, {"6200", "4", "P3"}, {"6300", "5", "P4"}});
        QCOMPARE(filled(f.order()), expected);
        QCOMPARE(f.status(), QStringLiteral("貼上 4 列，插入 3 列"));
        // One step: undone at once, and done again.
        f.press(QKeySequence::Undo);
        QCOMPARE(filled(f.order()), order);
        f.press(QKeySequence(Qt::CTRL | Qt::Key_Y));
        QCOMPARE(filled(f.order()), expected);
        f.press(QKeySequence::Undo);

        // Onto the blank rows after the order: filled, nothing inserted.
        f.order()->set_cells({{"1000", "1"}, {}, {}, {}});
        f.order()->setCurrentCell(1, 0);
        f.order()->paste_text(QStringLiteral("2000\t2\n3000\t3\n"));
        QCOMPARE(filled(f.order()), (Rows{{"1000", "1"}, {"2000", "2"}, {"3000", "3"}}));
        QCOMPARE(f.order()->rowCount(), 4);
        QCOMPARE(f.status(), QStringLiteral("貼上 2 列"));

        // Over a selection of filled cells: they are replaced, as a spreadsheet does; rows
        // beyond the selection are inserted after it.
        f.order()->set_cells(numbered_order(4));
        f.order()->setCurrentCell(1, 1);
        f.order()->setRangeSelected(QTableWidgetSelectionRange(1, 1, 2, 1), true);
        f.order()->paste_text(QStringLiteral("7\n8\n9\n"));
        QCOMPARE(filled(f.order()), (Rows{{"1000", "1", "M0"},
                                          {"1010", "7", "M1"},
                                          {"1020", "8", "M2"},
                                          {"", "9"},
                                          {"1030", "4", "M3"}}));
    }

    // Copied as a spreadsheet copies: tab-separated rows, a cell with a tab or a quote quoted;
    // cut is a step.
    void copies_and_cuts_for_a_spreadsheet() {
        Fixture f;
        f.open();
        f.order()->set_cells({{"1000", "1", "A\tB"}, {"2000", "2", "say \"hi\""}, {"3000", "3"}});
        f.order()->setFocus();
        f.order()->setCurrentCell(0, 1);
        f.order()->setRangeSelected(QTableWidgetSelectionRange(0, 1, 1, 2), true);
        f.press(QKeySequence::Copy);
        QCOMPARE(QApplication::clipboard()->text(),
                 QStringLiteral("1\t\"A\tB\"\r\n2\t\"say \"\"hi\"\"\"\r\n"));
        f.press(QKeySequence::Cut);
        QCOMPARE(filled(f.order()), (Rows{{"1000"}, {"2000"}, {"3000", "3"}}));
        // Pasted back where it was: the cells as they were.
        f.order()->setCurrentCell(0, 1);
        f.order()->setRangeSelected(QTableWidgetSelectionRange(0, 1, 1, 2), true);
        f.press(QKeySequence::Paste);
        QCOMPARE(filled(f.order()),
                 (Rows{{"1000", "1", "A\tB"}, {"2000", "2", "say \"hi\""}, {"3000", "3"}}));
        f.press(QKeySequence::Undo);
        f.press(QKeySequence::Undo);
        QCOMPARE(filled(f.order())[0][2], std::string("A\tB"));
    }

    // Every change to the tables and the fields is a step: typing, deleting, adding and
    // removing rows, a column renamed, a field typed; undone back to the file, the window has
    // nothing to save.
    void undoes_and_redoes_every_edit() {
        Fixture f;
        write_file(f.folder / "ORDER.CSV", bom + "長度,數量,編號\r\n1000,1,A\r\n2000,2,B\r\n");
        f.open();
        const Rows loaded = filled(f.order());
        QVERIFY(!f.window->tables_changed());

        f.type_in(f.order(), 0, 1, QStringLiteral("5"));
        QCOMPARE(filled(f.order())[0], (std::vector<std::string>{"1000", "5", "A"}));
        f.order()->setFocus();
        f.order()->setCurrentCell(1, 2);
        QTest::keyClick(f.order(), Qt::Key_Delete);
        QCOMPARE(filled(f.order())[1], (std::vector<std::string>{"2000", "2"}));
        f.order()->setCurrentCell(0, 0);
        f.order()->remove_selected_rows();
        QCOMPARE(filled(f.order()), (Rows{{"2000", "2"}}));
        f.order()->rename_column(2, QStringLiteral("號數"));
        f.order()->add_row();
        QLineEdit* kerf = f.control<QLineEdit>("KerfField");
        kerf->setFocus();
        kerf->selectAll();
        QTest::keyClicks(kerf, QStringLiteral("3"));
        QTest::keyClicks(kerf, QStringLiteral("5"));
        QCOMPARE(kerf->text(), QStringLiteral("35"));
        QVERIFY(f.window->tables_changed());

        // Ctrl+Z from the field: its typing is one step, then the table's steps one by one.
        f.press(QKeySequence::Undo);
        QCOMPARE(kerf->text(), QStringLiteral("0"));
        f.press(QKeySequence::Undo);  // the row added
        f.press(QKeySequence::Undo);  // the rename
        QCOMPARE(f.order()->titles().value(2), QStringLiteral("編號"));
        f.press(QKeySequence::Undo);  // the row removed
        QCOMPARE(filled(f.order()), (Rows{{"1000", "5", "A"}, {"2000", "2"}}));
        f.press(QKeySequence::Undo);  // the cell cleared
        f.press(QKeySequence::Undo);  // the typing
        QCOMPARE(filled(f.order()), loaded);
        QVERIFY(!f.window->tables_changed());
        // Ctrl+Shift+Z does them again, the field too.
        for (int i = 0; i < 6; ++i) f.press(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
        QCOMPARE(filled(f.order()), (Rows{{"2000", "2"}}));
        QCOMPARE(kerf->text(), QStringLiteral("35"));
        QVERIFY(f.window->tables_changed());
        // The cells' menu has them, in Chinese.
        QStringList menu;
        for (QAction* a : f.order()->actions())
            if (!a->isSeparator()) menu << a->text().section(u' ', 0, 0);
        for (const char* item : {"復原", "重做", "剪下", "複製", "貼上", "清除", "向下填滿",
                                 "新增列", "刪除列", "尋找…", "取代…"})
            QVERIFY2(menu.contains(QString::fromUtf8(item)), item);
    }

    // Undone to the file and saved, the file is its own bytes again.
    void saves_the_file_back_after_an_undo() {
        Fixture f;
        std::string order = bom + "長度,數量,編號,號數,備註\r\n";
        for (int r = 0; r < 200; ++r)
            order += std::to_string(1000 + r) + "," + std::to_string(r % 7 + 1) + ",M" +
                     std::to_string(r) + ",D13," + (r % 3 ? "二樓" : "") + "\r\n";
        write_file(f.folder / "ORDER.CSV", order);
        write_file(f.folder / "STOCK.CSV", "長度\r\n12000\r\n");
        f.open();
        f.order()->setFocus();
        f.order()->setCurrentCell(1, 0);
        f.order()->paste_text(QStringLiteral("6000\t2\n6100\t3\n6200\t4\n6300\t5\n"));
        QCOMPARE(f.order()->filled_rows(), 203);
        f.press(QKeySequence::Undo);
        f.press(QKeySequence::Save);
        QCOMPARE(f.file("ORDER.CSV"), order);
    }

    void fills_down_finds_and_replaces() {
        Fixture f;
        f.open();
        f.order()->set_cells({{"1000", "1", "A", "D13"}, {"2000", "2", "B"}, {"3000", "3", "C"}});
        // Ctrl+D on a selection copies its top row down; on one cell, the cell above.
        f.order()->setFocus();
        f.order()->setCurrentCell(0, 3);
        f.order()->setRangeSelected(QTableWidgetSelectionRange(0, 3, 2, 3), true);
        f.press(QKeySequence(Qt::CTRL | Qt::Key_D));
        QCOMPARE(filled(f.order()), (Rows{{"1000", "1", "A", "D13"},
                                          {"2000", "2", "B", "D13"},
                                          {"3000", "3", "C", "D13"}}));
        f.order()->clearSelection();
        f.order()->setCurrentCell(1, 1);
        f.order()->fill_down();
        QCOMPARE(filled(f.order())[1][1], std::string("1"));
        f.press(QKeySequence::Undo);
        QCOMPARE(filled(f.order())[1][1], std::string("2"));

        // Ctrl+H over the current cell's column only, one step.
        f.order()->setCurrentCell(0, 3);
        f.press(QKeySequence(Qt::CTRL | Qt::Key_H));
        auto* dialog = f.control<FindReplaceDialog>("FindReplaceDialog");
        QTRY_VERIFY(dialog->isVisible());
        f.control<QLineEdit>("FindField")->setText(QStringLiteral("d13"));
        f.control<QLineEdit>("ReplaceField")->setText(QStringLiteral("D16"));
        QCOMPARE(dialog->replace_all(), 3);
        QCOMPARE(filled(f.order())[2][3], std::string("D16"));
        QVERIFY2(f.status().contains(QStringLiteral("取代了 3 格")), qPrintable(f.status()));
        f.press(QKeySequence::Undo);
        QCOMPARE(filled(f.order())[2][3], std::string("D13"));
        // Ctrl+F finds the next cell of the column that holds the text.
        f.order()->setCurrentCell(0, 2);
        f.press(QKeySequence::Find);
        f.control<QLineEdit>("FindField")->setText(QStringLiteral("c"));
        QVERIFY(dialog->find_next());
        QCOMPARE(f.order()->currentRow(), 2);
        f.control<QLineEdit>("FindField")->setText(QStringLiteral("Z"));
        QVERIFY(!dialog->find_next());
        QVERIFY2(f.status().contains(QStringLiteral("找不到「Z」")), qPrintable(f.status()));
        dialog->close();
    }

    // A click on a title sorts by its column, numbers by value, blank rows last; the file takes
    // the order only when saved, and Ctrl+Z puts the rows back.
    void sorts_by_a_click_on_a_title() {
        Fixture f;
        write_file(f.folder / "ORDER.CSV", bom +
                                               "長度,數量,編號\r\n900,1,B10\r\n12000,2,B2\r\n"
                                               "3000,3,B1\r\n");
        f.open();
        const std::string file = f.file("ORDER.CSV");
        QHeaderView* header = f.order()->horizontalHeader();
        const QPoint title(header->sectionViewportPosition(0) + 5, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
        QTRY_COMPARE(filled(f.order()),
                     (Rows{{"900", "1", "B10"}, {"3000", "3", "B1"}, {"12000", "2", "B2"}}));
        QCOMPARE(f.order()->rowCount(), 12);  // the blank rows stay, at the end
        QCOMPARE(f.file("ORDER.CSV"), file);
        // A second click: the other way.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
        QTRY_COMPARE(filled(f.order())[0][0], std::string("12000"));
        // Marks with their numbers as numbers.
        f.order()->sort_by(2, Qt::AscendingOrder);
        QCOMPARE(filled(f.order())[0][2], std::string("B1"));
        QCOMPARE(filled(f.order())[2][2], std::string("B10"));
        for (int i = 0; i < 3; ++i) f.press(QKeySequence::Undo);
        QCOMPARE(filled(f.order())[0][2], std::string("B10"));
        QVERIFY(!f.window->tables_changed());
        f.order()->sort_by(0, Qt::DescendingOrder);
        QVERIFY(f.window->save_tables());
        QCOMPARE(f.file("ORDER.CSV"),
                 bom + "長度,數量,編號\r\n12000,2,B2\r\n3000,3,B1\r\n900,1,B10\r\n");
    }

    void totals_the_order() {
        const QStringList titles{"長度", "數量", "編號", "號數"};
        QCOMPARE(
            order_totals_text(titles, {{"6000", "2", "A", "D13"}, {}, {"3000", "4", "", "D13"}}),
            QStringLiteral("2 列；共 6 支，總長 24,000，約 23.9 kg"));
        // A size without a standard mass: no weight; a row that does not read: counted apart.
        QCOMPARE(order_totals_text(titles, {{"6000", "2", "A", "X1"}, {"abc", "1"}}),
                 QStringLiteral("2 列；共 2 支，總長 12,000（1 列讀不出長度或數量，未計入）"));
        QCOMPARE(order_totals_text(titles, {}), QStringLiteral("0 列"));
        // Section headings and totals are what the plan reads them as, not rows it cannot read.
        QCOMPARE(order_totals_text(titles, {{"一樓"}, {"6000", "2", "A", "X1"}, {"小計", "2"}}),
                 QStringLiteral("3 列；共 2 支，總長 12,000（1 列分段標題、1 列合計，未計入）"));
        // The window's line follows the order.
        Fixture f;
        f.open();
        f.order()->set_cells({{"6000", "2"}, {"3000", "4"}});
        QTRY_COMPARE(f.control<QLabel>("OrderTotals")->text(),
                     QStringLiteral("2 列；共 6 支，總長 24,000"));
    }

    // At 1600 x 1000 a long order shows at least 25 rows; the tables grow with the window, and
    // the split and the size are kept for the next time.
    void gives_a_long_order_room() {
        TempFolder config;
        const QString settings_file = QString::fromStdString((config / "layout.ini").string());
        Fixture f;
        write_file(f.folder / "ORDER.CSV", "長度,數量\r\n");
        f.open();
        f.order()->set_cells(numbered_order(200));
        f.window->keep_layout_in(std::make_unique<QSettings>(settings_file, QSettings::IniFormat));
        f.window->resize(1600, 1000);
        QTest::qWait(50);
        PlanTable* order = f.order();
        const int rows = order->viewport()->height() / order->rowHeight(0);
        QVERIFY2(rows >= 25, qPrintable(QString::number(rows)));
        auto* split = f.control<QSplitter>("MainSplit");
        const QList<int> sizes{300, 650};
        split->setSizes(sizes);
        QTest::qWait(20);
        const QList<int> dragged = split->sizes();
        QVERIFY(f.window->close());
        f.open();
        f.window->keep_layout_in(std::make_unique<QSettings>(settings_file, QSettings::IniFormat));
        QCOMPARE(f.window->size(), QSize(1600, 1000));
        QCOMPARE(f.control<QSplitter>("MainSplit")->sizes(), dragged);
    }
};

}  // namespace rebarcut

QTEST_MAIN(rebarcut::PlanWindowEditingTest)
#include "plan_window_editing_test.moc"
