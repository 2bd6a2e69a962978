/*
 * Checks the Chinese wording of run errors, plan errors and the question before a large write.
 * Some tests fill an info struct with recognizable values, word it in both languages and require
 * the Chinese to hold each listed value that the English holds. Others look for stray Latin
 * letters, or compare whole sentences. Slots ending in _data supply rows to the slot of the same
 * name without that ending, which runs once for each row; the other slots run once. No state
 * passes between the tests, since each builds its own info.
 */
#include "report/error_message.h"

#include <QRegularExpression>
#include <QTest>
#include <cerrno>

#include "report/plan_error_message.h"

#include "runtime/bar_list_limits.h"
#include "window/write_question.h"

namespace rebarcut {

class ErrorMessageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The window's wording and the command line's come from one ErrorInfo: whatever the English
    // message tells of it, the Chinese one must tell too.
    void tells_what_the_english_message_tells_data() {
        // The enum travels as an int, which QTest can store without a metatype declaration, and
        // the test casts it back.
        QTest::addColumn<int>("kind");
        // ErrorKind::disk_too_small is not in this list; words_the_disk_guard_in_chinese compares
        // its whole message instead.
        const std::pair<ErrorKind, const char*> kinds[] = {
            {ErrorKind::cannot_open, "cannot_open"},
            {ErrorKind::not_a_number, "not_a_number"},
            {ErrorKind::number_out_of_range, "number_out_of_range"},
            {ErrorKind::field_too_long, "field_too_long"},
            {ErrorKind::ends_early, "ends_early"},
            {ErrorKind::too_many_stocks, "too_many_stocks"},
            {ErrorKind::too_many_pieces, "too_many_pieces"},
            {ErrorKind::zero_piece, "zero_piece"},
            {ErrorKind::quotient_not_finite, "quotient_not_finite"},
            {ErrorKind::limit_too_large, "limit_too_large"},
            {ErrorKind::total_not_finite, "total_not_finite"},
            {ErrorKind::used_not_finite, "used_not_finite"},
            {ErrorKind::cannot_write, "cannot_write"},
            {ErrorKind::stopped, "stopped"},
            {ErrorKind::cannot_read, "cannot_read"},
            {ErrorKind::out_of_memory, "out_of_memory"},
            {ErrorKind::cannot_start, "cannot_start"},
        };
        for (const auto& [kind, name] : kinds) QTest::newRow(name) << static_cast<int>(kind);
    }
    void tells_what_the_english_message_tells() {
        QFETCH(int, kind);
        // Every number distinct, so that one can never stand in for another.
        ErrorInfo info;
        info.kind = static_cast<ErrorKind>(kind);
        info.file = "data/TRAVONIK.CSV";
        info.line = 37;
        info.column = 41;
        // The doubled backslash makes this the plain characters \x07 between letters, not a
        // control byte, so it can be searched for as ordinary text.
        info.field = "zz\\x07q";
        info.stock_position = 43;
        info.piece_position = 47;
        info.fields_read = 53;
        info.fields_missing = 59;
        // The choice of list is not among the tokens below. words_the_common_failures checks how
        // each of the two lists is named.
        info.list = BarListPart::piece_list;
        info.error_number = EACCES;
        info.folder = "data/out";
        const std::string english = english_message(info);
        const std::string chinese = chinese_message(info);
        const std::string tokens[] = {info.file, "37", "41", info.field, "43",
                                      "47",      "53", "59", info.folder};
        for (const std::string& token : tokens) {
            // The check runs one way: a token that the English leaves out is skipped for that
            // kind, and one that only the Chinese holds is not reported. If the English gives 37
            // but not 53, only 37 is required.
            if (english.find(token) != std::string::npos) {
                QVERIFY2(chinese.find(token) != std::string::npos,
                         ("missing " + token + " in " + chinese).c_str());
            }
        }
    }

