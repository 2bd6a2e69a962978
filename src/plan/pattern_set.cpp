#include "plan/pattern_set.h"

namespace rebarcut {

std::uint64_t PatternSet::hash_of(const Pattern& pattern) {
    // FNV-1a over the stock and the pieces: cheap, and collisions only cost a comparison.
    std::uint64_t h = 14695981039346656037ULL;
    const auto mix = [&h](std::uint64_t x) {
        h ^= x;
        h *= 1099511628211ULL;
    };
    mix(pattern.stock);
    for (const PieceCount& c : pattern.pieces) {
        mix(c.demand);
        mix(static_cast<std::uint64_t>(c.count));
    }
    return h;
}

std::size_t PatternSet::add(Pattern pattern) {
    const std::uint64_t h = hash_of(pattern);
    const auto [first, last] = by_hash_.equal_range(h);
    for (auto at = first; at != last; ++at)
        if (patterns_[at->second] == pattern) return at->second;
    patterns_.push_back(std::move(pattern));
    by_hash_.emplace(h, patterns_.size() - 1);
    return patterns_.size() - 1;
}

}  // namespace rebarcut
