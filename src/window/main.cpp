// rebarcut-gui: the window.
#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <string>
#include <vector>

#include "window/main_window.h"
#include "window/window_lifetime.h"
#include "window/window_options.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("rebarcut-gui"));
    QGuiApplication::setDesktopFileName(QStringLiteral("rebarcut-gui"));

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

    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/rebarcut-gui-16.png"));
    icon.addFile(QStringLiteral(":/icons/rebarcut-gui-32.png"));
    QApplication::setWindowIcon(icon);

    rebarcut::MainWindow window(options->settings);
    rebarcut::tie_process_to_window(window);
    window.show();
    return QApplication::exec();
}
