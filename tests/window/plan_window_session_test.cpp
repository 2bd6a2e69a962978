// What the plan window keeps of a job between sessions and shows of the plan's state: the
// settings in PLAN.INI, the plan marked stale after an edit, the run's progress.
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "report/job_settings_message.h"
#include "report/plan_csv_reading.h"
#include "support/plan_window_fixture.h"
#include "window/plan_drawing.h"
#include "window/plan_progress_text.h"
#include "window/plan_table.h"
#include "window/plan_window.h"

namespace rebarcut {

namespace {

using testing::read_file;
using testing::TempFolder;
using testing::write_file;

// A window on a data folder, with its messages recorded.
struct Fixture : testing::PlanWindowFixture {
    std::optional<PlanSettings> last_run;  ///< the settings the last run was given, with a job

    void type(const char* name, const QString& text) {
        QLineEdit* f = field(name);
        f->selectAll();
        QTest::keyClicks(f, text);
    }
    /// Runs the plan to its end.
    void run() {
        QSignalSpy ended(&*window, &PlanWindow::run_ended);
        window->start_run();
        QVERIFY2(window->is_running(), qPrintable(notices.join(u'\n')));
        QVERIFY(ended.wait(30000));
    }
    QLabel* notice() { return control<QLabel>("StaleNotice"); }
    bool stale() {
        const bool greyed = control<QWidget>("StaleVeil")->isVisible();
        if (greyed != notice()->isVisible()) qFatal("greyed and notice disagree");
        return greyed;
    }
    /// Dark pixels of the result as the window shows it: text and bars, but for the notice's.
    int dark_pixels() {
        auto* result = control<QGroupBox>("ResultBox");
        // The window's pixels there, the veil over the result included.
        const QRect area(result->mapTo(&*window, QPoint()), result->size());
        const QImage image = window->grab(area).toImage();
        const QRect notice_area =
            notice()->isVisible()
                ? QRect(notice()->mapTo(&*window, QPoint()) - area.topLeft(), notice()->size())
                : QRect();
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                dark += qGray(image.pixel(x, y)) < 96 && !notice_area.contains(x, y);
        return dark;
    }
    /// A job that stops at once, as a run stopped by the user.
    void stop_every_run() {
        window->set_job([](const PlanSettings&, PlanProgress&) -> PlanOutcome {
            PlanErrorInfo e;
            e.kind = PlanErrorKind::stopped;
            throw PlanError(e);
        });
    }
};

}  // namespace

class PlanWindowSessionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fills_the_settings_from_plan_ini() {
        Fixture f;
        f.open();
        QCOMPARE(f.field("KerfField")->text(), QStringLiteral("0"));
        QCOMPARE(f.field("OffcutField")->text(), QStringLiteral("0"));
        QCOMPARE(f.field("TimeLimitField")->text(), QStringLiteral("10"));
        QCOMPARE(f.field("GapField")->text(), QStringLiteral("0.01"));
        write_file(f.folder / "PLAN.INI", "kerf = 5\r\noffcut = 600\r\ntime-limit = 3\r\n");
        f.open();
        QCOMPARE(f.field("KerfField")->text(), QStringLiteral("5"));
        QCOMPARE(f.field("OffcutField")->text(), QStringLiteral("600"));
        QCOMPARE(f.field("TimeLimitField")->text(), QStringLiteral("3"));
        QVERIFY(f.status().isEmpty());
    }

    void saves_the_settings_with_the_tables_and_plans_with_them() {
        Fixture f;
        f.open();
        f.order()->set_cells({{"6000", "2"}});
        f.stock()->set_cells({{"12000"}});
        f.type("KerfField", QStringLiteral("100"));
        f.type("OffcutField", QStringLiteral("500"));
        f.type("TimeLimitField", QStringLiteral("2"));
        f.type("GapField", QStringLiteral("0.5"));
        f.type("LapField", QStringLiteral("40d"));
        f.type("SetupCostField", QStringLiteral("500"));
        QVERIFY(f.window->tables_changed());
        f.run();
        QVERIFY2(f.notices.isEmpty(), qPrintable(f.notices.join(u'\n')));
        const JobSettings saved = parse_job_settings(f.file("PLAN.INI"), "PLAN.INI");
        QCOMPARE(saved.kerf, std::optional<std::string>("100"));
        QCOMPARE(saved.offcut, std::optional<std::string>("500"));
        QCOMPARE(saved.time_limit, std::optional<std::string>("2"));
        QCOMPARE(saved.gap, std::optional<std::string>("0.5"));
        QCOMPARE(saved.lap, std::optional<std::string>("40d"));
        QCOMPARE(saved.setup_cost, std::optional<std::string>("500"));
        // Two pieces of 6000 and a kerf of 100 do not fit one bar of 12000.
        QVERIFY(f.window->outcome());
        QCOMPARE(totals_of(f.window->outcome()->job).bars, 2);
        // What the run was given.
        f.window->set_job([&f](const PlanSettings& s, PlanProgress&) -> PlanOutcome {
            f.last_run = s;
            PlanErrorInfo e;
            e.kind = PlanErrorKind::stopped;
            throw PlanError(e);
        });
        f.run();
        QVERIFY(f.last_run);
        QCOMPARE(f.last_run->kerf, std::string("100"));
        QCOMPARE(f.last_run->offcut, std::string("500"));
        QCOMPARE(f.last_run->time_limit, 2.0);
        QCOMPARE(f.last_run->gap_percent, 0.5);
        QCOMPARE(f.last_run->lap, std::string("40d"));
        QCOMPARE(f.last_run->setup_cost, std::string("500"));
        // Read back when the window opens again.
        f.open();
        QCOMPARE(f.field("KerfField")->text(), QStringLiteral("100"));
        QCOMPARE(f.field("OffcutField")->text(), QStringLiteral("500"));
        QCOMPARE(f.field("TimeLimitField")->text(), QStringLiteral("2"));
    }

