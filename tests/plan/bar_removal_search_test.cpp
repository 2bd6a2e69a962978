#include "plan/bar_removal_search.h"

#include <gtest/gtest.h>

#include <random>

namespace rebarcut {
namespace {

CuttingModel model_of(Units capacity, const std::vector<std::pair<Units, std::int64_t>>& pieces) {
    CuttingModel m;
    for (const auto& [width, count] : pieces) m.demands.push_back({width, width, count});
    m.stocks.push_back({capacity, -1, 100});
    return m;
}

// Each piece on a bar of its own: the worst start there is.
Solution one_piece_a_bar(const CuttingModel& m) {
    Solution s;
    for (std::size_t d = 0; d < m.demands.size(); ++d)
        s.cuts.push_back({Pattern{0, {{d, 1}}}, m.demands[d].pieces});
    return s;
}

void expect_cuts_the_order_exactly(const CuttingModel& m, const Solution& s) {
    EXPECT_TRUE(keeps_to(m, s));
    const std::vector<std::int64_t> covered = covered_of(m, s);
    for (std::size_t d = 0; d < m.demands.size(); ++d)
        EXPECT_EQ(covered[d], m.demands[d].pieces) << "demand " << d;
}

BarRemovalLimits patient() {
    BarRemovalLimits limits;  // a safety net only: the cases below end at their target
    limits.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    return limits;
}

// Orders whose fewest bars are known (every bar of the best plan full, or the total length's
// bars), from a plan of one piece a bar: the search reaches the target and stops there.
TEST(BarRemovalSearch, ReachesTheFewestBarsFromAPoorPlan) {
    struct Case {
        const char* name;
        Units capacity;
        std::vector<std::pair<Units, std::int64_t>> pieces;
        std::int64_t fewest;
    };
    const std::vector<Case> cases{
        {"pairs and a four", 10, {{6, 2}, {4, 2}, {3, 2}, {2, 2}}, 3},
        // First-fit decreasing takes 3 bars here: 5+4 leaves the 3s and 3s to two bars.
        {"decreasing is one over", 12, {{5, 2}, {4, 2}, {3, 4}}, 3},
        {"triplets exactly", 100, {{45, 3}, {33, 3}, {22, 3}}, 3},
        {"bars cut exactly", 12000, {{6000, 4}, {5000, 2}, {4000, 9}, {3000, 8}, {1000, 2}}, 8},
    };
    for (const Case& c : cases) {
        const CuttingModel m = model_of(c.capacity, c.pieces);
        const std::optional<Solution> found =
            plan_with_fewer_bars(m, 0, one_piece_a_bar(m), c.fewest, patient());
        ASSERT_TRUE(found) << c.name;
        expect_cuts_the_order_exactly(m, *found);
        EXPECT_EQ(score_of(m, *found).bars, c.fewest) << c.name;
    }
}

// Planted exact covers of three or four pieces a bar, shuffled into one piece a bar: every bar
// returned fits exactly and the order is cut exactly, however far the search got.
TEST(BarRemovalSearch, KeepsEveryBarWithinItsLength) {
    std::mt19937_64 random(5);
    for (int round = 0; round < 30; ++round) {
        const Units capacity = 1000;
        std::vector<std::pair<Units, std::int64_t>> pieces;
        for (int bar = 0; bar < 12; ++bar) {
            Units left = capacity;
            const int cuts = 3 + static_cast<int>(random() % 2);
            for (int k = 1; k < cuts; ++k) {
                const Units w = 150 + static_cast<Units>(random() % 150);
                pieces.push_back({w, 1});
                left -= w;
            }
            pieces.push_back({left, 1});
        }
        // Equal lengths into one demand, as the model has them.
        std::sort(pieces.begin(), pieces.end(), std::greater<>());
        std::vector<std::pair<Units, std::int64_t>> merged;
        for (const auto& p : pieces)
            if (!merged.empty() && merged.back().first == p.first)
                ++merged.back().second;
            else
                merged.push_back(p);
        const CuttingModel m = model_of(capacity, merged);
        BarRemovalLimits limits;
        limits.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
        const std::optional<Solution> found =
            plan_with_fewer_bars(m, 0, one_piece_a_bar(m), 12, limits);
        ASSERT_TRUE(found);  // one piece a bar is far above: a bar fewer is never hard
        expect_cuts_the_order_exactly(m, *found);
        EXPECT_GE(score_of(m, *found).bars, 12);
    }
}

TEST(BarRemovalSearch, LeavesWhatItCannotWorkOn) {
    const CuttingModel m = model_of(10, {{6, 2}, {4, 2}});
    Solution at_best;
    at_best.cuts.push_back({Pattern{0, {{0, 1}, {1, 1}}}, 2});
    EXPECT_FALSE(plan_with_fewer_bars(m, 0, at_best, 2, patient())) << "already at the target";
    BarRemovalLimits few = patient();
    few.most_pieces = 3;
    EXPECT_FALSE(plan_with_fewer_bars(m, 0, one_piece_a_bar(m), 2, few)) << "too many pieces";
    CuttingModel two = m;
    two.stocks.push_back({20, -1, 150});
    Solution other;
    other.cuts.push_back({Pattern{1, {{0, 2}, {1, 2}}}, 1});
    EXPECT_FALSE(plan_with_fewer_bars(two, 0, other, 1, patient())) << "another stock";
}

}  // namespace
}  // namespace rebarcut
