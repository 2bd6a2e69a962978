#pragma once

#include <algorithm>
#include <cstdint>

namespace rebarcut {

/// First c in [0, last] where pred turns true (pred is false, then true over [0, last]), or
/// last + 1 when it never does. Gallops out from hint in doubling steps, then halves: a range of
/// 2^53 costs about a hundred probes, an answer next to the hint one or two.
template <class Pred>
std::int64_t first_true(std::int64_t last, Pred pred, std::int64_t hint = 0) {
    if (last < 0) return 0;
    hint = std::clamp<std::int64_t>(hint, 0, last);
    std::int64_t low, high;  // pred(low) is false (or low is -1), pred(high) is true
    if (pred(hint)) {
        high = hint;
        std::int64_t step = 1;
        low = high - step;
        while (low >= 0 && pred(low)) {
            high = low;
            step *= 2;
            low = high - step;
        }
        low = std::max<std::int64_t>(low, -1);
    } else {
        low = hint;
        std::int64_t step = 1;
        high = low + step;
        while (high <= last && !pred(high)) {
            low = high;
            step *= 2;
            high = low + step;
        }
        if (high > last) {
            if (low == last || !pred(last)) return last + 1;
            high = last;
        }
    }
    while (high - low > 1) {
        const std::int64_t mid = low + (high - low) / 2;
        (pred(mid) ? high : low) = mid;
    }
    return high;
}

}  // namespace rebarcut
