#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "runtime/encoding.h"
#include "search/forecast.h"
#include "search/run_progress.h"

namespace rebarcut {

/// Where a search run reads and writes, and how errors name the files.
struct RunSettings {
    std::filesystem::path bars_path;
    std::string bars_name;
    std::filesystem::path solution_path;
    std::string solution_name;
    Encoding encoding = Encoding::utf8;
};

/// The three counts a completed run shows. A valid count of 0 shows as the empty value.
struct RunCounts {
    double total = 0.0;
    double examined = 0.0;
    std::uint64_t valid = 0;
    Forecast forecast;  ///< what the run was to write, known before it wrote
};

/// The data folder used when none is given: D:\Qarvel\DATA-EXE on Windows, else
/// $HOME/Qarvel/DATA-EXE.
std::filesystem::path default_data_dir();

/// Settings for the bar list and solution file of a data folder.
RunSettings settings_for_data_dir(const std::filesystem::path& data_dir);

/// Asked on the run's thread once the run knows what it will write and before it writes a
/// line; false cancels the run (RunError stopped), which leaves everything as it was.
using WriteApproval = std::function<bool(const Forecast& forecast)>;

/// One search run: reads the bar list, finds every valid pattern of every stock length and puts
/// the solution file in place of the old one. Publishes its counts to progress as it goes.
/// Throws RunError on any failure, after which the old solution file is as it was.
/// A run whose forecast does not fit on the disk of the solution file fails at once
/// (disk_too_small), before anything is written; then approve (when given) is asked.
RunCounts run_search(const RunSettings& settings, RunProgress& progress,
                     const WriteApproval& approve = {});

/// What a run would write: reads the bar list and computes the combination total and the
/// forecast, and writes nothing. Throws RunError for the bar list's failures of those phases.
RunCounts forecast_search(const RunSettings& settings);

}  // namespace rebarcut
