#pragma once

// A time limit in seconds becomes a deadline once, at the edge (the run, a test, a benchmark),
// and the deadline is what the job and the solver carry down: every share of the time is then a
// share of the time left before it, and no two places can round or clamp the seconds apart.

#include <algorithm>
#include <chrono>

namespace rebarcut {

/// The deadline `seconds` after `from`: below 0 is `from`, and above a billion seconds (far past
/// any limit a user may give) is a billion, so that no clock overflows.
inline std::chrono::steady_clock::time_point deadline_after(
    std::chrono::steady_clock::time_point from, double seconds) {
    return from + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                      std::chrono::duration<double>(std::clamp(seconds, 0.0, 1e9)));
}

}  // namespace rebarcut
