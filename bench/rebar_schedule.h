#pragma once

// The generated bar bending schedules of the job cases: lengths 200 to 11,900 mm in steps of 10,
// quantities 1 to 200, each size with stock of 12, 9 and 6 m, the 6 m bars of every other size
// limited to 40.

#include <cstdint>
#include <string>
#include <vector>

#include "order/plan_input.h"

namespace rebarcut::bench {

// splitmix64: the same schedule on every machine and library.
struct Random {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    std::int64_t between(std::int64_t low, std::int64_t high) {
        return low + static_cast<std::int64_t>(next() % static_cast<std::uint64_t>(high - low + 1));
    }
};

/// rows rows over the sizes, the same for a seed on every machine and library.
PlanInput rebar_schedule(int rows, const std::vector<std::string>& sizes, std::uint64_t seed);

}  // namespace rebarcut::bench
