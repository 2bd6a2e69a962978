// The windows' message boxes and what Qt draws itself speak Traditional Chinese.
#include "window/message_box.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <functional>

#include "support/temp_folder.h"
#include "window/plan_table.h"
#include "window/plan_window.h"
#include "window/qt_chinese.h"

namespace rebarcut {

namespace {

// What a message box showed, seen while it waited for its answer.
struct SeenBox {
    QString title;
    QStringList buttons;  ///< in the order of QMessageBox::buttons()
    // Stays empty when the box has no default button, so a lost default fails the comparison
    // instead of crashing.
    QString default_button;
};

// Answers the next message box by clicking the button with caption (Escape when empty), after
// noting what it showed.
void answer_next_box(SeenBox& seen, const QString& caption) {
    // The functions that ask block until their box is answered, so the answer has to come from a
    // timer firing inside the box's own event loop. It lives on the heap because this function
    // returns before the first tick.
    auto* timer = new QTimer;
    timer->setInterval(5);
    // The caption is copied, but seen is held by reference and must outlive the box.
    QObject::connect(timer, &QTimer::timeout, [timer, &seen, caption] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The box is not up yet: the timer keeps ticking and looks again 5 ms later.
        if (!box || !box->isVisible()) return;
        // Stopped before any click, so that one call answers one box and a later box needs its own
        // call. The deletion is deferred because this code runs inside the timer's own signal.
        timer->stop();
        timer->deleteLater();
        seen.title = box->windowTitle();
        for (QAbstractButton* b : box->buttons()) seen.buttons << b->text();
        if (QPushButton* d = box->defaultButton()) seen.default_button = d->text();
        if (caption.isEmpty()) {
            // A key press rather than a click, so the box itself decides which answer Escape
            // stands for.
            QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        for (QAbstractButton* b : box->buttons()) {
            if (b->text() == caption) {
                b->click();
                return;
            }
        }
        box->reject();  // no such button: the test fails on what it saw, not by waiting
    });
    timer->start();
}

// Lets button lists be compared without relying on the order in which the box returns them.
QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

// Latin words, without the keyboard shortcuts' letters and key names ("(&U)", "Ctrl+Z").
bool has_english(QString text) {
    // A caption such as "復原(&U)" followed by a tab and "Ctrl+Z" becomes "復原", while "&Undo"
    // becomes "Undo" and is caught below. A single Latin letter passes.
    text.remove(QRegularExpression(QStringLiteral("\\(&[A-Z]\\)|\\t.*$|&")));
    return text.contains(QRegularExpression(QStringLiteral("[A-Za-z]{2,}")));
}

}  // namespace

class MessageBoxTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the other tests, and a failure here skips them, since they all
    // expect Chinese captions.
    void initTestCase() { QVERIFY(install_qt_chinese(*QCoreApplication::instance())); }

