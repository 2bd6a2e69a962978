/*
 * Checks that first_true finds the first index in 0 to last where a monotone predicate holds, with
 * predicates that count their own calls so that cost is tested along with the answer.
 */
#include "search/galloping_search.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace rebarcut {
namespace {

// The predicate of each case turns true at `turn` (last + 1: never); every hint must find it.
TEST(GallopingSearch, FindsWherePredTurnsTrueFromAnyHint) {
    struct Case {
        std::int64_t last, turn;
    } cases[] = {
        {0, 0},
        {0, 1},
        {1, 0},
        {1, 1},
        {1, 2},
        {10, 0},
        {10, 5},
        {10, 10},
        {10, 11},
        {1000, 999},
        {1000, 1},
        {1 << 20, 12345},
        {std::int64_t{1} << 53, std::int64_t{1} << 52},
        {std::int64_t{1} << 53, (std::int64_t{1} << 53) + 1},
    };
    for (const Case& c : cases) {
        // Hints may fall outside the range, such as -5 or last + 7, yet the predicate must only
        // see indexes from 0 to last.
        for (const std::int64_t hint : {std::int64_t{-5}, std::int64_t{0}, c.turn - 1, c.turn,
                                        c.turn + 1, c.last / 2, c.last, c.last + 7}) {
            int probes = 0;
            const std::int64_t found = first_true(
                c.last,
                [&](std::int64_t i) {
                    ++probes;
                    EXPECT_GE(i, 0);
                    EXPECT_LE(i, c.last);
                    return i >= c.turn;
                },
                hint);
            EXPECT_EQ(found, c.turn) << "last " << c.last << " hint " << hint;
            // Room for 64 doublings and 64 halvings of a 64-bit index; a linear walk from 0 to
            // 12345 would exceed it.
            EXPECT_LE(probes, 2 * 64 + 4) << "last " << c.last << " hint " << hint;
        }
    }
}

TEST(GallopingSearch, AnAnswerNextToTheHintCostsAFewProbes) {
    int probes = 0;
    const std::int64_t found = first_true(
        std::int64_t{1} << 53,
        [&](std::int64_t i) {
            ++probes;
            return i >= 1000001;
        },
        1000000);
    EXPECT_EQ(found, 1000001);
    // Two probes settle it, false at 1000000 and true at 1000001; bisecting 2^53 indexes would
    // take about 53.
    EXPECT_LE(probes, 3);
}

TEST(GallopingSearch, AnEmptyRangeHasNoProbe) {
    // With last at -1 the not-found result, last + 1, is 0.
    EXPECT_EQ(first_true(-1,
                         [](std::int64_t) -> bool {
                             ADD_FAILURE();
                             return true;
                         }),
              0);
}

}  // namespace
}  // namespace rebarcut
