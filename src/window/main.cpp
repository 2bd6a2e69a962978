// rebarcut-gui: the window.
#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <QSettings>
#include <cstdio>
#include <cstring>
#include <optional>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "window/main_window.h"
#include "window/message_box.h"
#include "window/plan_window.h"
#include "window/qt_chinese.h"
#include "window/window_lifetime.h"
#include "window/window_options.h"

namespace {

// Whether the arguments ask for the help, which needs no display: a QApplication would abort
// without one before it could print a line.
bool asks_for_help(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) return false;
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) return true;
    }
    return false;
}

// The data folder's drive when this computer has none of that letter (D:\Qarvel\DATA-EXE on a
// PC without a D: drive): said at once, so that nobody looks for files that cannot be there.
std::optional<QString> missing_drive(const std::filesystem::path& folder) {
    std::error_code ec;
    if (!folder.has_root_name() || std::filesystem::exists(folder.root_name() / folder.root_directory(), ec))
        return std::nullopt;
    return QStringLiteral("資料夾 %1 所在的磁碟機 %2 不存在於這台電腦。請以 --data-dir 指定資料夾"
                          "（例如在捷徑的目標後加上 --data-dir C:\\Qarvel\\DATA-EXE）。")
        .arg(QString::fromStdU16String(folder.u16string()),
             QString::fromStdU16String(folder.root_name().u16string()));
}

}  // namespace

int main(int argc, char** argv) {
    if (asks_for_help(argc, argv)) {
        // Qt's own options (-platform ...) are not taken here; arguments with them fall through
        // to the window's application, which reads them.
        const QCoreApplication core(argc, argv);
        QString error;
        const auto options = rebarcut::parse_window_options(QCoreApplication::arguments(), error);
        if (options && options->show_help) {
            std::fputs(qPrintable(options->help_text), stdout);
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
        }
    }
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

    const std::optional<QString> drive_missing =
        missing_drive(options->settings.bars_path.parent_path());
    if (options->plan) {
        rebarcut::PlanWindow window(options->plan_settings);
        // The size and the splits as the user left them, kept per user.
        window.keep_layout_in(std::make_unique<QSettings>(QStringLiteral("rebarcut"),
                                                          QStringLiteral("rebarcut-plan")));
        rebarcut::tie_process_to_window(window);
        window.show();
        if (drive_missing) rebarcut::show_warning(&window, *drive_missing);
        return QApplication::exec();
    }
    rebarcut::MainWindow window(options->settings);
    rebarcut::tie_process_to_window(window);
    window.show();
    if (drive_missing) rebarcut::show_warning(&window, *drive_missing);
    return QApplication::exec();
}
