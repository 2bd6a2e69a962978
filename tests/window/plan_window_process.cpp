// The plan window's program as rebarcut-gui --plan makes it, with its button clicked once it
// shows: for the tests of how the process ends (plan_window_process_cases.sh).
// Usage: plan_window_process DATA_DIR
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

#include "window/plan_window.h"
#include "window/window_lifetime.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) return 2;
    rebarcut::PlanWindow window(rebarcut::plan_settings_for_data_dir(argv[1]));
    rebarcut::tie_process_to_window(window);
    window.show();
    QTimer::singleShot(0, &window, [&window] {
        window.findChild<QPushButton*>(QStringLiteral("PlanButton"))->click();
    });
    const int status = QApplication::exec();
    // Says that the window ended the program itself, not the signal's default action.
    std::printf("the window quit with %d\n", status);
    return status;
}