    // 依樓層分批, a switch of PLAN.INI: shown as the file has it, a step of the history when
    // clicked, written with the tables, given to the run; the bundle tags' keys, which have no
    // field, still reach the run and stay in the file.
    void cuts_by_lot_as_plan_ini_says() {
        Fixture f;
        const std::string ini = "by-lot = 1\r\nbundle-max-pieces = 50\r\ntag-form = label\r\n";
        write_file(f.folder / "PLAN.INI", ini);
        f.open();
        auto* box = f.control<QCheckBox>("ByLotBox");
        QVERIFY(box->isChecked());
        f.window->set_job([&f](const PlanSettings& s, PlanProgress& progress) {
            f.last_run = s;
            return run_plan(s, progress);
        });
        f.order()->set_cells({{"6000", "2"}});
        f.stock()->set_cells({{"12000"}});
        f.run();
        QVERIFY(f.last_run && f.last_run->by_lot);
        QCOMPARE(f.last_run->bundle_max_pieces, std::string("50"));
        QCOMPARE(f.last_run->tag_form, std::string("label"));
        QCOMPARE(f.file("PLAN.INI"), ini);  // 1 is yes already: nothing to write
        QVERIFY(!f.stale());

        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(!box->isChecked());
        QVERIFY(f.window->tables_changed());
        QVERIFY(f.stale());
        f.control<QAction>("UndoAction")->trigger();
        QVERIFY(box->isChecked());
        QVERIFY(!f.window->tables_changed());
        QVERIFY(!f.stale());
        f.control<QAction>("RedoAction")->trigger();
        QVERIFY(!box->isChecked());
        f.run();
        QVERIFY(!f.last_run->by_lot);
        const JobSettings saved = parse_job_settings(f.file("PLAN.INI"), "PLAN.INI");
        QCOMPARE(saved.by_lot, std::optional<std::string>("no"));
        QCOMPARE(saved.bundle_max_pieces, std::optional<std::string>("50"));
        QCOMPARE(saved.tag_form, std::optional<std::string>("label"));
        f.open();
        QVERIFY(!f.control<QCheckBox>("ByLotBox")->isChecked());
        // Clicked on again, it is written as yes.
        QTest::mouseClick(f.control<QCheckBox>("ByLotBox"), Qt::LeftButton);
        QVERIFY(f.window->save_tables());
        QCOMPARE(parse_job_settings(f.file("PLAN.INI"), "PLAN.INI").by_lot,
                 std::optional<std::string>("yes"));
    }

    // The tags' print form, as PLAN.INI's tag-form holds it: chosen beside the tags' button, a
    // step of the history, saved with the tables and written by the next run.
    void writes_the_tags_in_the_form_chosen() {
        Fixture f;
        write_file(f.folder / "PLAN.INI", "tag-form = LABEL\r\n");
        f.open();
        auto* form = f.control<QComboBox>("TagFormBox");
        QCOMPARE(form->currentData().toString(), QStringLiteral("label"));
        f.order()->set_cells({{"6000", "2", "B1"}});
        f.stock()->set_cells({{"12000"}});
        f.run();
        QVERIFY(f.file("TAGS.HTML").find("@page { size: 100.00mm 70.00mm") != std::string::npos);
        QCOMPARE(f.file("PLAN.INI"), std::string("tag-form = LABEL\r\n"));  // label already

        form->setFocus();
        QTest::keyClick(form, Qt::Key_Up);
        QCOMPARE(form->currentData().toString(), QStringLiteral("a4-10"));
        QVERIFY(f.window->tables_changed());
        QVERIFY(f.status().contains(QStringLiteral("TAGS.HTML")));
        f.control<QAction>("UndoAction")->trigger();
        QCOMPARE(form->currentData().toString(), QStringLiteral("label"));
        QVERIFY(!f.window->tables_changed());
        f.control<QAction>("RedoAction")->trigger();
        QCOMPARE(form->currentData().toString(), QStringLiteral("a4-10"));
        f.run();
        QCOMPARE(parse_job_settings(f.file("PLAN.INI"), "PLAN.INI").tag_form,
                 std::optional<std::string>("a4-10"));
        const std::string tags = f.file("TAGS.HTML");
        QVERIFY(tags.find("@page { size: A4") != std::string::npos);
        // Back to the default form, written as such over the file's.
        QTest::keyClick(form, Qt::Key_Up);
        QCOMPARE(form->currentData().toString(), QStringLiteral("a4-8"));
        QVERIFY(f.window->save_tables());
        QCOMPARE(parse_job_settings(f.file("PLAN.INI"), "PLAN.INI").tag_form,
                 std::optional<std::string>("a4-8"));
        f.open();
        QCOMPARE(f.control<QComboBox>("TagFormBox")->currentData().toString(),
                 QStringLiteral("a4-8"));
    }

