#include "search/search_counters.h"

#include "runtime/run_error.h"

namespace rebarcut {

void SearchCounters::publish() const {
    const double examined = examined_.value();
    progress_.examined.store(examined, std::memory_order_relaxed);
    // Release: a reader that sees the flag (acquire) sees at least the count stored before it.
    if (examined > 0) progress_.examined_started.store(true, std::memory_order_release);
    progress_.valid.store(valid_, std::memory_order_relaxed);
}

void SearchCounters::checkpoint() {
    until_checkpoint_ = checkpoint_interval;
    publish();
    if (progress_.stop_requested.load(std::memory_order_relaxed)) {
        ErrorInfo e;
        e.kind = ErrorKind::stopped;
        throw RunError(e);
    }
}

}  // namespace rebarcut
