/*
 * Checks the step that replaces a solution's cuts with one pattern fewer covering the same pieces.
 * Each case gives starting cuts, derives the demands from them, and compares the result's
 * patterns, bars and coverage with the start; where no such replacement exists, the result must be
 * empty.
 */
#include "plan/pattern_combination.h"

#include <gtest/gtest.h>

namespace rebarcut {
namespace {

// Bars of 12 m; lengths 6000, 4000, 3000, 2000 (demands 0 to 3, longest first).
CuttingModel model_of(const Solution& s) {
    CuttingModel m;
    for (Units l : {6000, 4000, 3000, 2000}) m.demands.push_back({l, l, 0});
    m.stocks.push_back({12000, -1, 12000});
    m.demands[0].pieces = 0;
    // Counting demands from the cuts leaves the start no surplus: in the third case length 6000
    // gets 2 x 1 + 1 x 1 = 3 pieces.
    for (const CutPattern& c : s.cuts)
        for (const PieceCount& p : c.pattern.pieces)
            m.demands[p.demand].pieces += p.count * c.times;
    return m;
}

std::int64_t bars_of(const Solution& s) {
    std::int64_t bars = 0;
    for (const CutPattern& c : s.cuts) bars += c.times;
    return bars;
}

TEST(PatternCombination, OnePatternFewerForTheSamePieces) {
    struct Case {
        const char* what;
        std::vector<CutPattern> cuts;
        std::int64_t extra;
        bool found;
    };
    // The first case has 4 x 4000 and 4 x 2000, so 2 bars take two of each. The second has 3 and
    // 6, which only 3 bars divide evenly.
    const Case cases[] = {
        {"two into one: every count divides by the bars",
         {{{0, {{1, 1}, {3, 4}}}, 1}, {{0, {{1, 3}}}, 1}},
         0,
         true},
        {"two into one only with a bar more",
         {{{0, {{1, 1}, {3, 4}}}, 1}, {{0, {{1, 2}, {3, 2}}}, 1}},
         1,
         true},
        {"three into two of 1 and 2 bars",
         {{{0, {{0, 2}}}, 1}, {{0, {{1, 1}, {2, 2}, {3, 1}}}, 1}, {{0, {{0, 1}, {2, 2}}}, 1}},
         0,
         true},
        {"full bars whose pieces split no other way",
         {{{0, {{0, 2}}}, 1}, {{0, {{1, 3}}}, 1}, {{0, {{0, 1}, {1, 1}, {3, 1}}}, 1}},
         0,
         false},
    };
    for (const Case& c : cases) {
        Solution s{c.cuts};
        const CuttingModel m = model_of(s);
        const Solution fewer = with_one_pattern_fewer(
            m, s, c.extra, std::chrono::steady_clock::now() + std::chrono::seconds(2));
        if (!c.found) {
            EXPECT_TRUE(fewer.cuts.empty()) << c.what;
            continue;
        }
        ASSERT_FALSE(fewer.cuts.empty()) << c.what;
        EXPECT_EQ(fewer.cuts.size(), c.cuts.size() - 1) << c.what;
        // The bars must grow by exactly the extra, not by at most that.
        EXPECT_EQ(bars_of(fewer), bars_of(s) + c.extra) << c.what;
        EXPECT_TRUE(keeps_to(m, fewer)) << c.what;
        EXPECT_EQ(covered_of(m, fewer), covered_of(m, s)) << c.what;
    }
}

}  // namespace
}  // namespace rebarcut
