#include "window/main_window.h"

#include <sys/stat.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <limits>
#include <optional>

#include "support/temp_folder.h"
#include "window/caption_button.h"
#include "window/counter_box.h"
#include "window/window_fonts.h"

namespace rebarcut {

namespace {

using testing::read_file;
using testing::TempFolder;
using testing::write_file;

const std::string worked_example = "2,10,7,2,3,4\r\n";
const std::string worked_example_solution =
    "組合編號: 3 : 4 :殘料長度:供給尺寸\r\n"
    "組合 1 : 0 : 2 : 2 : 10 \r\n"
    "組合 2 : 2 : 1 : 0 : 10 \r\n"
    "組合 3 : 3 : 0 : 1 : 10 \r\n"
    "組合 4 : 1 : 1 : 0 : 7 \r\n"
    "組合 5 : 2 : 0 : 1 : 7 \r\n";
// Runs for many hours, and finds its first valid pattern late: a run to stop.
const std::string long_run = "1,1000000.5,3,2,3,0.25";
const std::string previous_solution = "an earlier solution file\r\n";

struct Boxes {
    QString total, examined, valid;
};

// A window on a fresh data folder, with its failure notices and stop questions recorded.
struct Fixture {
    TempFolder folder;
    MainWindow window{settings_for_data_dir(folder.path())};
    QStringList notices;
    QList<bool> answers;  ///< what the next stop questions answer, in turn
    int questions = 0;

    Fixture() {
        window.set_failure_notice([this](const QString& m) { notices.append(m); });
        window.set_stop_question([this] {
            ++questions;
            return answers.isEmpty() ? false : answers.takeFirst();
        });
        // The long runs below write far more than a GB: they go on without being asked.
        window.set_write_question([](const Forecast&) { return true; });
    }

    template <typename T>
    T* control(const char* name) {
        return window.findChild<T*>(QString::fromLatin1(name));
    }
    QPushButton* button() { return control<QPushButton>("Command1"); }
    QString shown(const char* box) {
        const QStringList lines = control<CounterBox>(box)->lines();
        return lines.isEmpty() ? QString() : lines.front();
    }
    Boxes boxes() { return {shown("Picture1"), shown("Picture2"), shown("Picture3")}; }

    void show() {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    /// Clicks the button and waits for the run to end.
    void run(const std::string& bars) {
        write_file(folder / "TRAVONIK.CSV", bars);
        QSignalSpy ended(&window, &MainWindow::run_ended);
        QTest::mouseClick(button(), Qt::LeftButton);
        QVERIFY(ended.wait(20000));
        QVERIFY(button()->isEnabled());
    }
    std::string solution() { return read_file(folder / "MORVA.SLU"); }
};

#define COMPARE_BOXES(actual, expected)           \
    do {                                          \
        const Boxes a = (actual), e = (expected); \
        QCOMPARE(a.total, e.total);               \
        QCOMPARE(a.examined, e.examined);         \
        QCOMPARE(a.valid, e.valid);               \
    } while (false)

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void is_laid_out_in_pixels_at_96_dpi_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QString>("caption");
        QTest::newRow("Label1") << "Label1" << QRect(16, 16, 121, 25) << "總體裁切組合數目";
        QTest::newRow("Picture1") << "Picture1" << QRect(144, 8, 137, 25) << "";
        QTest::newRow("Label2") << "Label2" << QRect(16, 64, 121, 25) << "目前計算組合數目";
        QTest::newRow("Picture2") << "Picture2" << QRect(144, 56, 137, 25) << "";
        QTest::newRow("Label3") << "Label3" << QRect(16, 112, 113, 25) << "有效裁切組合數目";
        QTest::newRow("Picture3") << "Picture3" << QRect(144, 104, 137, 25) << "";
        QTest::newRow("Command1") << "Command1" << QRect(16, 152, 265, 57) << "鋼筋裁切組合計算";
    }
    void is_laid_out_in_pixels_at_96_dpi() {
        QFETCH(QString, name);
        QFETCH(QRect, place);
        QFETCH(QString, caption);
        Fixture f;
        f.show();
        QCOMPARE(f.window.objectName(), QStringLiteral("Form1"));
        QCOMPARE(f.window.windowTitle(), QStringLiteral("裁切組合"));
        QCOMPARE(f.window.size(), QSize(294, 217));
        auto* control = f.window.findChild<QWidget*>(name);
        QVERIFY(control);
        QCOMPARE(control->geometry(), place);
        if (auto* label = qobject_cast<QLabel*>(control)) QCOMPARE(label->text(), caption);
        if (auto* button = qobject_cast<QPushButton*>(control)) QCOMPARE(button->text(), caption);
        // The window's size is the user's; the controls stay where they are.
        f.window.resize(500, 400);
        QCOMPARE(control->geometry(), place);
        f.window.resize(120, 90);
        QCOMPARE(control->geometry(), place);
    }

