#pragma once

#include <span>

namespace rebarcut {

/// Levels per summation group: the used length sums five groups of ten level products.
inline constexpr int group_size = 10;

/// A used length summed in the one order that decides its rounding: the products of each group
/// of ten levels left to right, then the group sums left to right. Products come in increasing
/// order of their levels; a level left out adds 0, which changes no sum.
struct GroupedSum {
    double finished = 0.0;  ///< the sum of the groups before the one in hand
    double group = 0.0;     ///< the sum of the group in hand so far
    int group_index = 0;

    /// Adds the product of a level (0-based) at or after every level added so far.
    void add(double product, int level) {
        const int g = level / group_size;
        if (g != group_index) {
            finished = finished + group;
            group = 0.0;
            group_index = g;
        }
        group = group + product;
    }
    double used() const { return finished + group; }
};

/// The used length of a pattern from its level products (missing products are 0).
double used_length(std::span<const double> products);

/// Like used_length, but false when any partial sum is not finite; first_bad_level is then the
/// 0-based level whose addition made it so.
bool used_length_is_finite(std::span<const double> products, int& first_bad_level);

}  // namespace rebarcut
