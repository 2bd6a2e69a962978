/*
 * Adds up level products through GroupedSum, either for the length alone or with each partial sum
 * checked.
 */
#include "search/used_length.h"

#include <cmath>

namespace rebarcut {

double used_length(std::span<const double> products) {
    GroupedSum sum;
    for (std::size_t k = 0; k < products.size(); ++k) sum.add(products[k], static_cast<int>(k));
    return sum.used();
}

bool used_length_is_finite(std::span<const double> products, int& first_bad_level) {
    GroupedSum sum;
    for (std::size_t k = 0; k < products.size(); ++k) {
        sum.add(products[k], static_cast<int>(k));
        // With ten levels per group, k = 9, 19 and the last product end a group; used_length forms
        // finished + group only there.
        const bool group_ends = k % group_size == group_size - 1 || k + 1 == products.size();
        if (!std::isfinite(sum.group) || (group_ends && !std::isfinite(sum.used()))) {
            first_bad_level = static_cast<int>(k);
            return false;
        }
    }
    return true;
}

}  // namespace rebarcut