    void words_every_box_in_chinese() {
        QWidget window;
        window.setWindowTitle(QStringLiteral("鋼筋下料計畫"));
        struct Case {
            const char* name;
            std::function<int()> ask;  ///< the answer, as a number
            QString click;             ///< the button clicked, empty for Escape
            QStringList buttons;
            QString default_button;
            int answer;
        };
        const QStringList yes_no = {QStringLiteral("是"), QStringLiteral("否")};
        const QStringList go_on = {QStringLiteral("仍要計算"), QStringLiteral("取消")};
        const QStringList save = {QStringLiteral("儲存"), QStringLiteral("不儲存"),
                                  QStringLiteral("取消")};
        // The answers are turned into numbers so that questions with different answer types fit
        // one table.
        const auto yes_no_box = [&] { return int(ask_yes_no(&window, QStringLiteral("停止？"))); };
        const auto go_on_box = [&] {
            return int(
                ask_go_on(&window, QStringLiteral("長度像公尺？"), QStringLiteral("仍要計算")));
        };
        const auto save_box = [&] {
            return int(ask_save_discard_cancel(&window, QStringLiteral("要儲存嗎？")));
        };
        // The Escape rows expect the same number as the refusing button: 0 for 否 and for 取消,
        // SaveAnswer::cancel for the save question. The first two questions default to refusing,
        // the save question to 儲存.
        const Case cases[] = {
            {"warning",
             [&] {
                 show_warning(&window, QStringLiteral("錯誤"));
                 // A warning has no answer to check; the 0 only fills the column, and the case is
                 // judged by what the box showed.
                 return 0;
             },
             QStringLiteral("確定"),
             {QStringLiteral("確定")},
             QStringLiteral("確定"),
             0},
            {"yes", yes_no_box, QStringLiteral("是"), yes_no, QStringLiteral("否"), 1},
            {"no", yes_no_box, QStringLiteral("否"), yes_no, QStringLiteral("否"), 0},
            {"yes-no escape", yes_no_box, {}, yes_no, QStringLiteral("否"), 0},
            {"go on", go_on_box, QStringLiteral("仍要計算"), go_on, QStringLiteral("取消"), 1},
            {"go on cancelled", go_on_box, QStringLiteral("取消"), go_on, QStringLiteral("取消"),
             0},
            {"go on escape", go_on_box, {}, go_on, QStringLiteral("取消"), 0},
            {"save", save_box, QStringLiteral("儲存"), save, QStringLiteral("儲存"),
             int(SaveAnswer::save)},
            {"discard", save_box, QStringLiteral("不儲存"), save, QStringLiteral("儲存"),
             int(SaveAnswer::discard)},
            {"cancel", save_box, QStringLiteral("取消"), save, QStringLiteral("儲存"),
             int(SaveAnswer::cancel)},
            {"save escape", save_box, {}, save, QStringLiteral("儲存"), int(SaveAnswer::cancel)},
        };
        for (const Case& c : cases) {
            SeenBox seen;
            // Must come before the question, which does not return until its box is answered.
            answer_next_box(seen, c.click);
            const int answer = c.ask();
            QVERIFY2(answer == c.answer, c.name);
            QVERIFY2(seen.title == window.windowTitle(), c.name);
            QVERIFY2(sorted(seen.buttons) == sorted(c.buttons), c.name);
            QVERIFY2(seen.default_button == c.default_button, c.name);
        }
    }

    void gives_a_cell_editor_a_chinese_menu() {
        PlanTable table({QStringLiteral("長度")});
        // Without a row, the index (0, 0) below would be invalid and no editor would open.
        table.setRowCount(1);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        table.edit(table.model()->index(0, 0));
        auto* editor = table.findChild<QLineEdit*>();
        QVERIFY(editor);
        // The caller owns the menu that Qt creates here.
        std::unique_ptr<QMenu> menu(editor->createStandardContextMenu());
        QStringList texts;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) texts << a->text();
        // Keeps the loop below from passing on an empty or nearly empty menu.
        QVERIFY(texts.size() >= 6);
        for (const QString& text : texts) QVERIFY2(!has_english(text), qPrintable(text));
        QVERIFY(texts.join(u' ').contains(QStringLiteral("貼上")));
    }

    // Without a box replaced by a test: what the user sees.
    void asks_in_chinese_in_the_plan_window() {
        // Declared before the window, so the folder outlives it.
        testing::TempFolder folder;
        PlanWindow window(plan_settings_for_data_dir(folder.path()));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        SeenBox failure;
        answer_next_box(failure, QStringLiteral("確定"));
        window.open_report();  // no PLAN.HTML yet: a failure notice
        QCOMPARE(failure.buttons, QStringList{QStringLiteral("確定")});
        QCOMPARE(failure.title, QStringLiteral("鋼筋下料計畫"));

        // An edit that was not saved makes close() ask its question.
        window.findChild<PlanTable*>(QStringLiteral("OrderTable"))->set_cells({{"6000", "2"}});
        SeenBox question;
        answer_next_box(question, QStringLiteral("取消"));
        // Cancelling refuses the close, so the same window is still there for the second attempt.
        QVERIFY(!window.close());
        QCOMPARE(sorted(question.buttons), sorted({QStringLiteral("儲存"), QStringLiteral("不儲存"),
                                                   QStringLiteral("取消")}));
        SeenBox discard;
        answer_next_box(discard, QStringLiteral("不儲存"));
        QVERIFY(window.close());
        // Discarding must leave no file behind, neither tables nor settings.
        QVERIFY(folder.entries().empty());
    }
};

}  // namespace rebarcut

QTEST_MAIN(rebarcut::MessageBoxTest)
#include "message_box_test.moc"
