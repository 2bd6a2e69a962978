// rebarcut-gui: the window.
#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <string>
#include <vector>

#include "window/main_window.h"
#include "window/plan_window.h"
#include "window/qt_chinese.h"
#include "window/window_lifetime.h"
#include "window/window_options.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("rebarcut-gui"));
    // What Qt draws itself (a cell editor's menu, standard buttons) in Chinese, as the rest.
    rebarcut::install_qt_chinese(app);

    QString error;
    // argv as QApplication left it (without Qt's own options), byte for byte.
    const std::vector<std::string> raw_arguments(argv, argv + argc);
    const auto options =
        rebarcut::parse_window_options(QApplication::arguments(), error, raw_arguments);
    if (!options) {
        std::fprintf(stderr, "rebarcut-gui: %s\n", qPrintable(error));
        return 2;
    }
    if (options->show_help) {
        std::fputs(qPrintable(options->help_text), stdout);
        return 0;
    }

    // Each window has a desktop entry and an icon of its own.
    const QString name =
        options->plan ? QStringLiteral("rebarcut-plan") : QStringLiteral("rebarcut-gui");
    QGuiApplication::setDesktopFileName(name);
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/%1-16.png").arg(name));
    icon.addFile(QStringLiteral(":/icons/%1-32.png").arg(name));
    QApplication::setWindowIcon(icon);

    if (options->plan) {
        rebarcut::PlanWindow window(options->plan_settings);
        rebarcut::tie_process_to_window(window);
        window.show();
        return QApplication::exec();
    }
    rebarcut::MainWindow window(options->settings);
    rebarcut::tie_process_to_window(window);
    window.show();
    return QApplication::exec();
}
