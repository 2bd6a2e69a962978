#include "window/window_options.h"

#include <QCommandLineParser>

namespace rebarcut {

std::optional<WindowOptions> parse_window_options(const QStringList& arguments, QString& error) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Opens the window that runs a search on TRAVONIK.CSV of the data folder and writes "
        "MORVA.SLU there."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help."));
    const QString home = QString::fromStdString(default_data_dir().string());
    const QCommandLineOption data_dir(
        QStringLiteral("data-dir"),
        QStringLiteral("Folder of TRAVONIK.CSV and MORVA.SLU (default: %1).").arg(home),
        QStringLiteral("DIR"), home);
    const QCommandLineOption encoding(
        QStringLiteral("encoding"),
        QStringLiteral("Text of the solution file: utf-8 (default) or big5."),
        QStringLiteral("ENCODING"), QStringLiteral("utf-8"));
    parser.addOption(help);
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
    options.settings =
        settings_for_data_dir(std::filesystem::path(parser.value(data_dir).toStdU16String()));
    options.settings.encoding = text == QLatin1String("big5") ? Encoding::big5 : Encoding::utf8;
    options.show_help = parser.isSet(help);
    options.help_text = parser.helpText();
    return options;
}

}  // namespace rebarcut
