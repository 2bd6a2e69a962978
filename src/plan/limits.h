#pragma once

// When a step of the solver must end: the one record every step's own limits carry, so that a
// deadline, a stop and an early end mean the same in each of them.

#include <atomic>
#include <chrono>

#include "order/plan_error.h"

namespace rebarcut {

/// When a step must end. A step given Limits ends at its deadline or once `enough` is set, with
/// what it has (a search cut short proves nothing), and throws PlanError stopped once `stop` is
/// set: a stopped run gives no plan, so nothing of a step that saw the stop is of use. A stop set
/// as the step starts ends it at once; after that each step looks at them as it goes (how often:
/// its own comment), and the libraries' steps may overrun the deadline by their wind-down.
struct Limits {
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    /// The user asked the run to end; may be null.
    const std::atomic<bool>* stop = nullptr;
    /// Another source has what the step was for; may be null.
    const std::atomic<bool>* enough = nullptr;

    /// Whether the stop is asked for.
    bool stop_asked() const { return stop && stop->load(std::memory_order_relaxed); }
    /// Throws PlanError stopped when the stop is asked for.
    void check_stop() const {
        if (stop_asked()) throw stopped_error();
    }
    /// Whether the step is to end with what it has: the deadline passed or enough is set.
    bool over() const { return over_at(std::chrono::steady_clock::now()); }
    /// The same, with the time read by the caller.
    bool over_at(std::chrono::steady_clock::time_point now) const {
        return now >= deadline || (enough && enough->load(std::memory_order_relaxed));
    }
};

}  // namespace rebarcut
