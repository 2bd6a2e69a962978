#pragma once

#include <cstdint>

namespace rebarcut {

/// The examined count: exact up to 2^64 patterns, and still growing (rounded) beyond, so adding
/// whole blocks of patterns never stalls the way repeated +1.0 on a double does at 2^53.
class ExaminedCount {
public:
    void add(std::uint64_t n) {
        if (exact_ > UINT64_MAX - n) {
            beyond_ += static_cast<double>(exact_);
            exact_ = 0;
        }
        exact_ += n;
    }
    /// Adds a block too large, or not known, as a whole number below 2^64.
    void add(double n);

    double value() const { return beyond_ + static_cast<double>(exact_); }

private:
    std::uint64_t exact_ = 0;
    double beyond_ = 0.0;
};

}  // namespace rebarcut
