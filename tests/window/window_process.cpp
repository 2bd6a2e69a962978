// The window's program as rebarcut-gui makes it, with the button clicked once it shows: for the
// tests of how the process ends (window_process_cases.sh). Usage: window_process DATA_DIR [ASK]
// where ASK "no" lets the run write without the question of a run that writes much.
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <limits>
#include <string_view>

#include "window/main_window.h"
#include "window/window_lifetime.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2 && argc != 3) return 2;
    rebarcut::MainWindow window(rebarcut::settings_for_data_dir(argv[1]));
    if (argc == 3 && std::string_view(argv[2]) == "no") {
        window.set_ask_above_bytes(std::numeric_limits<double>::infinity());
    }
    rebarcut::tie_process_to_window(window);
    window.show();
    QTimer::singleShot(0, &window, [&window] {
        window.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    });
    return QApplication::exec();
}