    // The same for the plan's errors: one PlanErrorInfo, two wordings made from its typed
    // fields. Every kind, with each hint, every field set to a value of its own.
    void plan_messages_tell_what_the_english_tells_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("hint");
        // The loop relies on the enumerators being numbered from 0 without gaps and on stopped
        // being the last. A kind added after stopped would get no row unless this bound moves too.
        for (int kind = 0; kind <= static_cast<int>(PlanErrorKind::stopped); ++kind) {
            // quote_the_mark bounds the hints in the same way, so a new hint belongs before it or
            // the bound must change.
            for (int hint = 0; hint <= static_cast<int>(PlanHint::quote_the_mark); ++hint)
                QTest::addRow("kind %d hint %d", kind, hint) << kind << hint;
        }
    }
    void plan_messages_tell_what_the_english_tells() {
        QFETCH(int, kind);
        QFETCH(int, hint);
        PlanErrorInfo info;
        info.kind = static_cast<PlanErrorKind>(kind);
        info.hint = static_cast<PlanHint>(hint);
        info.file = "data/ORDER.CSV";
        info.row = 37;
        info.column = 41;
        info.field = "zz\\x07q";
        info.column_role = TableColumn::quantity;
        info.suggestion = "7301";
        // The mark mixes a Chinese character with digits and is searched for as a whole, so its
        // UTF-8 bytes must reach the message unchanged.
        info.mark = "梁 6101";
        info.longest = "6701";
        info.median = "7101";
        info.other_column = 79;
        info.named_columns = 83;
        info.quote_end_row = 89;
        info.encoding = Encoding::big5;
        info.error_number = EACCES;
        info.folder = "data/out";
        // The nested bar list error has a file and position of its own. Where the English gives
        // its line, a Chinese message that put the plan's row 37 in place of 97 would fail.
        info.bar_list.file = "data/TRAVONIK.CSV";
        info.bar_list.line = 97;
        info.bar_list.column = 101;
        info.bar_list.kind = ErrorKind::not_a_number;
        const std::string english = english_message(info);
        const std::string chinese = chinese_message(info);
        // "Big5" and "UTF-8" are names that the wording itself supplies, not values set as text
        // above; like the others, they are required only where the English has them.
        const std::string tokens[] = {info.file,   "37",          "41",   info.field,
                                      "7301",      info.mark,     "6701", "7101",
                                      "79",        "83",          "89",   info.folder,
                                      "Big5",      "UTF-8",       "97",   "101",
                                      "data/TRAVONIK.CSV"};
        for (const std::string& token : tokens) {
            if (english.find(token) != std::string::npos) {
                QVERIFY2(chinese.find(token) != std::string::npos,
                         ("missing " + token + " in " + chinese + " (" + english + ")").c_str());
            }
        }
        // No English words: Latin letters only in the names of files and encodings, the size
        // unit, and the cells and suggestions that the message quotes.
        QString rest = QString::fromStdString(chinese);
        // The pattern stops at the first closing mark, so words between two quoted cells stay in
        // rest and are still checked. 「abc」不是數字 becomes 不是數字.
        rest.remove(QRegularExpression(QStringLiteral("「[^」]*」")));
        for (const char* name : {"data/ORDER.CSV", "data/TRAVONIK.CSV", "data/out", "Big5",
                                 "UTF-8", "MB"})
            rest.remove(QString::fromUtf8(name));
        // Digits and punctuation may remain; a single Latin letter fails the row, and the whole
        // message is printed to show where it came from.
        QVERIFY2(!rest.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))),
                 qPrintable(QString::fromStdString(chinese)));
    }

    // A plan's file causes are typed: every errno and our own problem in Chinese words.
    void words_every_plan_file_cause_in_chinese() {
        // Three kinds with ten numbers give 30 combinations in one slot. There are no data rows
        // here, so the first failure ends the slot and the later combinations do not run.
        for (PlanErrorKind kind :
             {PlanErrorKind::cannot_open, PlanErrorKind::cannot_read, PlanErrorKind::cannot_write}) {
            for (int error_number : {ENOENT, EACCES, ENOSPC, EFBIG, EISDIR, ENAMETOOLONG, EIO,
                                     EROFS, 12345, 0}) {
                PlanErrorInfo info;
                info.kind = kind;
                info.file = "PLAN.CSV";
                info.error_number = error_number;
                // The number 0 carries no system error, so it is paired with is_folder. This lets
                // the same loop cover a cause of the program's own beside those that come from
                // errno.
                info.problem = error_number == 0 ? FileProblem::is_folder : FileProblem::none;
                const QString chinese = QString::fromStdString(chinese_message(info));
                // remove() changes the string it is called on, so it works on a copy; chinese is
                // needed whole for the failure text and for the ending checked below.
                QVERIFY2(!QString(chinese).remove(QStringLiteral("PLAN.CSV"))
                              .contains(QRegularExpression(QStringLiteral("[A-Za-z]"))),
                         qPrintable(chinese));
                // The English names the same cause, from the same number.
                const RunError run = [&] {
                    ErrorInfo e;
                    // The kind stays cannot_write even when the plan's kind is another, because
                    // only the cause is taken from this error.
                    e.kind = ErrorKind::cannot_write;
                    e.error_number = error_number;
                    e.problem = info.problem;
                    return RunError(e);
                }();
                // Only the endings are compared, which leaves the plan free to begin its message
                // in its own way.
                QVERIFY(english_message(info).ends_with(english_cause(run.info())));
                // For a nonzero number the expected ending comes from chinese_system_reason; for 0
                // it is the fixed sentence saying that this is a folder, not a file.
                QVERIFY(chinese.endsWith(
                    QString::fromStdString(error_number != 0 ? chinese_system_reason(error_number)
                                                             : "這是資料夾，不是檔案")));
            }
        }
    }

    // The cause is typed, so the window words it: no English text of the system reaches it.
    void words_every_cause_in_chinese_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("error_number");
        QTest::addColumn<int>("problem");
        // Five kinds with eleven numbers give 55 rows, the folder rows add five and the loop after
        // them four: 64 in all.
        for (ErrorKind kind :
             {ErrorKind::cannot_open, ErrorKind::cannot_read, ErrorKind::cannot_write,
              ErrorKind::cannot_start, ErrorKind::out_of_memory}) {
            for (int error_number : {ENOENT, EACCES, ENOSPC, EFBIG, ENXIO, ENAMETOOLONG, EIO,
                                     EAGAIN, ENOMEM, EROFS, 12345}) {
                QTest::addRow("kind %d errno %d", static_cast<int>(kind), error_number)
                    << static_cast<int>(kind) << error_number
                    << static_cast<int>(FileProblem::none);
            }
            // The folder rows carry errno 0, so the cause can come only from the problem field.
            QTest::addRow("kind %d folder", static_cast<int>(kind))
                << static_cast<int>(kind) << 0 << static_cast<int>(FileProblem::is_folder);
        }
        // These kinds are given neither an errno nor a file problem, so the rows check the wording
        // of the kind alone.
        for (ErrorKind kind : {ErrorKind::too_many_stocks, ErrorKind::too_many_pieces,
                               ErrorKind::ends_early, ErrorKind::stopped}) {
            QTest::addRow("kind %d", static_cast<int>(kind))
                << static_cast<int>(kind) << 0 << static_cast<int>(FileProblem::none);
        }
    }
    void words_every_cause_in_chinese() {
        QFETCH(int, kind);
        QFETCH(int, error_number);
        QFETCH(int, problem);
        ErrorInfo info;
        info.kind = static_cast<ErrorKind>(kind);
        info.file = "MORVA.SLU";
        info.error_number = error_number;
        info.problem = static_cast<FileProblem>(problem);
        const QString chinese = QString::fromStdString(chinese_message(info));
        // Latin letters appear only in the file's name.
        const QString rest = QString(chinese).remove(QStringLiteral("MORVA.SLU"));
        // Digits and signs pass, so a message may show a number, but one Latin letter left after
        // the file name is removed fails the row.
        for (QChar c : rest) {
            QVERIFY2(!(c >= QLatin1Char('A') && c <= QLatin1Char('Z')) &&
                         !(c >= QLatin1Char('a') && c <= QLatin1Char('z')),
                     qPrintable(chinese));
        }
    }

    // The disk guard's numbers as the command line gives them, and no English word (a unit of
    // bytes included) among them.
    void words_the_disk_guard_in_chinese_data() {
        QTest::addColumn<double>("bytes");
        QTest::addColumn<double>("patterns");
        QTest::addColumn<double>("free");
        QTest::addColumn<double>("at_least");  ///< 0: an exact forecast
        QTest::addColumn<QString>("message");
        // A GB is 10^9 bytes here, so 77e9 free bytes read as 77 GB. The bytes to write are
        // rounded to two digits, and the large pattern count becomes a power of ten.
        QTest::newRow("a huge run") << 6.4e56 << 3.4e54 << 77e9 << 0.0
                                    << "MORVA.SLU：這次計算會寫入 6.4E+56 位元組（3.4 × 10^54 "
                                       "個組合），磁碟只剩 77 GB 可用";
        // Small amounts take other forms: 20000 patterns are written out in full and 4096 free
        // bytes stay in bytes, while 1234567 bytes still become 1.2E+06.
        QTest::newRow("an almost full disk") << 1234567.0 << 20000.0 << 4096.0 << 0.0
                                             << "MORVA.SLU：這次計算會寫入 1.2E+06 位元組（20000 "
                                                "個組合），磁碟只剩 4096 位元組 可用";
        // At 2.5e15 free bytes the message leaves GB and gives bytes with an exponent, unlike the
        // 77e9 of the first row.
        QTest::newRow("a disk past a petabyte")
            << 6.4e56 << 3.4e54 << 2.5e15 << 0.0
            << "MORVA.SLU：這次計算會寫入 6.4E+56 位元組（3.4 × 10^54 個組合），磁碟只剩 2.5E+15 "
               "位元組 可用";
        // An estimate puts 約 before both the bytes and the patterns, and adds the lower bound of
        // 1E+137 bytes after 至少.
        QTest::newRow("an estimate, refused on its proven lower bound")
            << 5.2e143 << 2.1e141 << 75e9 << 1e137
            << "MORVA.SLU：這次計算會寫入約 5.2E+143 位元組（約 2.1 × 10^141 個組合），至少 1E+137 "
               "位元組，磁碟只剩 75 GB 可用";
    }
    void words_the_disk_guard_in_chinese() {
        QFETCH(double, bytes);
        QFETCH(double, patterns);
        QFETCH(double, free);
        QFETCH(double, at_least);
        QFETCH(QString, message);
        ErrorInfo info;
        info.kind = ErrorKind::disk_too_small;
        info.file = "MORVA.SLU";
        info.bytes = bytes;
        info.patterns = patterns;
        info.free_bytes = free;
        // One column drives two fields: a bound above 0 marks the forecast as an estimate, and 0
        // leaves it exact.
        info.estimated = at_least > 0;
        info.bytes_at_least = at_least;
        QCOMPARE(QString::fromStdString(chinese_message(info)), message);
    }

    // What the window asks before a run that writes much: the patterns, the GB and the time at
    // the assumed rate, "about" where the forecast is an estimate.
    void asks_with_patterns_gigabytes_and_time_data() {
        QTest::addColumn<bool>("exact");
        QTest::addColumn<double>("valid");
        QTest::addColumn<double>("bytes");
        QTest::addColumn<QString>("question");
        // The rows share this ending, so a change to the assumed rate or to the closing question
        // is made once, but the expected times must then be worked out again.
        const QString rate = QStringLiteral("（以每秒寫入約 150 MB 估算）。\n要繼續嗎？");
        // 1462278123 bytes round to 1.5 GB and take about 10 seconds at 150 MB a second, hence
        // less than a minute.
        QTest::newRow("exact, seconds")
            << true << 21444617.0 << 1462278123.0
            << "這次計算會寫入 21444617 個有效組合，解答檔 1.5 GB，估計需要不到 1 分鐘" + rate;
        // 2.0e12 bytes at 150 MB a second take about 13333 seconds, or 3.7 hours, which is rounded
        // to 4.
        QTest::newRow("exact, hours") << true << 1.5e9 << 2.0e12
                                      << "這次計算會寫入 1500000000 個有效組合，解答檔 2000 "
                                         "GB，估計需要約 4 小時" +
                                             rate;
        // 4.6e13 bytes take about 306667 seconds, or 3.5 days, rounded to 4. 約 now stands before
        // the patterns and the file size as well as the time.
        QTest::newRow("an estimate, days")
            << false << 1.6e11 << 4.6e13
            << "這次計算會寫入約 1.6 × 10^11 個有效組合，解答檔約 46000 GB，估計需要約 4 天" + rate;
        // 4.9e38 bytes take about 3.3e30 seconds, near 1E+23 years; sizes and times this large are
        // written with an exponent.
        QTest::newRow("an estimate, ages")
            << false << 1.9e36 << 4.9e38
            << "這次計算會寫入約 1.9 × 10^36 個有效組合，解答檔約 4.9E+29 GB，估計需要約 1E+23 年" +
                   rate;
    }
    void asks_with_patterns_gigabytes_and_time() {
        QFETCH(bool, exact);
        QFETCH(double, valid);
        QFETCH(double, bytes);
        QFETCH(QString, question);
        Forecast f;
        f.known = true;
        f.exact = exact;
        f.valid = valid;
        f.bytes = bytes;
        QCOMPARE(QString::fromStdString(write_question_text(f)), question);
    }

    // The expected numbers come from the limits' own constants, so changing a limit needs no edit
    // here, while a message with the old number written into it would fail.
    void names_the_limits_as_the_english_does() {
        ErrorInfo info;
        info.kind = ErrorKind::too_many_stocks;
        QVERIFY(english_message(info).find(std::to_string(max_stocks)) != std::string::npos);
        QVERIFY(chinese_message(info).find(std::to_string(max_stocks)) != std::string::npos);
        info.kind = ErrorKind::too_many_pieces;
        QVERIFY(english_message(info).find(std::to_string(max_pieces)) != std::string::npos);
        QVERIFY(chinese_message(info).find(std::to_string(max_pieces)) != std::string::npos);
    }

    // Whole sentences are compared here, so any change of wording or punctuation in these messages
    // must be made in this test too.
    void words_the_common_failures() {
        ErrorInfo field;
        field.kind = ErrorKind::not_a_number;
        field.file = "TRAVONIK.CSV";
        field.line = 2;
        field.column = 5;
        field.field = "abc";
        QCOMPARE(QString::fromStdString(chinese_message(field)),
                 QStringLiteral("TRAVONIK.CSV，第 2 行第 5 字：「abc」不是數字"));

        ErrorInfo early;
        early.kind = ErrorKind::ends_early;
        early.file = "TRAVONIK.CSV";
        early.fields_read = 5;
        // With one field missing, the message says which list is short and by how many fields.
        early.fields_missing = 1;
        early.list = BarListPart::piece_list;
        QCOMPARE(
            QString::fromStdString(chinese_message(early)),
            QStringLiteral("TRAVONIK.CSV：鋼筋清單只有 5 個欄位；裁切長度清單還需要 1 個欄位"));
        // With 0 missing, the message says instead that the count of the named list is absent. The
        // file and the 5 fields read are kept from the case above.
        early.fields_missing = 0;
        early.list = BarListPart::stock_list;
        QCOMPARE(QString::fromStdString(chinese_message(early)),
                 QStringLiteral("TRAVONIK.CSV：鋼筋清單只有 5 個欄位；缺少供給尺寸清單的個數"));
    }
};

}  // namespace rebarcut

// This main creates no application object; the tests handle only text and open no window.
QTEST_APPLESS_MAIN(rebarcut::ErrorMessageTest)
#include "error_message_test.moc"
