#pragma once

namespace rebarcut {

/// The unit roundoff of a double, 2^-53: each rounded operation is off by at most this factor.
/// The sound bounds (knapsack, relaxation) widen or narrow their sums by multiples of it.
inline constexpr double unit_roundoff = 0x1p-53;

/// A factor that covers the rounding of a sum of this many nonnegative terms, for terms * 2^-53
/// well below 1/4: (1 + u)^n <= 1 + 4 n u there.
inline constexpr double rounding_allowance(double terms) {
    return 4.0 * (terms + 2.0) * unit_roundoff;
}

}  // namespace rebarcut
