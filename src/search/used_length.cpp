#include "search/used_length.h"

#include <algorithm>
#include <cmath>

namespace rebarcut {

namespace {

constexpr std::size_t group_size = 10;

}  // namespace

double used_length(std::span<const double> products) {
    double used = 0.0;
    for (std::size_t start = 0; start < products.size(); start += group_size) {
        const std::size_t end = std::min(products.size(), start + group_size);
        double part = products[start];
        for (std::size_t k = start + 1; k < end; ++k) part = part + products[k];
        used = start == 0 ? part : used + part;
    }
    return used;
}

bool used_length_is_finite(std::span<const double> products, int& first_bad_level) {
    double used = 0.0;
    for (std::size_t start = 0; start < products.size(); start += group_size) {
        const std::size_t end = std::min(products.size(), start + group_size);
        double part = products[start];
        for (std::size_t k = start; k < end; ++k) {
            if (k > start) part = part + products[k];
            if (!std::isfinite(part)) {
                first_bad_level = static_cast<int>(k);
                return false;
            }
        }
        used = start == 0 ? part : used + part;
        if (!std::isfinite(used)) {
            first_bad_level = static_cast<int>(end - 1);
            return false;
        }
    }
    return true;
}

}  // namespace rebarcut
