#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "plan/cutting_model.h"

namespace rebarcut {

/// Every pattern the solve has met, each once: the relaxation's columns, the greedy plans' and
/// the integer step's choices are indices into it.
class PatternSet {
public:
    /// The index of the pattern, added when it is new.
    std::size_t add(Pattern pattern);
    std::size_t size() const { return patterns_.size(); }
    const Pattern& operator[](std::size_t k) const { return patterns_[k]; }

private:
    static std::uint64_t hash_of(const Pattern& pattern);
    std::vector<Pattern> patterns_;
    std::unordered_multimap<std::uint64_t, std::size_t> by_hash_;
};

}  // namespace rebarcut
