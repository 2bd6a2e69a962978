#pragma once

#include <cstdint>

#include "search/exact_count.h"

namespace rebarcut {

/// The examined count: an exact integer wide enough for any bar list within the limits, to which
/// the search adds whole blocks of patterns; shown as the double nearest to it, rounded once.
/// Adding blocks never stalls the way repeated +1.0 on a double does at 2^53.
class ExaminedCount {
public:
    void add(std::uint64_t n) {
        if (__builtin_add_overflow(low_, n, &low_)) {
            // The carry: 2^64, as two halves.
            wide_.add(std::uint64_t{1} << 63);
            wide_.add(std::uint64_t{1} << 63);
        }
    }
    void add(const ExactCount& n) {
        if (n.fits_u64()) {
            add(n.low());
        } else {
            wide_.add(n);
        }
    }

    /// The exact count.
    ExactCount exact() const {
        ExactCount total = wide_;
        total.add(low_);
        return total;
    }
    double value() const { return exact().to_double(); }

private:
    std::uint64_t low_ = 0;  ///< the part that single patterns and small blocks go to
    ExactCount wide_;
};

}  // namespace rebarcut
