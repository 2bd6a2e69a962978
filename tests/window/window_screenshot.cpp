// Shows the window on a real display, runs the search on a data folder by clicking the button
// and takes a picture of the window, frame included, for a person to look at.
// Usage: window_screenshot DATA_DIR OUT.png
#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <cstdio>

#include "window/main_window.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: window_screenshot DATA_DIR OUT.png\n");
        return 2;
    }
    rebarcut::MainWindow window(rebarcut::settings_for_data_dir(args[1].toStdU16String()));
    window.set_failure_notice([](const QString& message) {
        std::fprintf(stderr, "window_screenshot: the run failed: %s\n", qPrintable(message));
    });
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return 1;
    QSignalSpy ended(&window, &rebarcut::MainWindow::run_ended);
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton);
    if (!ended.wait(60000)) return 1;
    // Give the window manager and the X server time to draw the frame and the final display.
    QTest::qWait(500);
    return QProcess::execute(QStringLiteral("import"),
                             {QStringLiteral("-frame"), QStringLiteral("-window"),
                              QString::number(window.winId()), args[2]});
}