    void keeps_its_controls_apart() {
        Fixture f;
        const QList<QWidget*> controls =
            f.window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(controls.size(), 7);
        for (QWidget* a : controls) {
            QVERIFY(f.window.rect().contains(a->geometry()));
            for (QWidget* b : controls) {
                if (a != b) QVERIFY(!a->geometry().intersects(b->geometry()));
            }
        }
    }

    void uses_kai_faces_for_its_captions() {
        Fixture f;
        auto* label = f.control<QLabel>("Label3");
        auto* button = f.button();
        QCOMPARE(label->font().family(), kai_face);
        QCOMPARE(label->font().pointSizeF(), 9.75);
        QCOMPARE(label->font().weight(), QFont::Normal);
        QCOMPARE(button->font().pointSizeF(), 15.75);
        QCOMPARE(button->font().weight(), QFont::Bold);
        QCOMPARE(QFontInfo(label->font()).pixelSize(), 13);
        QCOMPARE(QFontInfo(button->font()).pixelSize(), 21);
        const QStringList kai = {kai_face, "AR PL UKai TW", "AR PL KaitiM Big5"};
        QVERIFY2(kai.contains(chinese_family(label->font())),
                 qPrintable(chinese_family(label->font())));
        QVERIFY2(kai.contains(chinese_family(button->font())),
                 qPrintable(chinese_family(button->font())));
        QCOMPARE(f.control<CounterBox>("Picture1")->font(), QApplication::font());
    }

    // At 96 dpi and at every scale: each caption fits inside its control.
    void shows_every_caption_whole() {
        Fixture f;
        for (const char* name : {"Label1", "Label2", "Label3"}) {
            auto* label = f.control<QLabel>(name);
            const QRect needed = label->fontMetrics().boundingRect(label->text());
            QVERIFY2(needed.width() <= label->contentsRect().width(), name);
            QVERIFY2(label->fontMetrics().height() <= label->contentsRect().height(), name);
        }
        auto* button = f.button();
        const QFontMetrics metrics(button->font());
        QVERIFY(metrics.horizontalAdvance(button->text()) + 8 <= button->width());
        QVERIFY(metrics.height() + 8 <= button->height());
        auto* box = f.control<CounterBox>("Picture1");
        QVERIFY(box->fontMetrics().height() <= box->contentsRect().height());
    }

