#include "search/pattern_enumeration.h"

#include <span>

#include "search/used_length.h"

namespace rebarcut {

void enumerate_patterns(const StockLevels& s, SearchCounters& counters, PatternSink& sink) {
    if (!s.has_patterns) return;
    const int n = s.levels;
    std::array<std::int64_t, search_depth> counts{};
    std::array<double, search_depth> products{};
    const std::span<const double> used_products(products.data(), n);
    const std::span<const std::int64_t> pattern(counts.data(), n);
    for (;;) {
        const double remnant = s.stock - used_length(used_products);
        counters.examine_one();
        if (remnant < s.smallest && remnant >= 0) {
            sink.valid_pattern(counters.next_valid(), pattern, remnant, s.stock);
        }
        // Next pattern: the last level moves fastest.
        int k = n - 1;
        while (k >= 0 && counts[k] == s.limit[k]) {
            counts[k] = 0;
            products[k] = 0.0;
            --k;
        }
        if (k < 0) return;
        ++counts[k];
        products[k] = s.piece[k] * static_cast<double>(counts[k]);
    }
}

}  // namespace rebarcut
