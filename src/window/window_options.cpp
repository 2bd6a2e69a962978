/*
 * Turns the window's command line into WindowOptions, or into an error text and nullopt at the
 * first thing it cannot accept. QCommandLineParser does the reading; stray arguments, the
 * encoding's name and an empty folder are checked after it. The data folder alone is looked up
 * again in the raw arguments, and the search and plan settings are then both built from that one
 * folder and encoding.
 */
#include "window/window_options.h"

#include <QCommandLineParser>

namespace rebarcut {

namespace {

// The last --data-dir value in the arguments as passed, as QCommandLineParser takes the last.
std::optional<std::string> raw_data_dir(const std::vector<std::string>& arguments) {
    const std::string option = "--data-dir", joined = option + "=";
    std::optional<std::string> value;
    // Starts at 1 to skip the program's name. For prog --data-dir /a --data-dir=/b the value is
    // first /a, then /b, which is returned.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        // After a bare -- the parser takes everything as positional, so a --data-dir there is no
        // option.
        if (arguments[i] == "--") break;
        if (arguments[i] == option && i + 1 < arguments.size()) {
            // Steps over the value too, so that a value that looks like an option is not read as
            // one.
            value = arguments[++i];
        } else if (arguments[i].starts_with(joined)) {
            value = arguments[i].substr(joined.size());
        }
    }
    return value;
}

}  // namespace

std::optional<WindowOptions> parse_window_options(const QStringList& arguments, QString& error,
                                                  const std::vector<std::string>& raw_arguments) {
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
    // parse() only reports a failure, where process() would print it and end the program.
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
    // The match is exact, so UTF-8 in capitals is refused.
    if (text != QLatin1String("utf-8") && text != QLatin1String("big5")) {
        error = QStringLiteral("--encoding takes utf-8 or big5, not '%1'.").arg(text);
        return std::nullopt;
    }
    // isSet() is false for a default, so only an empty value given on the command line ends here.
    if (parser.isSet(data_dir) && parser.value(data_dir).isEmpty()) {
        error = QStringLiteral("--data-dir: the value is empty.");
        return std::nullopt;
    }
    WindowOptions options;
    const std::optional<std::string> raw = parser.isSet(data_dir) && !raw_arguments.empty()
                                               ? raw_data_dir(raw_arguments)
                                               : std::nullopt;
    // Raw bytes go into the path unchanged; the parser's text, which may be the default folder,
    // goes through UTF-16.
    const std::filesystem::path folder =
        raw ? std::filesystem::path(*raw)
            : std::filesystem::path(parser.value(data_dir).toStdU16String());
    const Encoding chosen = text == QLatin1String("big5") ? Encoding::big5 : Encoding::utf8;
    options.settings = settings_for_data_dir(folder);
    options.settings.encoding = chosen;
    options.plan = parser.isSet(plan);
    options.plan_settings = plan_settings_for_data_dir(folder);
    options.plan_settings.encoding = chosen;
    // Told an encoding, the plan window reads its tables in it; else it finds Big5 by itself.
    if (parser.isSet(encoding))
        options.plan_settings.order_encoding = options.plan_settings.stock_encoding = chosen;
    // Comes after the checks, so --help with a bad --encoding gives the error, not the help.
    options.show_help = parser.isSet(help);
    options.help_text = parser.helpText();
    return options;
}

}  // namespace rebarcut