    // The stroke that stands in for the missing bold grows with the scale; Qt's own thins out.
    void draws_the_button_bold() {
        Fixture f;
        auto* button = qobject_cast<CaptionButton*>(f.button());
        QVERIFY(button);
        if (has_real_bold(button->font())) QSKIP("the installed face has a bold of its own");
        QVERIFY(button->strokes_bold());
        auto darkness = [](const QImage& image) {
            qint64 sum = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) sum += 255 - qGray(image.pixel(x, y));
            }
            return sum;
        };
        CaptionButton regular(button->text());
        QFont font = button->font();
        font.setWeight(QFont::Normal);
        regular.setFont(font);
        regular.resize(button->size());
        const qint64 bold_ink = darkness(button->grab().toImage());
        const qint64 regular_ink = darkness(regular.grab().toImage());
        // A quarter more ink than the regular caption, at any scale; Qt's own bold falls short of
        // that at scale 2.
        QVERIFY2(bold_ink > regular_ink * 125 / 100,
                 qPrintable(QStringLiteral("%1 vs %2").arg(bold_ink).arg(regular_ink)));
    }

    void takes_the_focus_in_tab_order() {
        Fixture f;
        f.show();
        QApplication::setActiveWindow(&f.window);
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        QCOMPARE(QApplication::focusWidget(), f.button());
        const char* order[] = {"Picture1", "Picture2", "Picture3", "Command1"};
        for (const char* name : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), QString::fromLatin1(name));
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("Picture3"));
    }

    void starts_with_empty_boxes() {
        Fixture f;
        f.show();
        COMPARE_BOXES(f.boxes(), (Boxes{}));
    }

    void runs_a_search_on_a_click_data() {
        QTest::addColumn<QString>("bars");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("examined");
        QTest::addColumn<QString>("valid");
        QTest::addColumn<QString>("solution");
        QTest::newRow("worked example") << QString::fromStdString(worked_example) << " 18 "
                                        << " 18 "
                                        << " 5 " << QString::fromStdString(worked_example_solution);
        QTest::newRow("no valid pattern") << "1,-7,2,-2,-3"
                                          << " 12 "
                                          << " 12 "
                                          << ""
                                          << "組合編號:-2 :-3 :殘料長度:供給尺寸\r\n";
        QTest::newRow("no stock length") << "0,1,3"
                                         << " 0 "
                                         << " 0 "
                                         << ""
                                         << "組合編號: 3 :殘料長度:供給尺寸\r\n";
    }
    void runs_a_search_on_a_click() {
        QFETCH(QString, bars);
        QFETCH(QString, total);
        QFETCH(QString, examined);
        QFETCH(QString, valid);
        QFETCH(QString, solution);
        Fixture f;
        f.show();
        f.button()->setFocus();
        f.run(bars.toStdString());
        COMPARE_BOXES(f.boxes(), (Boxes{total, examined, valid}));
        QCOMPARE(QString::fromStdString(f.solution()), solution);
        QVERIFY(f.notices.isEmpty());
        QVERIFY(!f.window.is_running());
        QCOMPARE(f.folder.entries(), (std::vector<std::string>{"MORVA.SLU", "TRAVONIK.CSV"}));
        // The run does not leave the focus where disabling the button put it.
        QVERIFY(f.button()->hasFocus());
    }

    void runs_a_search_on_the_space_key() {
        Fixture f;
        f.show();
        write_file(f.folder / "TRAVONIK.CSV", worked_example);
        QSignalSpy ended(&f.window, &MainWindow::run_ended);
        f.button()->setFocus();
        QTest::keyClick(f.button(), Qt::Key_Space);
        QVERIFY(ended.wait(20000));
        COMPARE_BOXES(f.boxes(), (Boxes{" 18 ", " 18 ", " 5 "}));
    }

    void runs_again_from_where_the_last_run_left_the_boxes() {
        Fixture f;
        f.show();
        f.run(worked_example);
        f.run(worked_example);
        COMPARE_BOXES(f.boxes(), (Boxes{" 18 ", " 18 ", " 5 "}));
        QCOMPARE(f.solution(), worked_example_solution);

        // While the next run goes on, a box keeps the last run's value until that run reaches it.
        f.window.show_progress({12.0, std::nullopt, 0});
        COMPARE_BOXES(f.boxes(), (Boxes{" 12 ", " 18 ", " 5 "}));
        f.window.show_progress({12.0, 7.0, 0});
        COMPARE_BOXES(f.boxes(), (Boxes{" 12 ", " 7 ", " 5 "}));
        f.window.show_progress({12.0, 9.0, 2});
        COMPARE_BOXES(f.boxes(), (Boxes{" 12 ", " 9 ", " 2 "}));

        // A run without a valid pattern empties Picture3 in the final display.
        f.run("1,-7,2,-2,-3");
        COMPARE_BOXES(f.boxes(), (Boxes{" 12 ", " 12 ", ""}));
    }

    void tells_of_a_failed_run_and_stays_idle() {
        Fixture f;
        f.show();
        f.run(worked_example);
        f.run("2,10,7\n2,3,abc");
        QCOMPARE(f.notices.size(), 1);
        const QString bars = QString::fromStdString((f.folder / "TRAVONIK.CSV").string());
        QCOMPARE(f.notices.front(), bars + QStringLiteral("，第 2 行第 5 字：「abc」不是數字"));
        // The reading phase failed: the boxes stay as the last run left them.
        COMPARE_BOXES(f.boxes(), (Boxes{" 18 ", " 18 ", " 5 "}));
        QCOMPARE(f.solution(), worked_example_solution);
        QCOMPARE(f.folder.entries(), (std::vector<std::string>{"MORVA.SLU", "TRAVONIK.CSV"}));
        QVERIFY(f.window.isVisible());
        // Idle: the next click runs again.
        f.run(worked_example);
        QCOMPARE(f.notices.size(), 1);
        COMPARE_BOXES(f.boxes(), (Boxes{" 18 ", " 18 ", " 5 "}));
    }

    // The second stock length fails after the first was searched: the boxes show how far the
    // run got, not what the run before it showed.
    void leaves_the_boxes_where_a_failing_search_got_to() {
        Fixture f;
        f.show();
        f.run(worked_example);
        f.run("2,10,1.5e308,2,1e308,1e308");
        QCOMPARE(f.notices.size(), 1);
        QVERIFY2(f.notices.front().contains(QStringLiteral("第 2 個供給尺寸、第 2 個裁切長度")),
                 qPrintable(f.notices.front()));
        COMPARE_BOXES(f.boxes(), (Boxes{" 5 ", " 1 ", " 1 "}));
        QCOMPARE(f.solution(), worked_example_solution);
    }

    void tells_of_a_missing_bar_list() {
        Fixture f;
        f.show();
        QSignalSpy ended(&f.window, &MainWindow::run_ended);
        QTest::mouseClick(f.button(), Qt::LeftButton);
        QVERIFY(ended.wait(20000));
        QCOMPARE(f.notices.size(), 1);
        QVERIFY2(f.notices.front().contains(QStringLiteral("無法開啟")),
                 qPrintable(f.notices.front()));
        // The system's reason in the window's words: no English besides the file's name.
        const QString bars = QString::fromStdString((f.folder / "TRAVONIK.CSV").string());
        const QString reason = QString(f.notices.front()).remove(bars);
        QVERIFY2(!reason.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))),
                 qPrintable(f.notices.front()));
        COMPARE_BOXES(f.boxes(), (Boxes{}));
    }

    void starts_no_second_run_while_one_goes_on() {
        Fixture f;
        f.show();
        write_file(f.folder / "MORVA.SLU", previous_solution);
        write_file(f.folder / "TRAVONIK.CSV", long_run);
        QSignalSpy ended(&f.window, &MainWindow::run_ended);
        QTest::mouseClick(f.button(), Qt::LeftButton);
        QVERIFY(f.window.is_running());
        QVERIFY(!f.button()->isEnabled());
        // The counts reach the boxes while the run goes on.
        QTRY_VERIFY_WITH_TIMEOUT(!f.shown("Picture2").isEmpty(), 20000);
        QVERIFY(!f.shown("Picture1").isEmpty());
        QTest::mouseClick(f.button(), Qt::LeftButton);
        QTest::keyClick(&f.window, Qt::Key_Space);
        QCOMPARE(ended.size(), 0);
        QVERIFY(f.window.is_running());
        f.answers = {true};
        QVERIFY(f.window.close());
        QCOMPARE(f.solution(), previous_solution);
        QTRY_VERIFY(!f.window.is_running());
    }

    void asks_before_closing_during_a_run() {
        Fixture f;
        f.show();
        write_file(f.folder / "MORVA.SLU", previous_solution);
        write_file(f.folder / "TRAVONIK.CSV", long_run);
        QTest::mouseClick(f.button(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!f.shown("Picture2").isEmpty(), 20000);

        f.answers = {false};
        QVERIFY(!f.window.close());
        QCOMPARE(f.questions, 1);
        QVERIFY(f.window.isVisible());
        QVERIFY(f.window.is_running());

        f.answers = {true};
        QVERIFY(f.window.close());
        QCOMPARE(f.questions, 2);
        QVERIFY(!f.window.isVisible());
        // Stopping discards the run's output: the earlier file is as it was, nothing is left.
        QCOMPARE(f.solution(), previous_solution);
        QCOMPARE(f.folder.entries(), (std::vector<std::string>{"MORVA.SLU", "TRAVONIK.CSV"}));
        // The stop is no failure to tell of.
        QTRY_VERIFY(!f.window.is_running());
        QVERIFY(f.notices.isEmpty());
    }

    // The run ends while the question whether to stop it is open: the question, which promises
    // that the old file stays, goes away unanswered, and the window stays, showing the end.
    void a_run_that_ends_behind_the_stop_question_takes_it_away() {
        TempFolder folder;
        write_file(folder / "MORVA.SLU", previous_solution);
        // A run of a fraction of a second (142 MB of patterns).
        write_file(folder / "TRAVONIK.CSV", "1,6000,3,2,3,0.25");
        MainWindow window(settings_for_data_dir(folder.path()));
        window.set_ask_above_bytes(std::numeric_limits<double>::infinity());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        bool seen = false;
        // Should the question stay, it is answered yes after a while, as a user would.
        QTimer answer;
        answer.setInterval(20000);
        connect(&answer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->button(QMessageBox::Yes)->click();
        });
        QTimer poll;
        poll.setInterval(5);
        connect(&poll, &QTimer::timeout, [&] {
            if (qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) seen = true;
        });
        QSignalSpy ended(&window, &MainWindow::run_ended);
        QTest::mouseClick(window.findChild<QPushButton*>("Command1"), Qt::LeftButton);
        QVERIFY(window.is_running());
        answer.start();
        poll.start();
        QVERIFY(!window.close());
        QVERIFY(seen);
        QCOMPARE(ended.size(), 1);
        QVERIFY(window.isVisible());
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        // The run completed: the file is the new one, as the window's boxes say.
        QVERIFY(read_file(folder / "MORVA.SLU") != previous_solution);
        QVERIFY(window.close());
    }

    // A bar list that is a named pipe nobody writes: the run waits in its open, and stopping it
    // on closing must neither freeze the window nor leave anything behind.
    void closes_during_a_run_that_waits_for_a_pipe() {
        Fixture f;
        f.show();
        write_file(f.folder / "MORVA.SLU", previous_solution);
        QVERIFY(::mkfifo((f.folder / "TRAVONIK.CSV").c_str(), 0600) == 0);
        QTest::mouseClick(f.button(), Qt::LeftButton);
        QTest::qWait(200);
        QVERIFY(f.window.is_running());
        f.answers = {true};
        // Closes at once, not after the bound on waiting for a run that does not stop.
        QVERIFY(f.window.close());
        QTRY_VERIFY(!f.window.is_running());
        QVERIFY(f.notices.isEmpty());
        QCOMPARE(f.solution(), previous_solution);
        QCOMPARE(f.folder.entries(), (std::vector<std::string>{"MORVA.SLU", "TRAVONIK.CSV"}));
    }

    void closes_without_asking_when_idle() {
        Fixture f;
        f.show();
        f.run(worked_example);
        QVERIFY(f.window.close());
        QCOMPARE(f.questions, 0);
    }

    // The window's own message boxes, not Qt's English standard buttons.
    void words_its_message_boxes_buttons_in_chinese() {
        TempFolder folder;
        write_file(folder / "MORVA.SLU", previous_solution);
        write_file(folder / "TRAVONIK.CSV", "2,10,7\n2,3,abc");
        MainWindow window(settings_for_data_dir(folder.path()));
        window.set_ask_above_bytes(std::numeric_limits<double>::infinity());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QStringList seen;  // each box's button texts, sorted and joined
        // Once the next message box is open, notes its buttons and clicks the one of answer.
        // A polling timer, since the box's own event loop runs inside whatever opened it.
        QTimer poll;
        QMessageBox::StandardButton answer = QMessageBox::NoButton;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible()) return;
            poll.stop();
            QStringList texts;
            for (QAbstractButton* b : box->buttons()) texts.append(b->text());
            texts.sort();
            seen.append(texts.join(QLatin1Char(',')));
            box->button(answer)->click();
        });
        const auto answer_next_box = [&](QMessageBox::StandardButton button) {
            answer = button;
            poll.start();
        };
        QSignalSpy ended(&window, &MainWindow::run_ended);
        answer_next_box(QMessageBox::Ok);
        QTest::mouseClick(window.findChild<QPushButton*>("Command1"), Qt::LeftButton);
        QVERIFY(ended.wait(20000));
        QTRY_COMPARE(seen.size(), 1);
        QCOMPARE(seen.back(), QStringLiteral("確定"));

        write_file(folder / "TRAVONIK.CSV", long_run);
        QTest::mouseClick(window.findChild<QPushButton*>("Command1"), Qt::LeftButton);
        QVERIFY(window.is_running());
        answer_next_box(QMessageBox::No);
        QVERIFY(!window.close());
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen.back(), QStringLiteral("否,是"));
        QVERIFY(window.is_running());
        answer_next_box(QMessageBox::Yes);
        QVERIFY(window.close());
        QCOMPARE(seen.size(), 3);
        QCOMPARE(read_file(folder / "MORVA.SLU"), previous_solution);
        QCOMPARE(folder.entries(), (std::vector<std::string>{"MORVA.SLU", "TRAVONIK.CSV"}));
    }

    // A run that would write more than the window lets it without asking waits, before its
    // first line, for the answer: 取消 leaves the boxes and the solution file as they were.
    void asks_before_a_run_that_writes_much() {
        Fixture f;
        QList<bool> go;
        QList<Forecast> asked;
        f.window.set_write_question([&](const Forecast& forecast) {
            asked.append(forecast);
            return go.isEmpty() ? false : go.takeFirst();
        });
        f.show();
        f.run(worked_example);  // a few bytes: no question at the usual bound
        QVERIFY(asked.isEmpty());

        f.window.set_ask_above_bytes(0);
        const std::string other = "1,10,2,3,4";  // 12 patterns, 3 valid
        f.run(other);
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked[0].exact);
        QCOMPARE(asked[0].valid, 3.0);
        COMPARE_BOXES(f.boxes(), (Boxes{" 18 ", " 18 ", " 5 "}));
        QCOMPARE(f.solution(), worked_example_solution);
        QCOMPARE(f.folder.entries(), (std::vector<std::string>{"MORVA.SLU", "TRAVONIK.CSV"}));
        QVERIFY(f.notices.isEmpty());

        go = {true};
        f.run(other);
        QCOMPARE(asked.size(), 2);
        COMPARE_BOXES(f.boxes(), (Boxes{" 12 ", " 12 ", " 3 "}));
        QCOMPARE(static_cast<double>(f.solution().size()), asked[1].bytes);
        QVERIFY(f.notices.isEmpty());

        f.window.set_ask_above_bytes(asked[1].bytes);  // not more than the bound: no question
        f.run(other);
        QCOMPARE(asked.size(), 2);
    }

    // The question as the user sees it: in Chinese, with buttons 繼續 and 取消.
    void asks_in_chinese_with_its_own_buttons() {
        TempFolder folder;
        write_file(folder / "MORVA.SLU", previous_solution);
        write_file(folder / "TRAVONIK.CSV", worked_example);
        MainWindow window(settings_for_data_dir(folder.path()));
        window.set_ask_above_bytes(0);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QStringList buttons;
        QString question, answer;
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible()) return;
            poll.stop();
            question = box->text();
            buttons.clear();
            for (QAbstractButton* b : box->buttons()) buttons.append(b->text());
            buttons.sort();
            for (QAbstractButton* b : box->buttons()) {
                if (b->text() == answer) b->click();
            }
        });
        for (const QString& choice : {QStringLiteral("取消"), QStringLiteral("繼續")}) {
            answer = choice;
            question.clear();
            poll.start();
            QSignalSpy ended(&window, &MainWindow::run_ended);
            QTest::mouseClick(window.findChild<QPushButton*>("Command1"), Qt::LeftButton);
            QVERIFY(ended.wait(20000));
            QCOMPARE(buttons.join(QLatin1Char(',')), QStringLiteral("取消,繼續"));
            QVERIFY2(question.startsWith(QStringLiteral("這次計算會寫入 5 個有效組合，解答檔 0.0 "
                                                        "GB，估計需要不到 1 分鐘")),
                     qPrintable(question));
            QCOMPARE(read_file(folder / "MORVA.SLU"), choice == QStringLiteral("取消")
                                                          ? previous_solution
                                                          : worked_example_solution);
        }
    }

    // A stop while the question waits (the window closing, a signal) answers it: the run ends
    // stopped and writes nothing.
    void a_stop_answers_a_waiting_question() {
        TempFolder folder;
        write_file(folder / "MORVA.SLU", previous_solution);
        write_file(folder / "TRAVONIK.CSV", worked_example);
        SearchWorker worker;
        bool asked = false;
        std::optional<ErrorKind> failure;
        connect(&worker, &SearchWorker::write_question, [&] { asked = true; });
        connect(&worker, &SearchWorker::run_failed,
                [&](const ErrorInfo& info) { failure = info.kind; });
        QVERIFY(worker.start(settings_for_data_dir(folder.path()), 0));
        QTRY_VERIFY(asked);
        worker.request_stop();
        QTRY_VERIFY(failure.has_value());
        QCOMPARE(*failure, ErrorKind::stopped);
        QCOMPARE(read_file(folder / "MORVA.SLU"), previous_solution);
        QCOMPARE(folder.entries(), (std::vector<std::string>{"MORVA.SLU", "TRAVONIK.CSV"}));
    }

    // A run that cannot fit on its disk fails at once, in Chinese, before any question.
    void tells_of_a_run_too_big_for_the_disk() {
        Fixture f;
        int asked = 0;
        f.window.set_write_question([&](const Forecast&) { return ++asked, true; });
        f.window.set_ask_above_bytes(0);
        f.show();
        f.run(worked_example);
        QCOMPARE(asked, 1);
        std::string bars = "1,100000,30";
        for (int piece = 100; piece < 130; ++piece) bars += "," + std::to_string(piece);
        f.run(bars);
        QCOMPARE(asked, 1);
        QCOMPARE(f.notices.size(), 1);
        const QString file = QString::fromStdString((f.folder / "MORVA.SLU").string());
        const QString message = f.notices.front();
        QVERIFY2(message.startsWith(file + QStringLiteral("：這次計算會寫入 6.4E+56 位元組（3.4 × "
                                                          "10^54 個組合），磁碟只剩 ")),
                 qPrintable(message));
        QVERIFY2(message.endsWith(QStringLiteral(" 可用")), qPrintable(message));
        QVERIFY2(!QString(message).remove(file).contains(QRegularExpression("[a-z]")),
                 qPrintable(message));
        COMPARE_BOXES(f.boxes(), (Boxes{" 18 ", " 18 ", " 5 "}));
        QCOMPARE(f.solution(), worked_example_solution);
        QCOMPARE(f.folder.entries(), (std::vector<std::string>{"MORVA.SLU", "TRAVONIK.CSV"}));
    }

    void stops_a_run_when_destroyed() {
        TempFolder folder;
        write_file(folder / "MORVA.SLU", previous_solution);
        write_file(folder / "TRAVONIK.CSV", long_run);
        {
            MainWindow window(settings_for_data_dir(folder.path()));
            window.set_ask_above_bytes(std::numeric_limits<double>::infinity());
            window.show();
            QTest::mouseClick(window.findChild<QPushButton*>("Command1"), Qt::LeftButton);
            QVERIFY(window.is_running());
            QTest::qWait(50);
        }
        QCOMPARE(read_file(folder / "MORVA.SLU"), previous_solution);
        QCOMPARE(folder.entries(), (std::vector<std::string>{"MORVA.SLU", "TRAVONIK.CSV"}));
    }
};

}  // namespace rebarcut

QTEST_MAIN(rebarcut::MainWindowTest)
#include "main_window_test.moc"
