#include "window/plan_window.h"

#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "report/plan_fixtures.h"
#include "runtime/text_conversion.h"
#include "support/plan_window_fixture.h"
#include "window/pasted_cells.h"
#include "window/plan_drawing.h"
#include "window/plan_status.h"
#include "window/plan_table.h"
#include "window/tradeoff_plot.h"
#include "window/window_fonts.h"

namespace rebarcut {

namespace {

using testing::bom;
using testing::filled;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;
using Rows = testing::TableRows;

const std::string previous_plan = "an earlier plan\r\n";

// A window on a fresh data folder, with its messages and the addresses it opens recorded.
struct Fixture : testing::PlanWindowFixture {
    QList<QUrl> opened;
    QList<PlanWindow::UnsavedAnswer> answers;  ///< what the next questions on closing answer
    int questions = 0;

    Fixture() { open(); }
    /// (Re)opens the window, which loads the tables of the folder.
    void open() {
        make_window();
        window->set_url_opener([this](const QUrl& url) {
            opened.append(url);
            return true;
        });
        window->set_unsaved_question([this] {
            ++questions;
            return answers.isEmpty() ? PlanWindow::UnsavedAnswer::cancel : answers.takeFirst();
        });
    }

    QPushButton* plan_button() { return control<QPushButton>("PlanButton"); }
    QPushButton* stop_button() { return control<QPushButton>("StopButton"); }
    QString summary() { return control<QLabel>("SummaryLabel")->text(); }
    PlanDrawing* drawing() { return control<PlanDrawing>("PlanDrawing"); }

    /// Shows the plan of a run whose result is job, whatever the (small) tables say.
    void run_job(const JobPlan& job) {
        window->set_job([job](const PlanSettings& s, PlanProgress&) {
            PlanOutcome outcome;
            outcome.job = job;
            outcome.plan_file = s.plan_name;
            outcome.report_file = s.report_name;
            return outcome;
        });
        show();
        order()->set_cells({{"6000", "2"}});
        stock()->set_cells({{"12000"}});
        run();
    }
    /// Clicks the button and waits for the run to end.
    void run() {
        QSignalSpy ended(&*window, &PlanWindow::run_ended);
        QTest::mouseClick(plan_button(), Qt::LeftButton);
        QVERIFY2(window->is_running(), qPrintable(notices.join(u'\n')));
        QVERIFY(!plan_button()->isEnabled());
        QVERIFY(ended.wait(30000));
        QVERIFY(plan_button()->isEnabled());
        QVERIFY(!stop_button()->isEnabled());
    }
};

// Words of the Latin alphabet in a message, outside the cells it quotes: the window speaks
// Chinese.
bool has_english(QString message) {
    message.remove(QRegularExpression(QStringLiteral("「[^」]*」")));
    return message.contains(QRegularExpression(QStringLiteral("[A-Za-z]{2,}")));
}

}  // namespace

class PlanWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A page ended at the time limit is said in the status, by its file's name alone.
    void says_which_pages_ended_at_the_time_limit() {
        PlanOutcome outcome;
        QVERIFY(!plan_status_after(outcome).contains(QStringLiteral("到了時間限制")));
        outcome.cut_short = {"job/PLAN.HTML", "job/TAGS.HTML"};
        const QString status = plan_status_after(outcome);
        QVERIFY2(status.contains(QStringLiteral("\nPLAN.HTML 到了時間限制")), qPrintable(status));
        QVERIFY2(status.contains(QStringLiteral("\nTAGS.HTML 到了時間限制")), qPrintable(status));
        QVERIFY2(!status.contains(QStringLiteral("job/")), qPrintable(status));
    }

    void speaks_chinese() {
        Fixture f;
        QCOMPARE(f.window->windowTitle(), QStringLiteral("鋼筋下料計畫"));
        QCOMPARE(f.order()->horizontalHeaderItem(0)->text(), QStringLiteral("長度"));
        QCOMPARE(f.order()->horizontalHeaderItem(1)->text(), QStringLiteral("數量"));
        QCOMPARE(f.order()->horizontalHeaderItem(2)->text(), QStringLiteral("編號"));
        QCOMPARE(f.stock()->horizontalHeaderItem(0)->text(), QStringLiteral("長度"));
        QCOMPARE(f.stock()->horizontalHeaderItem(1)->text(), QStringLiteral("可用支數"));
        QCOMPARE(f.stock()->horizontalHeaderItem(2)->text(), QStringLiteral("單價"));
        QCOMPARE(f.plan_button()->text(), QStringLiteral("計算下料計畫"));
        QCOMPARE(f.control<QLineEdit>("KerfField")->text(), QStringLiteral("0"));
        // Traditional glyph forms for the Chinese, the desktop's face for digits.
        const QFont font = f.window->font();
        QVERIFY2(QStringList({"AR PL UKai TW", "AR PL KaitiM Big5", "Noto Sans CJK TC"})
                     .contains(chinese_family(font)),
                 qPrintable(chinese_family(font)));
        QCOMPARE(QFontInfo(font).family(), QFontInfo(QGuiApplication::font()).family());
        // No plan yet: nothing to open.
        QVERIFY(!f.control<QPushButton>("ReportButton")->isEnabled());
    }

    void loads_the_tables_of_the_data_folder() {
        Fixture f;
        write_file(
            f.folder / "ORDER.CSV",
            bom + "長度,數量,編號\r\n6000,2,B1\r\n\r\n\"2,5\"\r\n3000,4,\"B \"\"2\"\"\",extra\r\n");
        write_file(f.folder / "STOCK.CSV", "12000\n9000;5;8\n");
        f.open();
        // Every cell is shown: one beyond the header's columns gets a column without a title.
        QCOMPARE(filled(f.order()),
                 (Rows{{"6000", "2", "B1"}, {"2,5"}, {"3000", "4", "B \"2\"", "extra"}}));
        QCOMPARE(f.order()->titles(), (QStringList{"長度", "數量", "編號", ""}));
        QCOMPARE(filled(f.stock()), (Rows{{"12000"}, {"9000;5;8"}}));
        // A stock without a header gets the new table's columns.
        QCOMPARE(f.stock()->titles(), (QStringList{"長度", "可用支數", "單價", "號數", "單位重"}));
        // Room to type below what was loaded.
        QVERIFY(f.order()->rowCount() >= 12);
        QVERIFY(f.status().isEmpty());
    }

    void tells_of_a_table_it_cannot_read() {
        Fixture f;
        write_file(f.folder / "ORDER.CSV", "6000,2,\xFF\xFE\r\n");
        f.open();
        QVERIFY(f.status().contains(QStringLiteral("第 1 列")));
        QVERIFY(f.status().contains(QStringLiteral("UTF-8")));
        QVERIFY(filled(f.order()).empty());
    }

