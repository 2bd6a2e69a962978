#include "window/window_options.h"

#include <QCommandLineParser>

namespace rebarcut {

std::optional<WindowOptions> parse_window_options(const QStringList& arguments, QString& error) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Opens the window that runs a search on TRAVONIK.CSV of the data folder and writes "
        "MORVA.SLU there; with --plan, the window that makes a cutting plan of ORDER.CSV and "
        "STOCK.CSV there and writes PLAN.CSV and PLAN.HTML."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help."));
    const QString home = QString::fromStdString(default_data_dir().string());
    const QCommandLineOption data_dir(
        QStringLiteral("data-dir"),
        QStringLiteral("Folder of TRAVONIK.CSV and MORVA.SLU, and of the plan's files "
                       "(default: %1).")
            .arg(home),
        QStringLiteral("DIR"), home);
    const QCommandLineOption encoding(
        QStringLiteral("encoding"),
        QStringLiteral("Text of the solution file, or of the order, stock and plan files: "
                       "utf-8 (default) or big5."),
        QStringLiteral("ENCODING"), QStringLiteral("utf-8"));
    const QCommandLineOption plan(
        QStringLiteral("plan"),
        QStringLiteral("Opens the plan window (鋼筋下料計畫) instead of the search window."));
    parser.addOption(help);
    parser.addOption(plan);
    parser.addOption(data_dir);
    parser.addOption(encoding);
    if (!parser.parse(arguments)) {
        error = parser.errorText();
        return std::nullopt;
    }
    if (!parser.positionalArguments().isEmpty()) {
        error =
            QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().front());
        return std::nullopt;
    }
    const QString text = parser.value(encoding);
    if (text != QLatin1String("utf-8") && text != QLatin1String("big5")) {
        error = QStringLiteral("--encoding takes utf-8 or big5, not '%1'.").arg(text);
        return std::nullopt;
    }
    WindowOptions options;
    const std::filesystem::path folder(parser.value(data_dir).toStdU16String());
    const Encoding chosen = text == QLatin1String("big5") ? Encoding::big5 : Encoding::utf8;
    options.settings = settings_for_data_dir(folder);
    options.settings.encoding = chosen;
    options.plan = parser.isSet(plan);
    options.plan_settings = plan_settings_for_data_dir(folder);
    options.plan_settings.encoding = chosen;
    options.show_help = parser.isSet(help);
    options.help_text = parser.helpText();
    return options;
}

}  // namespace rebarcut
