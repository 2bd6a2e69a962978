#pragma once

// The printed pages (the report, the bundle tags) are views of the plan that PLAN.CSV holds
// whole; at 10^5 order rows and more they run to gigabytes that take far longer to make than the
// run may take. So a page is made until its deadline and then ends where it is, with a line in
// the page saying what it leaves out; the run says so too. A stop ends it at once.

#include <atomic>
#include <chrono>

#include "files/stoppable_io.h"

namespace rebarcut {

/// When a printed page must be done, and the run's stop flag (may be null).
struct PageLimits {
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    const std::atomic<bool>* stop = nullptr;

    /// Throws RunError stopped on a stop; true once the deadline has passed.
    bool out_of_time() const {
        throw_if_stopped(stop);
        return deadline != std::chrono::steady_clock::time_point::max() &&
               std::chrono::steady_clock::now() >= deadline;
    }
};

}  // namespace rebarcut
