#pragma once

#include <chrono>
#include <cstdio>
#include <string>

#include "search/run_progress.h"

namespace rebarcut {

/// The progress line on a terminal: examined of total, valid, rate, time left. It appears only
/// once a run has lasted a moment and is redrawn in place.
class ProgressLine {
public:
    explicit ProgressLine(std::FILE* out);
    /// Redraws the line from the run's progress, if it is time to show it.
    void update(const RunProgress& progress);
    /// Removes the line, if shown.
    void clear();

private:
    std::FILE* out_;
    std::chrono::steady_clock::time_point start_;
    std::size_t shown_width_ = 0;
};

}  // namespace rebarcut
