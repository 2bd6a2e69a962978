#include "plan/bounded_knapsack.h"

#include <gtest/gtest.h>

#include <random>

namespace rebarcut {
namespace {

// The best value by trying every count vector.
double brute_force(const std::vector<KnapsackItem>& items, Units capacity, std::size_t k = 0) {
    if (k == items.size()) return 0.0;
    double best = 0.0;
    for (std::int64_t n = 0; n <= items[k].bound && n * items[k].weight <= capacity; ++n)
        best = std::max(best, static_cast<double>(n) * items[k].value +
                                  brute_force(items, capacity - n * items[k].weight, k + 1));
    return best;
}

void check_fill(const std::vector<KnapsackItem>& items, Units capacity, const KnapsackFill& fill,
                double best) {
    Units used = 0;
    double value = 0.0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        ASSERT_GE(fill.counts[i], 0);
        ASSERT_LE(fill.counts[i], items[i].bound);
        used += fill.counts[i] * items[i].weight;
        value += static_cast<double>(fill.counts[i]) * items[i].value;
    }
    EXPECT_LE(used, capacity);
    EXPECT_NEAR(value, best, 1e-9 * best);
    EXPECT_TRUE(fill.exact);
    EXPECT_GE(fill.upper_bound, best);
}

// Small random instances against brute force, once with capacities small enough for the table
// and once scaled by a large factor, which sends them to the branch and bound.
TEST(BoundedKnapsack, MatchesBruteForceOnBothMethods) {
    std::mt19937_64 random(7);
    for (int round = 0; round < 200; ++round) {
        const Units scale = round % 2 == 0 ? 1 : 1000003;  // prime: no common divisor to remove
        std::vector<KnapsackItem> items(1 + random() % 5);
        for (KnapsackItem& it : items) {
            it.weight = static_cast<Units>(1 + random() % 40) * scale + (scale > 1 ? 1 : 0);
            it.bound = static_cast<std::int64_t>(random() % 4);
            it.value = static_cast<double>(random() % 1000) / 7.0;
        }
        const std::vector<Units> capacities{static_cast<Units>(random() % 120) * scale,
                                            static_cast<Units>(random() % 60) * scale};
        const std::vector<KnapsackFill> fills = solve_bounded_knapsack(items, capacities);
        ASSERT_EQ(fills.size(), 2u);
        for (std::size_t c = 0; c < capacities.size(); ++c)
            check_fill(items, capacities[c], fills[c], brute_force(items, capacities[c]));
    }
}

TEST(BoundedKnapsack, WhatFitsIsExactAtTheEdge) {
    // 3 * 4000 fits 12000 exactly; one unit less and only 2 fit.
    const std::vector<KnapsackItem> items{{4000, 5, 1.0}};
    const std::vector<KnapsackFill> fills = solve_bounded_knapsack(items, {12000, 11999});
    EXPECT_EQ(fills[0].counts[0], 3);
    EXPECT_EQ(fills[1].counts[0], 2);
}

TEST(BoundedKnapsack, APastDeadlineGivesASoundUpperBound) {
    // Both methods give up at once; the fill still fits and the upper bound still holds.
    const std::vector<KnapsackItem> items{{4000, 5, 4.0}, {3000, 5, 3.5}, {2500, 5, 2.0}};
    KnapsackLimits limits;
    limits.deadline = std::chrono::steady_clock::now();
    for (const Units scale : {Units{1}, Units{1000003}}) {
        const Units capacity = 12000 * scale;
        std::vector<KnapsackItem> scaled = items;
        for (KnapsackItem& it : scaled) it.weight *= scale;
        const KnapsackFill fill = solve_bounded_knapsack(scaled, {capacity}, limits)[0];
        EXPECT_FALSE(fill.exact);
        Units used = 0;
        for (std::size_t i = 0; i < scaled.size(); ++i) used += fill.counts[i] * scaled[i].weight;
        EXPECT_LE(used, capacity);
        EXPECT_GE(fill.upper_bound, brute_force(scaled, capacity));
    }
}

// The coarse table's fillings fit the bar exactly whatever the scale (widths rounded up), and
// lose at most what one coarse unit a piece can hold.
TEST(BoundedKnapsack, CoarseFillingsFitExactly) {
    std::mt19937_64 random(13);
    for (int round = 0; round < 200; ++round) {
        std::vector<KnapsackItem> items(1 + random() % 5);
        for (KnapsackItem& it : items) {
            it.weight = static_cast<Units>(1 + random() % 400);
            it.bound = static_cast<std::int64_t>(1 + random() % 4);
            it.value = static_cast<double>(it.weight) * (0.8 + (random() % 40) / 100.0);
        }
        const Units capacity = static_cast<Units>(200 + random() % 1000);
        const Units scale = static_cast<Units>(1 + random() % 9);
        const KnapsackFill fill = solve_coarse_knapsack(items, {capacity}, scale)[0];
        Units used = 0;
        for (std::size_t i = 0; i < items.size(); ++i) {
            ASSERT_LE(fill.counts[i], items[i].bound);
            used += fill.counts[i] * items[i].weight;
        }
        EXPECT_LE(used, capacity) << "scale " << scale;
        EXPECT_FALSE(fill.exact);
        EXPECT_LE(fill.value, brute_force(items, capacity) * (1 + 1e-12));
        if (scale == 1) {
            EXPECT_NEAR(fill.value, brute_force(items, capacity), 1e-9 * capacity);
        }
    }
}

}  // namespace
}  // namespace rebarcut
