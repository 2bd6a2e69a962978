#pragma once

#include <cstdint>
#include <span>

namespace rebarcut {

/// Receives each valid pattern as the enumeration finds it, in order.
class PatternSink {
public:
    virtual ~PatternSink() = default;
    /// serial numbers the valid patterns of the run from 1; counts holds the enumerated positions.
    virtual void valid_pattern(std::uint64_t serial, std::span<const std::int64_t> counts,
                               double remnant, double stock) = 0;
};

}  // namespace rebarcut
