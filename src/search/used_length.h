#pragma once

#include <span>

namespace rebarcut {

/// The used length of a pattern from its level products, in the one order that decides the
/// rounding: five groups of ten summed left to right, then the group sums left to right.
/// Missing products (past the span's end) are 0, and adding 0 changes no sum.
double used_length(std::span<const double> products);

/// Like used_length, but false when any partial sum is not finite.
bool used_length_is_finite(std::span<const double> products, int& first_bad_level);

}  // namespace rebarcut
