// Shows the plan window on a real display, as the program does (Qt's Chinese installed), makes
// the plan of a data folder and takes pictures of what the user meets next, for a person to look
// at, in OUT_DIR:
//   plan-window-progress.png  the status line of a run, held at its end before it writes
//   plan-window-stale.png     the plan greyed after an edit of the order, under its notice
//   plan-window-warning.png   the message of a bad 餘料下限 on 計算, with its one button 確定
//   plan-window-menu.png      a cell editor's right-click menu
//   plan-window-cell-menu.png the cells' own menu: 復原, 重做 and the spreadsheet's commands
//   plan-window-replace.png   取代 over the current cell's column
//   plan-window-stock-after.png the offer of STOCK-AFTER.CSV as the stock, answered 取消
//   plan-window-question.png  the question on closing with changed tables, answered 取消
//   plan-window-last-plan.png the window opened again on the folder: the last plan, from PLAN.CSV
// Usage: plan_window_states_screenshot DATA_DIR OUT_DIR
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "window/plan_table.h"
#include "window/plan_window.h"
#include "window/qt_chinese.h"

namespace {

QString out_dir;
bool failed = false;

// A picture of a top-level widget, frame included where a window manager draws one.
void shoot(QWidget* widget, const QString& name) {
    QTest::qWait(500);  // time for the window manager and the X server to draw
    const QString file = out_dir + u'/' + name;
    bool ok;
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        ok = widget->grab().save(file);
    } else {
        ok = QProcess::execute(QStringLiteral("import"),
                               {QStringLiteral("-frame"), QStringLiteral("-window"),
                                QString::number(widget->winId()), file}) == 0;
    }
    if (!ok) failed = true;
    std::fprintf(stderr, "plan_window_states_screenshot: %s%s\n", qPrintable(file),
                 ok ? "" : " failed");
}

// Takes the picture of the next message box, then clicks its button with caption.
void shoot_next_box(const QString& name, const QString& caption) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, name, caption] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        shoot(box, name);
        for (QAbstractButton* b : box->buttons())
            if (b->text() == caption) b->click();
    });
    poll->start(20);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    rebarcut::install_qt_chinese(app);
    const QStringList args = QApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: plan_window_states_screenshot DATA_DIR OUT_DIR\n");
        return 2;
    }
    out_dir = args[2];
    rebarcut::PlanWindow window(rebarcut::plan_settings_for_data_dir(args[1].toStdU16String()));
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return 1;
    QSignalSpy ended(&window, &rebarcut::PlanWindow::run_ended);
    // The run waits, its plan found, until its progress has been seen.
    auto seen = std::make_shared<std::atomic<bool>>(false);
    window.set_job(
        [seen](const rebarcut::PlanSettings& settings, rebarcut::PlanProgress& progress) {
            const rebarcut::PlanOutcome outcome = rebarcut::run_plan(settings, progress);
            while (!seen->load()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return outcome;
        });
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("PlanButton")), Qt::LeftButton);
    auto* status = window.findChild<QLabel*>(QStringLiteral("StatusLabel"));
    if (!QTest::qWaitFor([&] { return status->text().contains(QStringLiteral("下限")); }, 60000))
        return 1;
    shoot(&window, QStringLiteral("plan-window-progress.png"));
    seen->store(true);
    if (!ended.wait(60000) || !window.outcome()) return 1;

    auto* order = window.findChild<rebarcut::PlanTable*>(QStringLiteral("OrderTable"));
    const QString quantity = order->item(0, 1)->text();
    order->item(0, 1)->setText(QStringLiteral("30"));
    shoot(&window, QStringLiteral("plan-window-stale.png"));
    // Put back, so that the window opened again at the end shows its plan as current.
    order->item(0, 1)->setText(quantity);

    auto* offcut = window.findChild<QLineEdit*>(QStringLiteral("OffcutField"));
    offcut->setText(QStringLiteral("abc"));
    shoot_next_box(QStringLiteral("plan-window-warning.png"), QStringLiteral("確定"));
    window.start_run();
    offcut->setText(QStringLiteral("0"));

    order->setCurrentCell(0, 2);
    order->edit(order->currentIndex());
    auto* editor = order->findChild<QLineEdit*>();
    if (editor == nullptr) return 1;
    // The editor owns its menu, and goes when the editing ends: the menu goes first.
    QMenu* menu = editor->createStandardContextMenu();
    menu->popup(editor->mapToGlobal(QPoint(editor->width() / 2, editor->height() / 2)));
    shoot(menu, QStringLiteral("plan-window-menu.png"));
    delete menu;
    order->setFocus();

    // The cells' own menu: the history's steps and the spreadsheet's commands, with their keys.
    order->setCurrentCell(1, 1);
    QMenu cells;
    cells.addActions(order->actions());
    cells.popup(order->viewport()->mapToGlobal(order->visualItemRect(order->item(1, 1)).center()));
    shoot(&cells, QStringLiteral("plan-window-cell-menu.png"));
    cells.hide();
    // 取代 over the column of the current cell.
    order->setFocus();
    for (QAction* action : window.findChildren<QAction*>())
        if (action->objectName() == QLatin1String("ReplaceAction")) action->trigger();
    if (auto* dialog = window.findChild<QDialog*>(QStringLiteral("FindReplaceDialog"))) {
        shoot(dialog, QStringLiteral("plan-window-replace.png"));
        dialog->close();
    } else {
        failed = true;
    }

    // The offer of the yard the plan left as the next stock, answered 取消.
    shoot_next_box(QStringLiteral("plan-window-stock-after.png"), QStringLiteral("取消"));
    if (window.take_stock_after()) failed = true;

    shoot_next_box(QStringLiteral("plan-window-question.png"), QStringLiteral("取消"));
    if (window.close()) failed = true;  // 取消 keeps the window open
    window.hide();

    rebarcut::PlanWindow again(rebarcut::plan_settings_for_data_dir(args[1].toStdU16String()));
    again.show();
    if (!QTest::qWaitForWindowExposed(&again)) return 1;
    shoot(&again, QStringLiteral("plan-window-last-plan.png"));
    return failed ? 1 : 0;
}
