/*
 * Adds a count given as a double, by size.
 */
#include "search/examined_count.h"

namespace rebarcut {

void ExaminedCount::add(double n) {
    // 2^64, the first value too large for the cast.
    if (n < 18446744073709551616.0) {
        add(static_cast<std::uint64_t>(n));
    } else {
        beyond_ += n;
    }
}

}  // namespace rebarcut