    void splits_pasted_text_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<QStringList>>("cells");
        QTest::newRow("one cell") << "6000" << QList<QStringList>{{"6000"}};
        QTest::newRow("rows and columns, CR LF, last line end")
            << "6000\t2\tB1\r\n3000\t4\tB2\r\n"
            << QList<QStringList>{{"6000", "2", "B1"}, {"3000", "4", "B2"}};
        QTest::newRow("LF, no last line end")
            << "6000\t2\n3000\t4" << QList<QStringList>{{"6000", "2"}, {"3000", "4"}};
        QTest::newRow("empty cells and a blank row")
            << "\t2\t\n\n9000" << QList<QStringList>{{"", "2", ""}, {""}, {"9000"}};
        QTest::newRow("quoted tab, line end and quote")
            << "\"a\tb\"\t\"two\r\nlines\"\t\"say \"\"hi\"\"\"\n"
            << QList<QStringList>{{"a\tb", "two lines", "say \"hi\""}};
        QTest::newRow("a quote inside a cell is text")
            << "B\"1\t2" << QList<QStringList>{{"B\"1", "2"}};
        QTest::newRow("nothing") << "" << QList<QStringList>{};
    }
    void splits_pasted_text() {
        QFETCH(QString, text);
        QFETCH(QList<QStringList>, cells);
        QCOMPARE(pasted_cells(text), cells);
    }

    void pastes_spreadsheet_rows_from_the_current_cell() {
        Fixture f;
        f.show();
        PlanTable* order = f.order();
        order->set_cells({{"1000", "1", "A"}, {}});
        order->setCurrentCell(1, 0);
        QApplication::clipboard()->setText(
            QStringLiteral("6000\t2\tB1\tD13\r\n3000\t4\tB2 箍筋\r\n2500\t1\r\n"));
        QTest::keySequence(order, QKeySequence::Paste);
        QCOMPARE(filled(order), (Rows{{"1000", "1", "A"},
                                      {"6000", "2", "B1", "D13"},
                                      {"3000", "4", "B2 箍筋"},
                                      {"2500", "1"}}));
        // Into the middle column, past the last row and the last column: rows are added, and a
        // column without a title, since nothing pasted is dropped.
        order->setCurrentCell(3, 1);
        order->paste_text(QStringLiteral("7\tC\tx\ty\n8\tD\n9\n"));
        QCOMPARE(order->rowCount(), 6);
        QCOMPARE(order->columnCount(), 5);
        QCOMPARE(filled(order), (Rows{{"1000", "1", "A"},
                                      {"6000", "2", "B1", "D13"},
                                      {"3000", "4", "B2 箍筋"},
                                      {"2500", "7", "C", "x", "y"},
                                      {"", "8", "D"},
                                      {"", "9"}}));
    }

    void goes_down_a_row_on_enter() {
        Fixture f;
        f.show();
        PlanTable* order = f.order();
        order->set_cells({{"6000", "2"}});
        order->setFocus();
        order->setCurrentCell(0, 1);
        order->editItem(order->item(0, 1));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("5"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(order->currentRow(), 1);
        QCOMPARE(order->currentColumn(), 1);
        QCOMPARE(order->rowCount(), 2);  // a row added at the end
        QCOMPARE(filled(order), (Rows{{"6000", "5"}}));
    }

    void adds_and_removes_rows() {
        Fixture f;
        PlanTable* stock = f.stock();
        stock->set_cells({{"12000"}, {"9000"}, {"6000"}});
        stock->setCurrentCell(0, 0);
        stock->add_row();
        QCOMPARE(stock->rowCount(), 4);
        QCOMPARE(stock->currentRow(), 1);
        QVERIFY(stock->row_blank(1));
        stock->clearSelection();
        stock->setRangeSelected(QTableWidgetSelectionRange(2, 0, 3, 1), true);
        stock->remove_selected_rows();
        QCOMPARE(filled(stock), (Rows{{"12000"}}));
        QCOMPARE(stock->rowCount(), 2);
        // The buttons do the same.
        QTest::mouseClick(f.control<QPushButton>("StockAdd"), Qt::LeftButton);
        QCOMPARE(stock->rowCount(), 3);
    }

    void selects_the_cell_that_is_wrong_data() {
        QTest::addColumn<Rows>("order");
        QTest::addColumn<Rows>("stock");
        QTest::addColumn<QString>("kerf");
        QTest::addColumn<QString>("table");  ///< the table whose cell is selected, or KerfField
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("message");
        const Rows stock{{"12000"}};
        const Rows order{{"6000", "2", "B1"}};
        QTest::newRow("length not a number")
            << Rows{{"6000", "2"}, {"abc", "1"}} << stock << "0"
            << "OrderTable" << 1 << 0 << "訂單第 2 列「長度」：「abc」不是數字";
        QTest::newRow("quantity not whole")
            << Rows{{"6000", "1.5", "B1"}} << stock << "0"
            << "OrderTable" << 0 << 1 << "訂單第 1 列「數量」：「1.5」不是整數的數量";
        QTest::newRow("quantity missing, after blank rows")
            << Rows{{"6000", "2"}, {}, {}, {"3000", "", "B2"}} << stock << "0"
            << "OrderTable" << 3 << 1 << "訂單第 4 列「數量」：缺少數量";
        QTest::newRow("quantity zero")
            << Rows{{"6000", "0"}} << stock << "0"
            << "OrderTable" << 0 << 1 << "「0」不是 1 到 1000000000 之間的數量";
        QTest::newRow("length zero") << Rows{{"0", "1"}} << stock << "0"
                                     << "OrderTable" << 0 << 0 << "「0」不是長度（須大於 0）";
        QTest::newRow("piece longer than every stock")
            << Rows{{"6000", "1"}, {"13000", "2", "C1 柱筋"}} << Rows{{"12000"}, {"9000"}} << "0"
            << "OrderTable" << 1 << 0
            << "裁切長度「13000」（C1 柱筋）比每一種供給長度都長（最長的是 12000）";
        QTest::newRow("available not whole")
            << order << Rows{{"12000"}, {"9000", "2.5"}} << "0"
            << "StockTable" << 1 << 1 << "供給表第 2 列「可用支數」：「2.5」不是整數的支數";
        QTest::newRow("cost not a number") << order << Rows{{"12000", "", "貴"}} << "0"
                                           << "StockTable" << 0 << 2 << "「貴」不是數字";
        QTest::newRow("stock length missing") << order << Rows{{"", "5"}} << "0"
                                              << "StockTable" << 0 << 0 << "缺少長度";
        QTest::newRow("kerf") << order << stock << "-3"
                              << "KerfField" << -1 << -1 << "鋸縫：「-3」不是鋸縫寬度";
        QTest::newRow("empty order") << Rows{{}, {}} << stock << "0"
                                     << "OrderTable" << 0 << 0 << "訂單：訂單沒有任何裁切長度";
        QTest::newRow("empty stock and no bar list")
            << order << Rows{} << "0"
            << "StockTable" << 0 << 0 << "TRAVONIK.CSV：無法開啟：找不到這個檔案或資料夾";
    }
    void selects_the_cell_that_is_wrong() {
        QFETCH(Rows, order);
        QFETCH(Rows, stock);
        QFETCH(QString, kerf);
        QFETCH(QString, table);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, message);
        Fixture f;
        write_file(f.folder / "PLAN.CSV", previous_plan);
        f.show();
        f.order()->set_cells(order);
        f.stock()->set_cells(stock);
        f.control<QLineEdit>("KerfField")->setText(kerf);
        QTest::mouseClick(f.plan_button(), Qt::LeftButton);
        QVERIFY(!f.window->is_running());
        QCOMPARE(f.notices.size(), 1);
        QVERIFY2(f.notices[0].contains(message), qPrintable(f.notices[0]));
        QCOMPARE(f.status(), f.notices[0]);
        if (!f.notices[0].contains(u"TRAVONIK.CSV"))
            QVERIFY2(!has_english(f.notices[0]), qPrintable(f.notices[0]));
        if (table == QLatin1String("KerfField")) {
            QVERIFY(f.control<QLineEdit>("KerfField")->hasFocus());
        } else {
            auto* t = f.control<PlanTable>(qPrintable(table));
            QVERIFY(t->hasFocus());
            QCOMPARE(t->currentRow(), row);
            QCOMPARE(t->currentColumn(), column);
        }
        // Nothing is run until the tables are right; what was typed is saved as it stands.
        QVERIFY(f.exists("ORDER.CSV"));
        QCOMPARE(f.file("PLAN.CSV"), previous_plan);
        QVERIFY(!f.exists("PLAN.HTML"));
        QVERIFY(f.control<QListWidget>("ProblemList")->isVisible());
        QCOMPARE(f.control<QListWidget>("ProblemList")->item(0)->text(), f.notices[0]);
    }

    void selects_a_mark_that_big5_cannot_hold() {
        TempFolder folder;
        PlanSettings settings = plan_settings_for_data_dir(folder.path());
        settings.encoding = Encoding::big5;
        PlanWindow window(settings);
        QStringList notices;
        window.set_failure_notice([&notices](const QString& m) { notices.append(m); });
        window.show();
        auto* order = window.findChild<PlanTable*>("OrderTable");
        order->set_cells({{"6000", "2", "柱筋"}, {}, {"3000", "1", "B2 \xF0\x9F\x98\x80"}});
        window.findChild<PlanTable*>("StockTable")->set_cells({{"12000"}});
        window.start_run();
        QVERIFY(!window.is_running());
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices[0].startsWith(QStringLiteral("訂單第 3 列「編號」：")),
                 qPrintable(notices[0]));
        QVERIFY2(notices[0].contains(QStringLiteral("無法以 Big5 編碼寫入")),
                 qPrintable(notices[0]));
        QCOMPARE(order->currentRow(), 2);
        QCOMPARE(order->currentColumn(), 2);
        QVERIFY(folder.entries().empty());
    }

    void saves_the_tables_and_shows_the_plan() {
        Fixture f;
        write_file(f.folder / "PLAN.CSV", previous_plan);
        f.show();
        f.order()->set_cells({{"6000", "4", "B1"}, {}, {" 4000 ", "3", "B2, 彎"}, {"3000", "2"}});
        f.stock()->set_cells({{"12000"}, {}, {"6000", "10", ""}});
        f.run();
        QVERIFY2(f.notices.isEmpty(), qPrintable(f.notices.join(u'\n')));
        // Saved as the reader reads them: a header, the rows that hold something, CR LF.
        QCOMPARE(f.file("ORDER.CSV"),
                 bom + "長度,數量,編號,號數\r\n6000,4,B1\r\n4000,3,\"B2, 彎\"\r\n3000,2\r\n");
        QCOMPARE(f.file("STOCK.CSV"),
                 bom + "長度,可用支數,單價,號數,單位重\r\n12000\r\n6000,10\r\n");
        // 4 x 6000 + 3 x 4000 + 2 x 3000 = 42000: four bars of 12000, none wasted... but one
        // of 4000 and a 3000 leave 5000: the plan says what it found.
        const PlanOutcome& outcome = *f.window->outcome();
        QVERIFY(f.file("PLAN.CSV") != previous_plan);
        QVERIFY(f.file("PLAN.CSV").starts_with(bom + "號數,方案,支數,供給尺寸"));
        QCOMPARE(totals_of(outcome.job).ordered, 42000);
        QVERIFY(f.summary().contains(QStringLiteral("訂購總長")));
        QVERIFY(f.summary().contains(QStringLiteral("42000")));
        QVERIFY(f.summary().contains(totals_of(outcome.job).optimal
                                         ? QStringLiteral("已證明最佳")
                                         : QStringLiteral("與下限差距")));
        QVERIFY(f.status().contains(QStringLiteral("PLAN.CSV")));
        // Every bar is drawn with its count.
        std::int64_t bars = 0;
        int drawn = 0;
        for (const PlanDrawing::Item& item : f.drawing()->items()) {
            if (!item.bar) continue;
            ++drawn;
            bool counted = false;
            for (const BarLabel& label : item.bar->labels) {
                if (label.place != LabelPlace::count) continue;
                counted = true;
                QVERIFY(label.text.starts_with("× "));
                QVERIFY(label.text.ends_with(" 支"));
                bars += std::stoll(label.text.substr(std::string("× ").size()));
            }
            QVERIFY(counted);
        }
        QVERIFY(drawn > 0);
        QCOMPARE(bars, totals_of(outcome.job).bars);
    }

    void takes_the_text_of_a_cell_being_typed() {
        Fixture f;
        f.show();
        f.stock()->set_cells({{"12000"}});
        PlanTable* order = f.order();
        order->setFocus();
        order->setCurrentCell(0, 0);
        order->editItem(order->item(0, 0));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("5000"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("3"));
        // The quantity's editor is still open when the button is clicked.
        f.run();
        QCOMPARE(f.file("ORDER.CSV"), bom + "長度,數量,編號,號數\r\n5000,3\r\n");
        QCOMPARE(totals_of(f.window->outcome()->job).bars, 2);
    }

    void uses_the_bar_list_when_the_stock_table_is_empty() {
        Fixture f;
        write_file(f.folder / "TRAVONIK.CSV", "2\r\n10,7\r\n2\r\n3,4\r\n");
        write_file(f.folder / "STOCK.CSV", bom + "長度\r\n100\r\n");
        f.open();
        f.show();
        f.stock()->set_cells({});
        f.order()->set_cells({{"3", "3"}, {"4", "1"}});
        f.run();
        QVERIFY2(f.notices.isEmpty(), qPrintable(f.notices.join(u'\n')));
        // The empty table is saved as no stock file; the plan cuts from 10 and 7.
        QVERIFY(!f.exists("STOCK.CSV"));
        const Plan& plan = f.window->outcome()->job.sizes.at(0).plan;
        QCOMPARE(plan.stock.size(), std::size_t{2});
        QCOMPARE(plan.stock_used, 14);  // 3 + 4 from one bar of 7, 3 + 3 from another
    }

    void applies_the_kerf() {
        Fixture f;
        f.show();
        f.order()->set_cells({{"6000", "2"}});
        f.stock()->set_cells({{"12000"}});
        f.control<QLineEdit>("KerfField")->setText(QStringLiteral("5"));
        f.run();
        // With a cut of 5 two pieces of 6000 no longer fit one bar of 12000.
        QCOMPARE(totals_of(f.window->outcome()->job).bars, 2);
        QVERIFY(f.summary().contains(QStringLiteral("鋸縫")));
    }

    void shows_a_shortage() {
        Fixture f;
        f.show();
        f.order()->set_cells({{"6000", "5", "B1"}});
        f.stock()->set_cells({{"12000", "1"}});
        // The shortage is proven by the bound at once; a plan short of pieces is never good
        // enough to end early, so a short limit keeps a loaded machine within the wait.
        f.control<QLineEdit>("TimeLimitField")->setText(QStringLiteral("1"));
        f.run();
        QVERIFY(f.summary().contains(QStringLiteral("缺料")));
        QVERIFY(f.summary().contains(QStringLiteral("6000 B1：缺 3 支")));
        QVERIFY(f.status().contains(QStringLiteral("供給不足")));
        QVERIFY(f.summary().contains(QStringLiteral("已證明庫存不足")));
    }

    void says_when_a_shortage_is_not_proven() {
        // Six bars of 100 cut exactly into these pieces; with no time the greedy plans leave
        // one out, which the stock could have cut.
        Fixture f;
        f.show();
        f.order()->set_cells({{"51", "1"},
                              {"39", "1"},
                              {"38", "1"},
                              {"36", "2"},
                              {"35", "3"},
                              {"34", "1"},
                              {"33", "1"},
                              {"32", "2"},
                              {"31", "1"},
                              {"29", "2"},
                              {"28", "1"},
                              {"26", "1"},
                              {"21", "1"}});
        f.stock()->set_cells({{"100", "6"}});
        f.control<QLineEdit>("TimeLimitField")->setText(QStringLiteral("0"));
        f.run();
        QVERIFY(totals_of(f.window->outcome()->job).short_of_stock);
        QVERIFY(f.summary().contains(QStringLiteral("缺料未證明")));
        QVERIFY(!f.summary().contains(QStringLiteral("已證明")));
        QVERIFY(f.status().contains(QStringLiteral("可能仍有")));
        QVERIFY(!f.status().contains(QStringLiteral("供給不足")));
    }

    void stops_a_run_and_keeps_the_old_files() {
        Fixture f;
        write_file(f.folder / "PLAN.CSV", previous_plan);
        write_file(f.folder / "PLAN.HTML", previous_plan);
        std::atomic<bool> started{false};
        // A run that thinks until it is told to stop, then ends as run_plan would.
        f.window->set_job([&started](const PlanSettings& s, PlanProgress& p) {
            started = true;
            while (!p.stop_requested.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return run_plan(s, p);
        });
        f.show();
        f.order()->set_cells({{"6000", "2"}});
        f.stock()->set_cells({{"12000"}});
        QSignalSpy ended(&*f.window, &PlanWindow::run_ended);
        QTest::mouseClick(f.plan_button(), Qt::LeftButton);
        QVERIFY(f.window->is_running());
        QTRY_VERIFY(started.load());
        // The window answers while the run goes on, and starts no second one.
        QVERIFY(!f.plan_button()->isEnabled());
        QVERIFY(f.stop_button()->isEnabled());
        QTRY_VERIFY(f.status().startsWith(QStringLiteral("計算中")));
        f.window->start_run();
        QTest::mouseClick(f.stop_button(), Qt::LeftButton);
        QVERIFY(ended.wait(20000));
        QCOMPARE(ended.count(), 1);
        QVERIFY(f.notices.isEmpty());
        QVERIFY(f.status().contains(QStringLiteral("已停止")));
        QCOMPARE(f.file("PLAN.CSV"), previous_plan);
        QCOMPARE(f.file("PLAN.HTML"), previous_plan);
        QVERIFY(!f.window->outcome());
        QVERIFY(f.plan_button()->isEnabled());
    }

    void stops_the_solver_while_it_thinks() {
        Fixture f;
        write_file(f.folder / "PLAN.CSV", previous_plan);
        f.show();
        // Sixty scattered lengths and stock that costs more than its length: the solver looks
        // for a better plan until its time limit.
        std::minstd_rand random(3);
        Rows order;
        for (int i = 0; i < 60; ++i) {
            const unsigned length = 700 + random() % 4501, quantity = 1 + random() % 40;
            order.push_back(
                {std::to_string(length), std::to_string(quantity), "M" + std::to_string(i)});
        }
        f.order()->set_cells(order);
        f.stock()->set_cells({{"12000"}, {"9000", "", "9100"}, {"6000", "", "6150"}});
        // No gap: a plan within 0.01% of its bound would end the solve before the integer step.
        f.control<QLineEdit>("GapField")->setText(QStringLiteral("0"));
        QSignalSpy ended(&*f.window, &PlanWindow::run_ended);
        QTest::mouseClick(f.plan_button(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(f.status().contains(QStringLiteral("找整數支數的計畫")), 9000);
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(f.stop_button(), Qt::LeftButton);
        QVERIFY(ended.wait(20000));
        qInfo("the solver stopped %lld ms after the click",
              static_cast<long long>(clock.elapsed()));
        QVERIFY(f.status().contains(QStringLiteral("已停止")));
        QCOMPARE(f.file("PLAN.CSV"), previous_plan);
        QVERIFY(f.notices.isEmpty());
    }

    // PLAN.HTML a named pipe that nobody reads: the run waits to write it, and 停止 must end
    // that wait, give the buttons back and leave PLAN.CSV as it was.
    void stops_a_run_that_waits_for_a_reader() {
        Fixture f;
        write_file(f.folder / "PLAN.CSV", previous_plan);
        QVERIFY(::mkfifo((f.folder / "PLAN.HTML").c_str(), 0600) == 0);
        f.show();
        f.order()->set_cells({{"6000", "4", "B6"}});
        f.stock()->set_cells({{"12000"}});
        QSignalSpy ended(&*f.window, &PlanWindow::run_ended);
        QTest::mouseClick(f.plan_button(), Qt::LeftButton);
        QTest::qWait(500);
        QVERIFY(f.window->is_running());
        QTest::mouseClick(f.stop_button(), Qt::LeftButton);
        QVERIFY(ended.wait(5000));
        QVERIFY(f.status().contains(QStringLiteral("已停止")));
        QVERIFY(f.plan_button()->isEnabled());
        QCOMPARE(f.file("PLAN.CSV"), previous_plan);
        QVERIFY(f.notices.isEmpty());
    }

    void runs_a_second_time() {
        Fixture f;
        f.show();
        f.order()->set_cells({{"6000", "2"}});
        f.stock()->set_cells({{"12000"}});
        f.run();
        QCOMPARE(totals_of(f.window->outcome()->job).bars, 1);
        const std::string first = f.file("PLAN.CSV");
        f.order()->set_cells({{"6000", "2"}, {"4000", "3", "B2"}});
        f.run();
        QVERIFY(f.notices.isEmpty());
        QCOMPARE(totals_of(f.window->outcome()->job).bars, 2);
        QVERIFY(f.file("PLAN.CSV") != first);
        QVERIFY(f.summary().contains(QStringLiteral("2 支")));
        QVERIFY(f.file("ORDER.CSV").ends_with("4000,3,B2\r\n"));
    }

    void tells_of_a_plan_file_it_cannot_write() {
        Fixture f;
        std::filesystem::create_directory(f.folder / "PLAN.CSV");
        f.show();
        f.order()->set_cells({{"6000", "2"}});
        f.stock()->set_cells({{"12000"}});
        f.run();
        QCOMPARE(f.notices.size(), 1);
        QVERIFY2(f.notices[0].contains(QStringLiteral("PLAN.CSV")), qPrintable(f.notices[0]));
        QVERIFY2(f.notices[0].contains(QStringLiteral("無法")), qPrintable(f.notices[0]));
        // The system's reason in Chinese too, and nothing else in English but the file's path.
        QString words = f.notices[0];
        words.remove(QString::fromStdString((f.folder / "PLAN.CSV").string()));
        QVERIFY2(!has_english(words), qPrintable(f.notices[0]));
        QVERIFY(!f.window->outcome());
    }

    void scrolls_through_many_patterns() {
        Fixture f;
        f.show();
        // Pairs that fill a bar exactly: many patterns, and a plan that meets its bound at once.
        Rows order;
        for (int i = 0; i < 15; ++i) {
            order.push_back({std::to_string(5000 + 70 * i), "2", "A" + std::to_string(i)});
            order.push_back({std::to_string(7000 - 70 * i), "2", "B" + std::to_string(i)});
        }
        f.order()->set_cells(order);
        f.stock()->set_cells({{"12000"}});
        f.run();
        auto* area = f.control<QScrollArea>("DrawingArea");
        QTRY_VERIFY(area->verticalScrollBar()->maximum() > 0);
        QVERIFY(f.drawing()->height() > area->viewport()->height());
        // The bars take the room there is: none reaches past the visible width.
        for (const PlanDrawing::Item& item : f.drawing()->items())
            if (item.bar) QVERIFY(item.bar->width <= area->viewport()->width());
    }

    void opens_the_report() {
        Fixture f;
        f.show();
        auto* button = f.control<QPushButton>("ReportButton");
        f.window->open_report();
        QCOMPARE(f.notices.size(), 1);
        QVERIFY(f.opened.isEmpty());
        write_file(f.folder / "PLAN.HTML", "<html></html>");
        f.order()->set_cells({{"6000", "2"}});
        f.stock()->set_cells({{"12000"}});
        f.run();
        QVERIFY(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(f.opened.size(), 1);
        QCOMPARE(f.opened[0],
                 QUrl::fromLocalFile(QString::fromStdString((f.folder / "PLAN.HTML").string())));
    }

    // TAGS.HTML opens as the report does; while there is none its button is off and says why.
    void opens_the_tags() {
        Fixture f;
        f.show();
        auto* button = f.control<QPushButton>("TagsButton");
        QVERIFY(!button->isEnabled());
        QVERIFY(button->toolTip().contains(QStringLiteral("還沒有 TAGS.HTML")));
        f.window->open_tags();
        QCOMPARE(f.notices.size(), 1);
        QVERIFY(f.notices[0].contains(QStringLiteral("TAGS.HTML")));
        QVERIFY(f.opened.isEmpty());
        f.order()->set_cells({{"6000", "2", "B1"}});
        f.stock()->set_cells({{"12000"}});
        f.run();
        QVERIFY(f.exists("TAGS.HTML"));
        QVERIFY(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(f.opened, QList<QUrl>{QUrl::fromLocalFile(
                               QString::fromStdString((f.folder / "TAGS.HTML").string()))});
        // Moved away since, it is said, not opened.
        std::filesystem::remove(f.folder / "TAGS.HTML");
        f.window->open_tags();
        QCOMPARE(f.notices.size(), 2);
        QCOMPARE(f.opened.size(), 1);
        QVERIFY(!button->isEnabled());
        // No browser: the message says where the tags are.
        f.run();
        f.window->set_url_opener([](const QUrl&) { return false; });
        f.window->open_tags();
        QCOMPARE(f.notices.size(), 3);
        QVERIFY(f.notices[2].contains(QStringLiteral("標籤在")));
    }

    void saves_the_tables_without_a_run() {
        Fixture f;
        f.show();
        f.order()->set_cells({{"6000", "2"}});
        f.stock()->set_cells({{"12000"}});
        QVERIFY(f.window->tables_changed());
        QTest::mouseClick(f.control<QPushButton>("SaveButton"), Qt::LeftButton);
        QVERIFY(f.notices.isEmpty());
        QVERIFY(!f.window->tables_changed());
        QVERIFY(!f.window->is_running());
        QCOMPARE(f.folder.entries(), (std::vector<std::string>{"ORDER.CSV", "STOCK.CSV"}));
        QCOMPARE(f.file("ORDER.CSV"), bom + "長度,數量,編號,號數\r\n6000,2\r\n");
    }

    // Half-fixed work is saved as typed: the problem is listed under the tables, its cell
    // marked, until it is fixed; no plan is made meanwhile.
    void saves_what_was_typed_and_lists_its_problems() {
        Fixture f;
        f.show();
        f.order()->set_cells({{"6000", "2"}, {"6 m", "1", "B2"}});
        f.stock()->set_cells({{"12000"}});
        QVERIFY(f.window->save_tables());
        QVERIFY(f.notices.isEmpty());
        QVERIFY(!f.window->tables_changed());
        QCOMPARE(f.file("ORDER.CSV"), bom + "長度,數量,編號,號數\r\n6000,2\r\n6 m,1,B2\r\n");
        auto* list = f.control<QListWidget>("ProblemList");
        QVERIFY(list->isVisible());
        QCOMPARE(list->count(), 1);
        QVERIFY2(list->item(0)->text().startsWith(QStringLiteral("訂單第 2 列「長度」：「6 m」")),
                 qPrintable(list->item(0)->text()));
        QVERIFY2(f.status().contains(list->item(0)->text()), qPrintable(f.status()));
        const auto marked = [&](int row, int column) {
            return f.order()->item(row, column)->background().style() != Qt::NoBrush;
        };
        QVERIFY(marked(1, 0));
        QVERIFY(!marked(0, 0));
        // A click on the problem goes to its cell.
        f.order()->setCurrentCell(0, 2);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(0)).center());
        QCOMPARE(f.order()->currentRow(), 1);
        QCOMPARE(f.order()->currentColumn(), 0);
        QTest::mouseClick(f.plan_button(), Qt::LeftButton);
        QVERIFY(!f.window->is_running());
        QCOMPARE(f.notices.size(), 1);
        // Fixed, it goes from the list and the cell.
        f.order()->item(1, 0)->setText(QStringLiteral("6000"));
        QTRY_VERIFY(!list->isVisible());
        QVERIFY(!marked(1, 0));
        f.run();
        QVERIFY(f.window->outcome());
    }

    // Every problem at once, up to the reader's list; those beyond it counted on its last line.
    void lists_every_problem_at_once() {
        Fixture f;
        f.show();
        Rows order;
        for (int r = 0; r < 60; ++r) order.push_back({"x" + std::to_string(r), "1"});
        f.order()->set_cells(order);
        f.stock()->set_cells({{"12000"}});
        QVERIFY(f.window->save_tables());
        auto* list = f.control<QListWidget>("ProblemList");
        QCOMPARE(list->count(), static_cast<int>(max_listed_problems) + 1);
        QVERIFY2(list->item(49)->text().startsWith(QStringLiteral("訂單第 50 列「長度」")),
                 qPrintable(list->item(49)->text()));
        QVERIFY2(list->item(50)->text().contains(QStringLiteral("另有 10 個問題")),
                 qPrintable(list->item(50)->text()));
        QVERIFY2(f.status().contains(QStringLiteral("還有 60 個問題")), qPrintable(f.status()));
        // The last line goes nowhere; a problem goes to its cell.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(1)).center());
        QCOMPARE(f.order()->currentRow(), 1);
    }

    void asks_before_closing_with_changed_tables() {
        Fixture f;
        f.show();
        // Nothing changed: no question.
        QVERIFY(f.window->close());
        QCOMPARE(f.questions, 0);
        f.show();
        f.order()->set_cells({{"6000", "2"}});
        f.stock()->set_cells({{"12000"}});
        f.answers = {PlanWindow::UnsavedAnswer::cancel};
        QVERIFY(!f.window->close());
        QCOMPARE(f.questions, 1);
        QVERIFY(f.folder.entries().empty());
        // A table that is not right yet is saved as typed, and the window closes.
        f.order()->set_cells({{"6000", "zwei"}});
        f.answers = {PlanWindow::UnsavedAnswer::save};
        QVERIFY(f.window->close());
        QVERIFY(f.notices.isEmpty());
        QCOMPARE(f.file("ORDER.CSV"), bom + "長度,數量,編號,號數\r\n6000,zwei\r\n");
        // A setting that does not read is not saved, and keeps the window open on it.
        f.open();
        f.show();
        f.control<QLineEdit>("TimeLimitField")->setText(QStringLiteral("forever"));
        f.order()->set_cells({{"6000", "2"}});
        f.answers = {PlanWindow::UnsavedAnswer::save};
        QVERIFY(!f.window->close());
        QVERIFY(!f.exists("PLAN.INI"));
        f.control<QLineEdit>("TimeLimitField")->setText(QStringLiteral("10"));
        f.answers = {PlanWindow::UnsavedAnswer::save};
        QVERIFY(f.window->close());
        QCOMPARE(f.file("ORDER.CSV"), bom + "長度,數量,編號,號數\r\n6000,2\r\n");
        // Closing without saving leaves the files as they were.
        f.open();
        f.show();
        f.order()->set_cells({{"7000", "1"}});
        f.answers = {PlanWindow::UnsavedAnswer::discard};
        QVERIFY(f.window->close());
        QCOMPARE(f.file("ORDER.CSV"), bom + "長度,數量,編號,號數\r\n6000,2\r\n");
        QCOMPARE(f.questions, 5);
    }

    void shows_a_job_a_tab_per_size() {
        Fixture f;
        // The run's result is a job of three sizes, whatever the tables say.
        f.run_job(testing::three_size_job());
        auto* tabs = f.control<QTabWidget>("ResultTabs");
        QStringList titles;
        for (int i = 0; i < tabs->count(); ++i) titles << tabs->tabText(i);
        QCOMPARE(titles, (QStringList{QStringLiteral("合計"), QStringLiteral("號數 D13"),
                                      QStringLiteral("號數 D16"), QStringLiteral("號數 D25")}));
        QVERIFY(tabs->tabBar()->isVisible());
        // The totals first: each size's bars per length, and the offcuts kept.
        const QString totals = tabs->widget(0)->findChild<QLabel*>("SummaryLabel")->text();
        QVERIFY(totals.contains(QStringLiteral("D13 12000 × 17 支，202.78 kg")));
        QVERIFY(totals.contains(QStringLiteral("餘料")));
        QVERIFY(!tabs->widget(0)->findChild<PlanDrawing*>());
        // Each size: its summary, its bars, and under them its cut list.
        for (int i = 1; i < tabs->count(); ++i) {
            QWidget* page = tabs->widget(i);
            auto* drawing = page->findChild<PlanDrawing*>();
            QVERIFY(drawing && drawing->plan());
            QCOMPARE(drawing->plan()->order.front().size,
                     f.window->outcome()->job.sizes[i - 1].size);
            const QString cuts = page->findChild<QLabel*>("CutList")->text();
            QVERIFY(cuts.contains(QStringLiteral("切料單")));
            QVERIFY(cuts.contains(QStringLiteral("訂單核對")));
        }
        const QString d13 = tabs->widget(1)->findChild<QLabel*>("CutList")->text();
        QVERIFY(d13.contains(QStringLiteral("3. 1200 S1 箍筋 → 7400")));
        QVERIFY(d13.contains(QStringLiteral("<b>餘料 2700</b>")));

        // A plan of an order without sizes is one tab, its bar hidden, as before.
        f.window->set_job(run_plan);
        f.run();
        QCOMPARE(tabs->count(), 1);
        QVERIFY(!tabs->tabBar()->isVisible());
    }

    // A size's patterns against cost, found with a setup cost, drawn over its bars: fewer
    // patterns to the left, dearer higher, the plan's own point filled; a size without them
    // has no plot.
    void plots_the_patterns_against_cost() {
        Fixture f;
        JobPlan job = testing::three_size_job();
        SetupTradeoff& t = job.sizes.at(1).setups;
        t.points = {{9, 100000, 100000, 10, "plan"},
                    {6, 100500, 100500, 11, "integer"},
                    {4, 103000, 103000, 12, "sequential"}};
        t.chosen = 1;
        f.run_job(job);
        auto* tabs = f.control<QTabWidget>("ResultTabs");
        QCOMPARE(tabs->count(), 4);
        for (int i : {1, 3}) QVERIFY(!tabs->widget(i)->findChild<TradeoffPlot*>());
        tabs->setCurrentIndex(2);
        auto* plot = tabs->widget(2)->findChild<TradeoffPlot*>();
        QVERIFY(plot);
        QTRY_VERIFY(plot->isVisible() && plot->width() > 0);
        const QPointF most = plot->point_at(0), chosen = plot->point_at(1),
                      fewest = plot->point_at(2);
        QVERIFY(fewest.x() < chosen.x() && chosen.x() < most.x());
        QVERIFY(fewest.y() < chosen.y() && chosen.y() < most.y());  // dearer is higher
        QVERIFY(plot->rect().contains(most.toPoint()) && plot->rect().contains(fewest.toPoint()));
        // The plan's own point is filled: dark at its centre, the others light.
        const QImage image = plot->grab().toImage();
        const auto gray_at = [&](QPointF p) {
            return qGray(image.pixel((p * image.devicePixelRatio()).toPoint()));
        };
        QVERIFY(gray_at(chosen) < 96);
        QVERIFY(gray_at(most) > 160);
        QVERIFY(gray_at(fewest) > 160);
        // Above the bars it chose, in the same scrolling column.
        auto* drawing = tabs->widget(2)->findChild<PlanDrawing*>();
        QVERIFY(plot->mapTo(tabs, QPoint()).y() < drawing->mapTo(tabs, QPoint()).y());
    }

    // An order of one size with lots shows no totals tab: its lots' figures and what cutting by
    // lot costs follow the size's summary.
    void shows_the_lots_of_a_job_of_one_size() {
        Fixture f;
        write_file(f.folder / "ORDER.CSV",
                   "樓層,長度,數量,編號\r\n1F,5000,3,B1\r\n2F,5000,3,B1\r\n2F,2000,2,S1\r\n");
        write_file(f.folder / "STOCK.CSV", "長度\r\n12000\r\n");
        f.open();
        f.show();
        f.run();
        QVERIFY2(f.notices.isEmpty(), qPrintable(f.notices.join(u'\n')));
        QString summary = f.summary();
        for (const char* row : {"跨樓層", "分批下料成本", "全案一起"})
            QVERIFY2(summary.contains(QString::fromUtf8(row)), row);
        QTest::mouseClick(f.control<QCheckBox>("ByLotBox"), Qt::LeftButton);
        f.run();
        QVERIFY(f.window->outcome()->job.by_lot);
        summary = f.summary();
        for (const char* row : {"依樓層分批", "1F：", "2F：", "分批下料成本"})
            QVERIFY2(summary.contains(QString::fromUtf8(row)), row);
        QVERIFY(!summary.contains(QStringLiteral("跨樓層")));
    }

    // A schedule as a Traditional-Chinese desktop's spreadsheet saves it: Big5, its own column
    // order, a bar size and remarks. Every column is shown, and saved as it was, in Big5.
    void keeps_a_shops_order_as_it_was() {
        Fixture f;
        const std::string order = *encode_text(
            "編號,號數,長度,數量,備註\r\nB1 柱主筋,D13,3450,24, 轉角 兩支 \r\nB2,D10,2750,40,\r\n",
            Encoding::big5);
        write_file(f.folder / "ORDER.CSV", order);
        write_file(f.folder / "STOCK.CSV", "12000\n");
        f.open();
        QCOMPARE(f.order()->titles(), (QStringList{"編號", "號數", "長度", "數量", "備註"}));
        QCOMPARE(filled(f.order()), (Rows{{"B1 柱主筋", "D13", "3450", "24", " 轉角 兩支 "},
                                          {"B2", "D10", "2750", "40"}}));
        QVERIFY2(f.status().contains(QStringLiteral("Big5")), qPrintable(f.status()));
        f.show();
        f.run();
        QVERIFY2(f.notices.isEmpty(), qPrintable(f.notices.join(u'\n')));
        // Saved in Big5, with the remark exactly as typed and every row as wide as the header,
        // as the file had them; the plan has both rows.
        QCOMPARE(f.file("ORDER.CSV"), order);
        QCOMPARE(totals_of(f.window->outcome()->job).ordered, 3450 * 24 + 2750 * 40);
        // Sizes by diameter: D10 before D13.
        QCOMPARE(f.window->outcome()->job.sizes.at(1).plan.order[0].size, std::string("D13"));
    }

    // A schedule's title lines, sections and totals: the title above the header stays in the file
    // and names the window; the sections and totals are rows of the table, read by the plan.
    void keeps_a_schedules_title_sections_and_totals() {
        Fixture f;
        const std::string order =
            "工程名稱：信義路住宅\r\n編號,規格,長度,支數\r\n一樓,,,\r\nB1,#7,3450,24\r\n"
            "B2,D22,2750,40\r\n小計,,,64\r\n";
        write_file(f.folder / "ORDER.CSV", order);
        write_file(f.folder / "STOCK.CSV", "規格,定尺,庫存\r\nD22,12000,\r\n");
        f.open();
        QCOMPARE(f.order()->titles(), (QStringList{"編號", "規格", "長度", "支數"}));
        QVERIFY(f.window->windowTitle().startsWith(QStringLiteral("工程名稱：信義路住宅")));
        QVERIFY2(f.status().contains(QStringLiteral("工程：工程名稱：信義路住宅")),
                 qPrintable(f.status()));
        f.show();
        f.run();
        QVERIFY2(f.notices.isEmpty(), qPrintable(f.notices.join(u'\n')));
        QCOMPARE(f.file("ORDER.CSV"), bom + order);
        // #7 and D22 are one size, the section the rows' group.
        const JobPlan& job = f.window->outcome()->job;
        QCOMPARE(job.sizes.size(), std::size_t{1});
        QCOMPARE(job.sizes[0].plan.order[0].row_group, std::string("一樓"));
        QVERIFY2(f.status().contains(QStringLiteral("略過 1 列合計")), qPrintable(f.status()));
    }

    // Rows that today's window dropped or rewrote: a first row it took for a header, a semicolon
    // file with decimal commas (saved with its own separator, so that they stay decimals).
    void keeps_first_rows_and_decimal_commas() {
        Fixture f;
        write_file(f.folder / "ORDER.CSV", "３４５０,24,B1\r\n2750,40,B2\r\n");
        write_file(f.folder / "STOCK.CSV", "長度;單價\r\n12000;1,5\r\n");
        f.open();
        QCOMPARE(filled(f.order()), (Rows{{"３４５０", "24", "B1"}, {"2750", "40", "B2"}}));
        f.show();
        f.run();
        QVERIFY2(f.notices.isEmpty(), qPrintable(f.notices.join(u'\n')));
        QCOMPARE(f.file("ORDER.CSV"),
                 bom + "長度,數量,編號,號數\r\n３４５０,24,B1\r\n2750,40,B2\r\n");
        // A cell with a comma is quoted, so that no reader takes the comma for the separator.
        QCOMPARE(f.file("STOCK.CSV"), bom + "長度;單價\r\n12000;\"1,5\"\r\n");
        QCOMPARE(totals_of(f.window->outcome()->job).ordered, 3450 * 24 + 2750 * 40);
    }

    // A first row that is no good header (numbers typed badly, names the plan does not know) is
    // shown as a row to put right, since a column's title cannot be typed.
    void shows_a_bad_first_row_as_a_row() {
        Fixture f;
        write_file(f.folder / "ORDER.CSV", "3450mm,24支,B1\r\n2750,40,B2\r\n");
        f.open();
        QCOMPARE(f.order()->titles(), (QStringList{"長度", "數量", "編號", "號數"}));
        QCOMPARE(filled(f.order()), (Rows{{"3450mm", "24支", "B1"}, {"2750", "40", "B2"}}));
        QVERIFY2(f.status().contains(QStringLiteral("「3450mm」不是數字")), qPrintable(f.status()));
        f.show();
        f.order()->item(0, 0)->setText(QStringLiteral("3450"));
        f.order()->item(0, 1)->setText(QStringLiteral("24"));
        f.stock()->set_cells({{"12000"}});
        f.run();
        QVERIFY2(f.notices.isEmpty(), qPrintable(f.notices.join(u'\n')));
        QCOMPARE(f.file("ORDER.CSV"), bom + "長度,數量,編號,號數\r\n3450,24,B1\r\n2750,40,B2\r\n");
    }

    // A column named with a typo is read once it is renamed in the window; the file's header then
    // says the new name.
    void renames_a_column() {
        Fixture f;
        write_file(f.folder / "ORDER.CSV", "長度,數量,鋼筋號\r\n3450,24,D13\r\n");
        write_file(f.folder / "STOCK.CSV", "12000\r\n");
        f.open();
        f.show();
        f.order()->rename_column(2, QStringLiteral("號數"));
        QVERIFY(f.window->tables_changed());
        f.run();
        QCOMPARE(f.window->outcome()->job.sizes.at(0).plan.order[0].size, std::string("D13"));
        QCOMPARE(f.file("ORDER.CSV"), bom + "長度,數量,號數\r\n3450,24,D13\r\n");
    }

    // The window's checks are the reader's, worded in Chinese, with what to write.
    void refuses_what_the_reader_refuses_data() {
        QTest::addColumn<Rows>("order");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("message");
        QTest::newRow("unit")
            << Rows{{"3450mm", "24", "B1"}} << 0 << 0
            << "訂單第 1 列「長度」：「3450mm」不是數字；請只寫數字，不加單位（3450）";
        QTest::newRow("letter O")
            << Rows{{"6OOO", "24"}} << 0 << 0
            << "「6OOO」不是數字；其中的「O」是英文字母，應該是數字 0（6000）";
        QTest::newRow("thousands")
            << Rows{{"3,450", "24"}} << 0 << 0 << "請不要加千位分隔符號（3450）";
        QTest::newRow("nan") << Rows{{"nan", "24"}} << 0 << 0 << "請寫成一般的十進位數字";
        QTest::newRow("a cell beyond the columns")
            << Rows{{"1200", "40", "B1", "", " 2F"}} << 0 << 4
            << "訂單第 1 列「第 5 欄」：「2F」超出了標題列所列的 4 欄；含逗號的編號須加上引號：\""
               "B1,, 2F\"";
    }
    void refuses_what_the_reader_refuses() {
        QFETCH(Rows, order);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, message);
        Fixture f;
        f.show();
        f.order()->set_cells(order);
        f.stock()->set_cells({{"12000"}});
        QTest::mouseClick(f.plan_button(), Qt::LeftButton);
        QVERIFY(!f.window->is_running());
        QCOMPARE(f.notices.size(), 1);
        QVERIFY2(f.notices[0].contains(message), qPrintable(f.notices[0]));
        QCOMPARE(f.order()->currentRow(), row);
        QCOMPARE(f.order()->currentColumn(), column);
        // Saved as typed, not run.
        QVERIFY(f.file("ORDER.CSV").find(order[0][0]) != std::string::npos);
        QVERIFY(!f.exists("PLAN.CSV"));
    }

    // A file the reader cannot read is shown as a problem, and never saved over.
    void never_saves_over_a_table_it_cannot_read() {
        Fixture f;
        const std::string order = "3450,24,B1\r\n2750,40,\"B2 彎鉤\r\n1850,36,S1\r\n";
        write_file(f.folder / "ORDER.CSV", order);
        f.open();
        QVERIFY2(f.status().contains(QStringLiteral("第 2 列第 3 欄")), qPrintable(f.status()));
        QVERIFY2(f.status().contains(QStringLiteral("引號")), qPrintable(f.status()));
        f.show();
        f.order()->set_cells({{"6000", "2"}});
        f.stock()->set_cells({{"12000"}});
        QTest::mouseClick(f.plan_button(), Qt::LeftButton);
        QVERIFY(!f.window->is_running());
        QCOMPARE(f.notices.size(), 1);
        QVERIFY2(f.notices[0].contains(QStringLiteral("不會儲存")), qPrintable(f.notices[0]));
        QCOMPARE(f.file("ORDER.CSV"), order);
        QVERIFY(!f.exists("STOCK.CSV"));
    }

    // Metres among millimetres: the window asks, 仍要計算 plans the lengths as typed.
    void asks_about_metres_among_millimetres() {
        Fixture f;
        QStringList asked;
        QList<bool> answers{false, true};
        f.window->set_mixed_units_question([&](const QString& message) {
            asked << message;
            return answers.takeFirst();
        });
        f.show();
        f.order()->set_cells({{"3450", "24", "B1"}, {"2.875", "40", "B2"}, {"1200", "120", "S1"}});
        f.stock()->set_cells({{"12000"}});
        QTest::mouseClick(f.plan_button(), Qt::LeftButton);
        QVERIFY(!f.window->is_running());
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked[0].contains(QStringLiteral("「2.875」看來是公尺")), qPrintable(asked[0]));
        QVERIFY2(asked[0].contains(QStringLiteral("2875")), qPrintable(asked[0]));
        QVERIFY2(!has_english(asked[0]), qPrintable(asked[0]));
        QCOMPARE(f.order()->currentRow(), 1);
        QVERIFY(!f.exists("PLAN.CSV"));  // 取消: nothing run
        f.run();
        QCOMPARE(asked.size(), 2);
        QVERIFY2(f.notices.isEmpty(), qPrintable(f.notices.join(u'\n')));
        QCOMPARE(f.window->outcome()->job.sizes.at(0).plan.order[1].length,
                 2875);  // 2.875 at three decimals
        QCOMPARE(f.window->outcome()->job.decimals, 3);
        // The answer holds for that run only.
        answers = {false};
        QTest::mouseClick(f.plan_button(), Qt::LeftButton);
        QCOMPARE(asked.size(), 3);
        QVERIFY(!f.window->is_running());
    }

    void leaves_a_stuck_run_behind_when_destroyed() {
        TempFolder folder;
        write_file(folder / "PLAN.CSV", previous_plan);
        auto release = std::make_shared<std::atomic<bool>>(false);
        auto done = std::make_shared<std::atomic<bool>>(false);
        {
            PlanWindow window(plan_settings_for_data_dir(folder.path()));
            window.set_failure_notice([](const QString&) {});
            // A run that pays no heed to the stop until the test lets it go.
            window.set_job([release, done](const PlanSettings&, PlanProgress&) -> PlanOutcome {
                while (!release->load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
                done->store(true);
                PlanErrorInfo e;
                e.kind = PlanErrorKind::stopped;
                throw PlanError(e);
            });
            window.findChild<PlanTable*>("OrderTable")->set_cells({{"6000", "2"}});
            window.findChild<PlanTable*>("StockTable")->set_cells({{"12000"}});
            window.start_run();
            QVERIFY(window.is_running());
        }
        // The window went away while the run still went on.
        QVERIFY(!done->load());
        release->store(true);
        QTRY_VERIFY(done->load());
        QCOMPARE(read_file(folder / "PLAN.CSV"), previous_plan);
    }
};

}  // namespace rebarcut

QTEST_MAIN(rebarcut::PlanWindowTest)
#include "plan_window_test.moc"
