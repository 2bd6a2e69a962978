/*
 * Checks how parse_window_options turns a command line into the settings of the search window and
 * the plan window. A table of argument lists covers the search settings and the refusals, a second
 * test covers --plan, and a third passes the raw argument bytes next to the decoded strings. The
 * tests share no state, and the paths are only compared as text.
 */
#include "window/window_options.h"

#include <QTest>

namespace rebarcut {

class WindowOptionsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs this with reads_the_arguments by the _data suffix and runs that test once per
    // row, so the column names and types here must match its QFETCH lines.
    void reads_the_arguments_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("bars");  ///< empty: the arguments are refused
        QTest::addColumn<bool>("big5");
        // Taken from default_data_dir() so that the expected path follows the machine the test
        // runs on.
        const QString home_bars =
            QString::fromStdString((default_data_dir() / "TRAVONIK.CSV").string());
        QTest::newRow("none") << QStringList{} << home_bars << false;
        QTest::newRow("data folder")
            << QStringList{"--data-dir", "some/where"} << "some/where/TRAVONIK.CSV" << false;
        QTest::newRow("data folder, one word")
            << QStringList{"--data-dir=x"} << "x/TRAVONIK.CSV" << false;
        QTest::newRow("utf-8") << QStringList{"--encoding", "utf-8"} << home_bars << false;
        QTest::newRow("big5") << QStringList{"--encoding", "big5"} << home_bars << true;
        QTest::newRow("other encoding")
            << QStringList{"--encoding", "latin1"} << QString() << false;
        QTest::newRow("unknown option") << QStringList{"--bars", "x"} << QString() << false;
        QTest::newRow("folder missing") << QStringList{"--data-dir"} << QString() << false;
        QTest::newRow("stray argument") << QStringList{"x"} << QString() << false;
        QTest::newRow("empty folder") << QStringList{"--data-dir", ""} << QString() << false;
        QTest::newRow("empty folder, one word") << QStringList{"--data-dir="} << QString() << false;
    }
    void reads_the_arguments() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, bars);
        QFETCH(bool, big5);
        // The parser takes the whole command line, program name first; the rows leave that name
        // out.
        arguments.prepend(QStringLiteral("rebarcut-gui"));
        QString error;
        const auto options = parse_window_options(arguments, error);
        // A refusal must also leave a message. Returning here keeps the checks below from
        // dereferencing an empty result.
        if (bars.isEmpty()) {
            QVERIFY(!options);
            QVERIFY(!error.isEmpty());
            return;
        }
        QVERIFY2(options, qPrintable(error));
        QCOMPARE(QString::fromStdString(options->settings.bars_path.string()), bars);
        // Only the file name is compared, because the folder differs from row to row.
        QCOMPARE(options->settings.solution_path.filename().string(), std::string("MORVA.SLU"));
        QCOMPARE(options->settings.encoding == Encoding::big5, big5);
    }

    void opens_the_plan_window_on_the_data_folder() {
        QString error;
        const auto plan = parse_window_options(
            {"rebarcut-gui", "--plan", "--data-dir", "some/where", "--encoding", "big5"}, error);
        QVERIFY2(plan, qPrintable(error));
        QVERIFY(plan->plan);
        QCOMPARE(plan->plan_settings.order_path.string(), std::string("some/where/ORDER.CSV"));
        QCOMPARE(plan->plan_settings.stock_path.string(), std::string("some/where/STOCK.CSV"));
        QCOMPARE(plan->plan_settings.bars_path.string(), std::string("some/where/TRAVONIK.CSV"));
        QCOMPARE(plan->plan_settings.plan_path.string(), std::string("some/where/PLAN.CSV"));
        QCOMPARE(plan->plan_settings.report_path.string(), std::string("some/where/PLAN.HTML"));
        QVERIFY(plan->plan_settings.encoding == Encoding::big5);
        const auto search = parse_window_options({"rebarcut-gui"}, error);
        QVERIFY(search);
        QVERIFY(!search->plan);
        // --plan is a bare switch, so giving it a value is refused.
        QVERIFY(!parse_window_options({"rebarcut-gui", "--plan=yes"}, error));
    }

    // A folder whose name is not UTF-8 keeps its bytes; the QString form has lost them.
    void keeps_the_bytes_of_the_data_folder() {
        // Not valid UTF-8: \xe9 would need continuation bytes but meets a slash, and \xff and \xfe
        // never occur in UTF-8.
        const std::string folder = "caf\xe9/\xff\xfe";
        // Two words, one word, and the option given twice, where the last folder wins over "x".
        for (const std::vector<std::string>& raw :
             {std::vector<std::string>{"rebarcut-gui", "--data-dir", folder},
              std::vector<std::string>{"rebarcut-gui", "--data-dir=" + folder},
              std::vector<std::string>{"rebarcut-gui", "--data-dir", "x", "--data-dir", folder}}) {
            QStringList arguments;
            for (const std::string& a : raw) arguments.append(QString::fromLocal8Bit(a));
            QString error;
            const auto options = parse_window_options(arguments, error, raw);
            QVERIFY2(options, qPrintable(error));
            // On POSIX, native() is the stored byte string, so nothing is converted before the
            // comparison.
            QCOMPARE(options->settings.bars_path.native(), folder + "/TRAVONIK.CSV");
            QCOMPARE(options->settings.solution_path.native(), folder + "/MORVA.SLU");
            QCOMPARE(options->plan_settings.order_path.native(), folder + "/ORDER.CSV");
        }
    }
};

}  // namespace rebarcut

// Starts a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(rebarcut::WindowOptionsTest)
#include "window_options_test.moc"
