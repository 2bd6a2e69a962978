// Shows the plan window on a real display, makes the plan of a data folder by clicking its button
// and takes a picture of the window, frame included, for a person to look at.
// Usage: plan_window_screenshot DATA_DIR OUT.png [TAB [cuts|end]]
// TAB: the title of the result's tab to show (a size of a job, "號數 D13"); the first otherwise,
// and also when the plan has one size only (no tabs). "cuts" scrolls the tab to its cut list,
// "end" to its end.
#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <cstdio>

#include "window/plan_window.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() < 3 || args.size() > 5) {
        std::fprintf(stderr, "usage: plan_window_screenshot DATA_DIR OUT.png [TAB [cuts|end]]\n");
        return 2;
    }
    rebarcut::PlanWindow window(rebarcut::plan_settings_for_data_dir(args[1].toStdU16String()));
    bool failed = false;
    window.set_failure_notice([&failed](const QString& message) {
        std::fprintf(stderr, "plan_window_screenshot: %s\n", qPrintable(message));
        failed = true;
    });
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return 1;
    QSignalSpy ended(&window, &rebarcut::PlanWindow::run_ended);
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("PlanButton")), Qt::LeftButton);
    if (failed || !ended.wait(60000)) return 1;
    if (args.size() >= 4) {
        auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("ResultTabs"));
        int at = -1;
        for (int i = 0; tabs && i < tabs->count(); ++i)
            if (tabs->tabText(i) == args[3]) at = i;
        if (at >= 0) {
            tabs->setCurrentIndex(at);
            QWidget* page = tabs->widget(at);
            auto* area = page->findChild<QScrollArea*>(QStringLiteral("DrawingArea"));
            auto* cuts = page->findChild<QWidget*>(QStringLiteral("CutList"));
            if (args.size() == 5 && args[4] == QLatin1String("end")) {
                // The page's summary (the totals) or bars scrolled to their end.
                QTest::qWait(100);
                if (!area) area = page->findChild<QScrollArea*>();
                if (area) area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
            } else if (args.size() == 5 && area && cuts) {
                QTest::qWait(100);
                area->verticalScrollBar()->setValue(cuts->y());
            }
        } else if (tabs && tabs->count() == 1) {
            // A job of one size shows no tabs: the order was read without its sizes.
            std::fprintf(stderr, "plan_window_screenshot: one size only, no tab %s\n",
                         qPrintable(args[3]));
        } else {
            std::fprintf(stderr, "plan_window_screenshot: no tab %s\n", qPrintable(args[3]));
            return 1;
        }
    }
    // Give the window manager and the X server time to draw the frame and the result.
    QTest::qWait(500);
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return window.grab().save(args[2]) ? 0 : 1;
    return QProcess::execute(QStringLiteral("import"),
                             {QStringLiteral("-frame"), QStringLiteral("-window"),
                              QString::number(window.winId()), args[2]});
}
