#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "plan/plan_settings.h"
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
/// are not understood.
std::optional<WindowOptions> parse_window_options(const QStringList& arguments, QString& error);

}  // namespace rebarcut
