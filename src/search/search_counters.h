#pragma once

#include <cstdint>

#include "search/examined_count.h"
#include "search/run_progress.h"

namespace rebarcut {

/// The examined and valid counts of a run. The enumeration raises them; every few thousand
/// patterns they are published to the run's progress and the stop flag is checked.
class SearchCounters {
public:
    explicit SearchCounters(RunProgress& progress) : progress_(progress) {}

    /// One examined pattern. Cheap: a checkpoint comes only every checkpoint_interval calls.
    void examine_one() {
        examined_.add(std::uint64_t{1});
        if (--until_checkpoint_ == 0) checkpoint();
    }
    /// A whole block of examined patterns, proven to hold no valid one.
    void examine_block(std::uint64_t n) {
        examined_.add(n);
        if (--until_checkpoint_ == 0) checkpoint();
    }
    void examine_block(const ExactCount& n) {
        examined_.add(n);
        if (--until_checkpoint_ == 0) checkpoint();
    }
    /// Raises the valid count; returns the new serial number.
    std::uint64_t next_valid() { return ++valid_; }

    double examined() const { return examined_.value(); }
    ExactCount examined_exact() const { return examined_.exact(); }
    std::uint64_t valid() const { return valid_; }

    /// Publishes the counts and throws RunError(stopped) when a stop was asked for.
    void checkpoint();
    /// Publishes the counts.
    void publish() const;

    static constexpr int checkpoint_interval = 4096;

private:
    RunProgress& progress_;
    ExaminedCount examined_;
    std::uint64_t valid_ = 0;
    int until_checkpoint_ = checkpoint_interval;
};

}  // namespace rebarcut
