#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

#include "order/plan_settings.h"
#include "search/search_run.h"

namespace rebarcut {

/// What the window's command line asks for.
struct WindowOptions {
    RunSettings settings;        ///< the data folder's bar list and solution file, and the encoding
    bool plan = false;           ///< open the plan window instead of the search window
    PlanSettings plan_settings;  ///< the data folder's order, stock, bar list and plan files
    bool show_help = false;
    QString help_text;
};

/// Reads the window's arguments (the program's name first); nullopt with error set when they
/// are not understood. raw_arguments, when given, are the same arguments as the system passed
/// them: the data folder is taken from them byte for byte, since a path need not be UTF-8 and
/// QStringList holds it only with its bytes replaced.
std::optional<WindowOptions> parse_window_options(
    const QStringList& arguments, QString& error,
    const std::vector<std::string>& raw_arguments = {});

}  // namespace rebarcut