    // A bad setting is listed and not written to PLAN.INI, a click away from its field; the
    // tables are saved as typed all the same.
    void lists_a_bad_field_and_saves_the_tables() {
        struct Case {
            const char* field;
            const char* text;
            const char* words;
        };
        const Case cases[] = {
            {"OffcutField", "abc", "餘料下限：「abc」不是 0 或更大的長度"},
            {"OffcutField", "-5", "餘料下限：「-5」"},
            {"TimeLimitField", "-1", "時間限制：「-1」不是 0 到 604800 之間的秒數"},
            {"TimeLimitField", "1e9", "時間限制：「1e9」"},
            {"GapField", "0.5%", "可接受差距：「0.5%」不是 0 到 100 之間的百分比"},
            {"KerfField", "x", "鋸縫"},
            // What the command line would refuse in PLAN.INI is never saved there.
            {"OffcutField", "1e308", "餘料下限：「1e308」"},
            {"OffcutField", "9007199254740993", "餘料下限：「9007199254740993」"},
            {"KerfField", "1e308", "鋸縫：「1e308」"},
        };
        for (const Case& c : cases) {
            Fixture f;
            f.open();
            f.order()->set_cells({{"6000", "2"}});
            f.stock()->set_cells({{"12000"}});
            f.type(c.field, QString::fromUtf8(c.text));
            QVERIFY(f.window->save_tables());
            QVERIFY(f.notices.isEmpty());
            QVERIFY2(f.status().contains(QString::fromUtf8(c.words)), qPrintable(f.status()));
            QCOMPARE(f.folder.entries(), (std::vector<std::string>{"ORDER.CSV", "STOCK.CSV"}));
            QVERIFY(f.window->tables_changed());  // the field is not saved
            auto* list = f.control<QListWidget>("ProblemList");
            QCOMPARE(list->count(), 1);
            QVERIFY2(list->item(0)->text().contains(QString::fromUtf8(c.words)),
                     qPrintable(list->item(0)->text()));
            f.order()->setFocus();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(list->item(0)).center());
            QCOMPARE(QApplication::focusWidget(), f.field(c.field));
            // A run does not start on it.
            f.window->start_run();
            QVERIFY(!f.window->is_running());
            QCOMPARE(f.notices.size(), 1);
            QVERIFY(!std::filesystem::exists(f.folder / "PLAN.INI"));
        }
    }

    void tells_of_a_bad_plan_ini_and_mends_it_on_saving() {
        Fixture f;
        write_file(f.folder / "PLAN.INI", "# mine\r\nkerf = 3\r\ntime-limit = forever\r\n");
        f.open();
        QVERIFY2(f.status().contains(QStringLiteral("PLAN.INI，第 3 行的 time-limit：「forever」"
                                                    "不是 0 到 604800 之間的秒數")),
                 qPrintable(f.status()));
        // Nothing of a bad file is taken.
        QCOMPARE(f.field("KerfField")->text(), QStringLiteral("0"));
        f.order()->set_cells({{"6000", "2"}});
        f.stock()->set_cells({{"12000"}});
        QVERIFY(f.window->save_tables());
        QCOMPARE(f.file("PLAN.INI"), std::string("# mine\r\nkerf = 0\r\ntime-limit = 10\r\n"
                                                 "offcut = 0\r\ngap = 0.01\r\n"));
    }

    void marks_a_plan_that_no_longer_follows_the_tables() {
        Fixture f;
        f.open();
        // No plan yet: an edit marks nothing.
        f.order()->set_cells({{"6000", "2"}, {"2500", "3"}});
        f.stock()->set_cells({{"12000"}});
        QVERIFY(!f.stale());
        f.run();
        QVERIFY(!f.stale());
        const int current = f.dark_pixels();
        // Proves that something was drawn. With 0 here the comparison with a quarter of it below
        // could not hold.
        QVERIFY(current > 0);
        // An edit to either table.
        for (PlanTable* table : {f.order(), f.stock()}) {
            table->item(0, 1)->setText(QStringLiteral("7"));
            QVERIFY(f.stale());
            QCOMPARE(f.notice()->text(), QStringLiteral("表格已修改，請重新計算"));
            // Greyed: what was dark is pale now.
            QVERIFY2(f.dark_pixels() < current / 4,
                     qPrintable(QStringLiteral("%1 of %2").arg(f.dark_pixels()).arg(current)));
            // The notice stands over the result, in sight.
            const QRect result = f.control<QGroupBox>("ResultBox")->geometry();
            // Both rectangles are in their parents' coordinates, so this expects the two widgets
            // to be placed in the same one.
            QVERIFY(result.contains(f.notice()->geometry()));
            // Each edit is followed by a run, so the next edit starts from a plan that is not
            // greyed and is tested on its own.
            f.run();
            QVERIFY(!f.stale());
        }
        // The kerf and the offcut limit change the plan; the time limit does not.
        f.type("TimeLimitField", QStringLiteral("3"));
        QVERIFY(!f.stale());
        f.type("KerfField", QStringLiteral("5"));
        QVERIFY(f.stale());
        QCOMPARE(f.notice()->text(), QStringLiteral("鋸縫或餘料下限已修改，請重新計算"));
        // Clears the mark left by the kerf, so that the one checked next can only come from the
        // offcut limit.
        f.run();
        f.type("OffcutField", QStringLiteral("500"));
        QVERIFY(f.stale());
    }

    // An edit undone leaves the plan as current as it was; done again, it greys it again.
    void an_undone_edit_leaves_the_plan_current() {
        Fixture f;
        f.open();
        f.order()->set_cells({{"5800", "4", "B1"}, {"2900", "3"}});
        f.stock()->set_cells({{"12000"}, {"9000"}});
        f.run();
        QVERIFY(!f.stale());
        f.order()->setCurrentCell(1, 0);
        f.order()->remove_selected_rows();
        f.type("KerfField", QStringLiteral("5"));
        QVERIFY(f.stale());
        auto* undo = f.window->findChild<QAction*>(QStringLiteral("UndoAction"));
        auto* redo = f.window->findChild<QAction*>(QStringLiteral("RedoAction"));
        undo->trigger();
        QVERIFY(f.stale());  // the row is still gone
        undo->trigger();
        QVERIFY(!f.stale());
        redo->trigger();
        QVERIFY(f.stale());
        // A last plan read back that follows the tables, likewise.
        undo->trigger();
        f.open();
        QVERIFY(!f.stale());
        f.order()->setCurrentCell(0, 0);
        f.order()->remove_selected_rows();
        QVERIFY(f.stale());
        f.window->findChild<QAction*>(QStringLiteral("UndoAction"))->trigger();
        QVERIFY(!f.stale());
    }

    void keeps_the_marking_through_a_stop() {
        Fixture f;
        f.open();
        f.order()->set_cells({{"6000", "2"}});
        f.stock()->set_cells({{"12000"}});
        f.run();
        // From here on a run still saves the tables but makes no plan, and the window keeps
        // showing the one before.
        f.stop_every_run();
        // Stopped over the tables of the plan shown: it still is their plan (its files stay).
        f.run();
        QVERIFY(!f.stale());
        // Edited, then stopped: the plan shown is not of the tables saved for the run.
        f.order()->item(0, 1)->setText(QStringLiteral("3"));
        f.run();
        // The run has saved the edit, so nothing is unsaved any more. The mark must therefore
        // compare the tables with those of the plan shown, not with the files.
        QVERIFY(f.stale());
        QCOMPARE(f.notice()->text(), QStringLiteral("表格已修改，請重新計算"));
    }

    void marks_a_plan_whose_tables_were_edited_while_it_ran() {
        Fixture f;
        f.open();
        f.order()->set_cells({{"6000", "2"}});
        f.stock()->set_cells({{"12000"}});
        // Shared with the job, which holds its own reference, so the flag stays valid even if the
        // test returns early.
        auto release = std::make_shared<std::atomic<bool>>(false);
        // Holds the run open until the test lets it go, then plans as usual. This works because
        // start_run() returns while the job is still waiting.
        f.window->set_job([release](const PlanSettings& s, PlanProgress& p) {
            while (!release->load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return run_plan(s, p);
        });
        QSignalSpy ended(&*f.window, &PlanWindow::run_ended);
        f.window->start_run();
        // Edited after the run was started with 2 pieces, so the plan that arrives does not match
        // the 4 now in the table.
        f.order()->item(0, 1)->setText(QStringLiteral("4"));
        release->store(true);
        QVERIFY(ended.wait(30000));
        // Rules out a run that failed: the mark below belongs to a plan that was really made.
        QVERIFY(f.window->outcome());
        QVERIFY(f.stale());
    }

    void shows_a_new_plan_from_its_top() {
        Fixture f;
        f.open();
        std::vector<std::vector<std::string>> rows;
        // Forty different lengths, from 1000 to 1000 + 97 × 39 = 4783, give a drawing taller than
        // its area, and each fits even the shortest bar.
        for (int i = 0; i < 40; ++i) rows.push_back({std::to_string(1000 + 97 * i), "1"});
        f.order()->set_cells(rows);
        f.stock()->set_cells({{"12000"}, {"9000"}, {"6000"}});
        f.run();
        QScrollBar* bar = f.control<QScrollArea>("DrawingArea")->verticalScrollBar();
        // The scroll range is set once the new contents are laid out, which may take some turns of
        // the event loop.
        QTRY_VERIFY(bar->maximum() > 0);
        // Scrolled to the end first; otherwise a value of 0 after the next run would prove
        // nothing.
        bar->setValue(bar->maximum());
        f.order()->item(0, 1)->setText(QStringLiteral("2"));
        f.run();
        // The new plan's area (a new one, or the same) shows its top.
        for (auto* area : f.window->findChildren<QScrollArea*>(QStringLiteral("DrawingArea")))
            QCOMPARE(area->verticalScrollBar()->value(), 0);
    }

    void words_the_progress_of_a_run() {
        const auto snapshot = [](PlanPhase phase, std::int64_t patterns, double bound,
                                 double best) {
            PlanSnapshot s;
            s.phase = phase;
            s.patterns = patterns;
            s.lower_bound = bound;
            s.best_cost = best;
            return s;
        };
        struct Case {
            PlanSnapshot snapshot;
            int cost_decimals;
            const char* text;
        };
        // Costs are whole numbers in the smallest unit: 8400 with one decimal reads 840, and 1250
        // with two reads 12.5. The gap is taken against the bound, (86100 − 84000) / 84000 =
        // 2.50%. Counts, bounds and costs of 0 are left out of these texts.
        const Case cases[] = {
            {snapshot(PlanPhase::reading, 0, 0, 0), 0,
             "計算中：讀取訂單與供給（1 秒，至多約 10 秒）"},
            {snapshot(PlanPhase::relaxing, 12, 0, 0), 0,
             "計算中：求下限（線性規劃），已找出 12 種切法（1 秒，至多約 10 秒）"},
            // A bound of the relaxation, rounded up: no plan costs a fraction of a unit.
            {snapshot(PlanPhase::integer, 40, 83999.2, 86100), 0,
             "計算中：找整數支數的計畫，已找出 40 種切法，下限 84000，目前最佳 86100（差距 "
             "2.50%）（1 秒，至多約 10 秒）"},
            {snapshot(PlanPhase::integer, 40, 8400, 8400), 1,
             "計算中：找整數支數的計畫，已找出 40 種切法，下限 840，目前最佳 840（已達下限）（1 "
             "秒，至多約 10 秒）"},
            {snapshot(PlanPhase::writing, 3, 0, 1250), 2,
             "計算中：寫入計畫檔，已找出 3 種切法，目前最佳 12.5（1 秒，至多約 10 秒）"},
        };
        // The 1.7 seconds passed are shown as 1, cut off rather than rounded.
        for (const Case& c : cases)
            QCOMPARE(plan_progress_text(c.snapshot, c.cost_decimals, 1.7, 10.0),
                     QString::fromUtf8(c.text));
    }

    void shows_the_progress_while_it_plans() {
        Fixture f;
        f.open();
        f.order()->set_cells({{"6000", "2"}});
        f.stock()->set_cells({{"12000", "", "2.5"}});  // costs with one decimal
        auto release = std::make_shared<std::atomic<bool>>(false);
        f.window->set_job([release](const PlanSettings& s, PlanProgress& p) {
            // The job publishes its state through the shared progress object, and the window reads
            // it while the job runs. With one decimal, 25 and 50 read 2.5 and 5, and the gap is
            // (50 − 25) / 25 = 100%.
            p.phase.store(PlanPhase::integer);
            p.patterns.store(7);
            p.lower_bound.store(25.0);
            p.best_cost.store(50.0);
            while (!release->load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return run_plan(s, p);
        });
        QSignalSpy ended(&*f.window, &PlanWindow::run_ended);
        f.window->start_run();
        // The window refreshes its status from the event loop, so the text is awaited. Only its
        // start is compared, because the seconds at its end vary.
        QTRY_VERIFY_WITH_TIMEOUT(
            f.status().startsWith(QStringLiteral(
                "計算中：找整數支數的計畫，已找出 7 種切法，下限 2.5，目前最佳 5（差距 100.00%）")),
            5000);
        // Released and awaited before the fixture goes, so the window is not destroyed in the
        // middle of a run.
        release->store(true);
        QVERIFY(ended.wait(30000));
    }

    void opens_on_the_last_plan() {
        Fixture f;
        f.open();
        f.order()->set_cells({{"5800", "4", "B1"}, {"2900", "3"}});
        f.stock()->set_cells({{"12000"}, {"9000"}});
        f.type("KerfField", QStringLiteral("5"));
        f.run();
        QVERIFY(f.window->outcome());
        // A copy, because open() below destroys the window that holds the outcome.
        const Plan made = f.window->outcome()->job.sizes.at(0).plan;
        const QString made_summary = f.control<QLabel>("SummaryLabel")->text();
        f.open();
        // The bars as they were drawn, and the summary but for what PLAN.CSV does not hold.
        const auto& shown = f.control<PlanDrawing>("PlanDrawing")->plan();
        QVERIFY(shown);
        QCOMPARE(shown->bars, made.bars);
        QCOMPARE(shown->stock_used, made.stock_used);
        QCOMPARE(shown->kerf, made.kerf);
        QCOMPARE(shown->patterns.size(), made.patterns.size());
        const QString summary = f.control<QLabel>("SummaryLabel")->text();
        QVERIFY(summary.contains(QStringLiteral("PLAN.CSV 未記載成本與下限")));
        QVERIFY(!summary.contains(QStringLiteral("已證明最佳")));
        // With the closing tag this matches the label of a table row, not the sentence checked
        // above, which also names 下限.
        QVERIFY(!summary.contains(QStringLiteral("下限</td>")));
        // Each label is also looked for in the summary of the run, so the two summaries are held
        // to the same names.
        for (const char* row : {"購買鋼筋", "總支數", "使用總長", "訂購總長", "殘料", "鋸縫"})
            QVERIFY2(summary.contains(QString::fromUtf8(row)) &&
                         made_summary.contains(QString::fromUtf8(row)),
                     row);
        QVERIFY(f.status().contains(QStringLiteral("顯示上次的計畫（讀自 PLAN.CSV）")));
        QVERIFY(!f.stale());
        QVERIFY(!f.window->outcome());  // no run made it
        // An edit greys it as it greys a run's plan.
        f.order()->item(0, 1)->setText(QStringLiteral("5"));
        QVERIFY(f.stale());
    }

    // The yard a plan leaves, offered as the next job's stock: asked first, one step of the
    // history, nothing written until saved, edits made since the plan never lost.
    void offers_the_yard_after_a_plan_as_the_next_stock() {
        Fixture f;
        using testing::bom;
        using testing::filled;
        write_file(f.folder / "ORDER.CSV", "長度,數量\r\n5000,4\r\n");
        write_file(f.folder / "STOCK.CSV",
                   bom + "長度,可用支數,單價\r\n12000,5,100\r\n6000,,80\r\n");
        f.open();
        QStringList asked;
        bool answer = false;
        f.window->set_stock_after_question([&](const QString& question) {
            asked << question;
            return answer;
        });
        auto* button = f.control<QPushButton>("StockAfterButton");
        QVERIFY(!button->isEnabled());  // no plan has left a yard
        QVERIFY(!f.window->take_stock_after());
        QVERIFY(asked.isEmpty());
        f.run();
        // Two bars of 12000 take the four pieces: three are left.
        QCOMPARE(f.file("STOCK-AFTER.CSV"),
                 bom + "長度,可用支數,單價\r\n12000,3,100\r\n6000,,80\r\n");
        QVERIFY(button->isEnabled());
        QVERIFY(f.status().contains(QStringLiteral("STOCK-AFTER.CSV")));

        // An edit of the stock since the plan, not saved; the user says no: nothing changes.
        f.stock()->select_cell(1, 1);
        f.stock()->paste_text(QStringLiteral("7"));
        const testing::TableRows edited{{"12000", "5", "100"}, {"6000", "7", "80"}};
        QCOMPARE(filled(f.stock()), edited);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(filled(f.stock()), edited);
        // The question says what it replaces, that the file is written only on saving, how to
        // go back, and that the edit since the plan is not in the yard.
        for (const char* words :
             {"供給表目前的 2 列將換成 STOCK-AFTER.CSV 的 2 列", "儲存表格", "復原", "已修改"})
            QVERIFY2(asked[0].contains(QString::fromUtf8(words)), words);

        answer = true;
        QTest::mouseClick(button, Qt::LeftButton);
        const testing::TableRows yard{{"12000", "3", "100"}, {"6000", "", "80"}};
        QCOMPARE(filled(f.stock()), yard);
        QVERIFY(f.window->tables_changed());
        QVERIFY(f.stale());
        QCOMPARE(f.file("STOCK.CSV"), bom + "長度,可用支數,單價\r\n12000,5,100\r\n6000,,80\r\n");
        QVERIFY(!button->isEnabled());  // taken
        // 復原 gives back the table with its edit, and the offer; 重做 takes the yard again.
        f.control<QAction>("UndoAction")->trigger();
        QCOMPARE(filled(f.stock()), edited);
        QVERIFY(button->isEnabled());
        f.control<QAction>("RedoAction")->trigger();
        QCOMPARE(filled(f.stock()), yard);
        QVERIFY(!button->isEnabled());
        // Saved as the stock was read: its header, BOM and CR LF.
        QVERIFY(f.window->save_tables());
        QCOMPARE(f.file("STOCK.CSV"), f.file("STOCK-AFTER.CSV"));
        // Opened again, the yard is the stock already: not offered. The next plan leaves one.
        f.open();
        QVERIFY(!f.control<QPushButton>("StockAfterButton")->isEnabled());
        f.run();
        QCOMPARE(f.file("STOCK-AFTER.CSV"),
                 bom + "長度,可用支數,單價\r\n12000,1,100\r\n6000,,80\r\n");
        QVERIFY(f.control<QPushButton>("StockAfterButton")->isEnabled());
        // Not taken before closing: offered when the window opens again.
        f.open();
        QVERIFY(f.control<QPushButton>("StockAfterButton")->isEnabled());
        // A plan from the bar list (no STOCK.CSV) leaves no yard: the old file is not offered.
        write_file(f.folder / "TRAVONIK.CSV", "1\r\n12000\r\n1\r\n5000\r\n");
        f.stock()->set_cells({});
        f.run();
        QVERIFY(!f.exists("STOCK.CSV"));
        QVERIFY(f.exists("STOCK-AFTER.CSV"));
        QVERIFY(!f.control<QPushButton>("StockAfterButton")->isEnabled());
        f.open();
        QVERIFY(!f.control<QPushButton>("StockAfterButton")->isEnabled());
    }

    void greys_a_last_plan_that_is_not_the_tables() {
        Fixture f;
        f.open();
        f.order()->set_cells({{"5800", "4", "B1"}, {"2900", "3"}});
        f.stock()->set_cells({{"12000"}, {"9000"}});
        f.run();
        // The tables saved since, without a plan.
        f.order()->item(1, 1)->setText(QStringLiteral("4"));
        // Saves the table with 4 pieces while PLAN.CSV still holds the plan for 3.
        QVERIFY(f.window->save_tables());
        f.open();
        QVERIFY(f.control<PlanDrawing>("PlanDrawing")->plan());
        QVERIFY(f.stale());
        QCOMPARE(f.notice()->text(), QStringLiteral("PLAN.CSV 的計畫與目前的表格不同，請重新計算"));
        // Another kerf in PLAN.INI: not the plan of these settings either.
        f.order()->item(1, 1)->setText(QStringLiteral("3"));
        QVERIFY(f.window->save_tables());
        f.open();
        // Back at 3 pieces the old plan counts again, although the tables were saved after it:
        // what matters is the contents, not which file is newer.
        QVERIFY(!f.stale());
        // The file now gives a kerf of 5, while the plan was made with the default 0; the tables
        // themselves are unchanged.
        write_file(f.folder / "PLAN.INI", "kerf = 5\r\n");
        f.open();
        QVERIFY(f.stale());
    }

    // A PLAN.INI, ORDER.CSV or STOCK.CSV that is a named pipe with no writer would hold the window
    // as it opens, where nothing can stop the wait: it is named on the status line, not read,
    // and neither a save nor the last plan's read-back touches it.
    void refuses_a_named_pipe_among_its_files() {
        for (const char* name : {"PLAN.INI", "ORDER.CSV", "STOCK.CSV"}) {
            Fixture f;
            f.open();
            f.order()->set_cells({{"5800", "4"}});
            f.stock()->set_cells({{"12000"}});
            f.type("KerfField", QStringLiteral("5"));  // PLAN.INI written too
            f.run();  // a PLAN.CSV to read back, which reads the tables
            QVERIFY2(f.notices.isEmpty(), qPrintable(f.notices.join(u'\n')));
            const std::filesystem::path pipe = f.folder / name;
            std::filesystem::remove(pipe);
            QCOMPARE(::mkfifo(pipe.c_str(), 0600), 0);
            f.open();
            const QString words = QString::fromLatin1(name) + QStringLiteral(" 不是一般檔案");
            QVERIFY2(f.status().contains(words), qPrintable(f.status()));
            f.type("TimeLimitField", QStringLiteral("3"));
            f.order()->set_cells({{"5800", "3"}});
            QVERIFY(!f.window->save_tables());
            QVERIFY2(!f.notices.isEmpty(), name);
            QVERIFY(std::filesystem::is_fifo(pipe));
        }
    }

    // A column the plan does not read (備註) is no reason to grey the plan made with it; an edit
    // of it is, since it names the rows of the cut list.
    void a_column_the_plan_does_not_read_keeps_the_last_plan_current() {
        Fixture f;
        const std::filesystem::path examples = REBARCUT_EXAMPLES_DIR;
        std::string order = read_file(examples / "ORDER.CSV");
        // Every line gains a 備註 cell: the header its title, the rows a note, one of them none.
        std::string with_notes;
        int line = 0;
        for (std::size_t at = 0; at < order.size();) {
            const std::size_t end = order.find("\r\n", at);
            const std::string text = order.substr(at, end - at);
            with_notes += text +
                          (line == 0   ? ",備註"
                           : line == 2 ? ","
                                       : ",第 " + std::to_string(line) + " 項") +
                          "\r\n";
            ++line;
            at = end == std::string::npos ? order.size() : end + 2;
        }
        write_file(f.folder / "ORDER.CSV", with_notes);
        for (const char* name : {"STOCK.CSV", "TRAVONIK.CSV"})
            write_file(f.folder / name, read_file(examples / name));
        write_file(f.folder / "PLAN.INI", "time-limit = 5\r\n");
        f.open();
        f.run();
        QCOMPARE(f.file("ORDER.CSV"), with_notes);
        // The column kept is named, by the file's name as the window's tables are titled.
        const QString status = f.status();
        QVERIFY2(status.contains(QStringLiteral("ORDER.CSV：以下各欄保留但未讀取：備註")),
                 qPrintable(status));
        QVERIFY2(!status.contains(QString::fromStdString(f.folder.path().string())),
                 qPrintable(status));
        f.open();
        QVERIFY(f.status().contains(QStringLiteral("顯示上次的計畫（讀自 PLAN.CSV）")));
        QVERIFY(!f.stale());
        // Another note saved: the cut list names the row otherwise now.
        f.order()->item(0, 4)->setText(QStringLiteral("改過"));
        QVERIFY(f.window->save_tables());
        f.open();
        QVERIFY(f.stale());
    }

    void says_so_when_plan_csv_is_not_a_plan() {
        Fixture f;
        write_file(f.folder / "PLAN.CSV", "an earlier plan\r\n");
        f.open();
        QVERIFY(!f.window->findChild<PlanDrawing*>());
        QVERIFY(f.status().contains(QStringLiteral("PLAN.CSV 不是本程式寫的計畫")));
        // With no plan shown there is nothing to grey.
        QVERIFY(!f.stale());
    }

    // A PLAN.CSV of a very long order is not held cell by cell when the window opens.
    void leaves_a_plan_csv_too_large_to_read_back() {
        Fixture f;
        write_file(f.folder / "PLAN.CSV", "");
        // Grows the empty file to one byte over the limit without writing any rows. Its contents
        // are no plan either, so the message checked below tells that the size was tested first.
        std::filesystem::resize_file(f.folder / "PLAN.CSV", max_plan_csv_bytes + 1);
        f.open();
        QVERIFY(!f.window->findChild<PlanDrawing*>());
        QVERIFY(f.status().contains(QStringLiteral("太大而不顯示上次的計畫")));
    }

    // Both wordings of a PLAN.INI problem tell the same file, line, key, value and number, and
    // the Chinese one has no English words but the names it quotes.
    void words_plan_ini_problems_alike_in_both_languages() {
        for (int p = 0; p <= static_cast<int>(JobSettingsProblem::cannot_write); ++p) {
            JobSettingsErrorInfo e;
            e.problem = static_cast<JobSettingsProblem>(p);
            e.file = "/data/PLAN.INI";
            e.line = 37;
            e.key = "time-limit";
            e.value = "x41";
            e.error_number = e.problem == JobSettingsProblem::cannot_read ||
                                     e.problem == JobSettingsProblem::cannot_write
                                 ? EACCES
                                 : 0;
            const std::string english = english_message(e);
            const std::string chinese = chinese_message(e);
            for (const std::string& token :
                 {e.file, std::string("37"), e.key, e.value, std::string("604800"),
                  std::string("100"), std::string("64")}) {
                if (english.find(token) != std::string::npos)
                    QVERIFY2(chinese.find(token) != std::string::npos,
                             (token + " missing in " + chinese).c_str());
            }
            QString rest = QString::fromStdString(chinese);
            for (const char* name : {"/data/PLAN.INI",
                                     "time-limit",
                                     "x41",
                                     "kerf",
                                     "offcut",
                                     "gap",
                                     "min-segment",
                                     "setup-cost",
                                     "max-patterns",
                                     "bundle-max-pieces",
                                     "bundle-max-kg",
                                     "tag-form",
                                     "by-lot",
                                     "lap",
                                     "40d",
                                     "UTF-8",
                                     "KB",
                                     "a4-8",
                                     "a4-10",
                                     "label",
                                     "yes",
                                     "no"})
                rest.remove(QString::fromLatin1(name));
            QVERIFY2(!rest.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))),
                     chinese.c_str());
        }
    }
};

}  // namespace rebarcut

QTEST_MAIN(rebarcut::PlanWindowSessionTest)
#include "plan_window_session_test.moc"
