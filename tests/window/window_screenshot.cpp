// Shows the window on a real display, runs the search on a data folder by clicking the button
// and takes a picture of the window, frame included, for a person to look at.
// With "question", the picture is of the question asked before a run that writes much, which is
// then answered 取消; with "failure", of the message of a run that fails, then closed with 確定.
// Usage: window_screenshot DATA_DIR OUT.png [question | failure]
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <cstdio>

#include "window/main_window.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    const bool question = args.size() == 4 && args[3] == QStringLiteral("question");
    const bool failure = args.size() == 4 && args[3] == QStringLiteral("failure");
    if (args.size() != 3 && !question && !failure) {
        std::fprintf(stderr, "usage: window_screenshot DATA_DIR OUT.png [question | failure]\n");
        return 2;
    }
    rebarcut::MainWindow window(rebarcut::settings_for_data_dir(args[1].toStdU16String()));
    if (!failure) {
        window.set_failure_notice([](const QString& message) {
            std::fprintf(stderr, "window_screenshot: the run failed: %s\n", qPrintable(message));
        });
    }
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return 1;
    QSignalSpy ended(&window, &rebarcut::MainWindow::run_ended);
    int shot = -1;
    if (question || failure) {
        // The box's own event loop runs inside the click; a timer finds it there.
        auto* poll = new QTimer(&window);
        QObject::connect(poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible()) return;
            poll->stop();
            QTest::qWait(500);
            shot = QProcess::execute(QStringLiteral("import"),
                                     {QStringLiteral("-frame"), QStringLiteral("-window"),
                                      QString::number(box->winId()), args[2]});
            for (QAbstractButton* b : box->buttons()) {
                if (b->text() == (question ? QStringLiteral("取消") : QStringLiteral("確定")))
                    b->click();
            }
        });
        poll->start(20);
    }
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton);
    if (!ended.wait(60000)) return 1;
    if (question || failure) return shot;
    // Give the window manager and the X server time to draw the frame and the final display.
    QTest::qWait(500);
    return QProcess::execute(QStringLiteral("import"),
                             {QStringLiteral("-frame"), QStringLiteral("-window"),
                              QString::number(window.winId()), args[2]});
}
