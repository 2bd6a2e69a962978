// The passes of a solve: a longer limit runs the passes of every shorter checkpoint first, so
// its plan and bound at 1 s and 10 s are what a solve with that limit ends with.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "plan/deadline.h"
#include "plan/solve_context.h"

namespace rebarcut {
namespace {

std::vector<double> pass_ends(double limit) {
    const Clock::time_point start = Clock::now();
    SolveOptions options;
    options.deadline = deadline_after(start, limit);
    std::vector<double> ends;
    for (const Budget& b : pass_budgets(options, start))
        ends.push_back(std::chrono::duration<double>(b.end - start).count());
    return ends;
}

TEST(SolvePasses, EachCheckpointBelowHalfTheLimitIsAPassThenTheLimit) {
    const struct {
        double limit;
        std::vector<double> ends;
    } cases[] = {
        {0.0, {0.0}},        {0.5, {0.5}},
        {1.0, {1.0}},        {1.9, {1.9}},
        {2.0, {1, 2}},       {10.0, {1, 10}},
        {19.0, {1, 19}},     {20.0, {1, 10, 20}},
        {60.0, {1, 10, 60}}, {250.0, {1, 10, 100, 250}},
    };
    for (const auto& c : cases) {
        const std::vector<double> got = pass_ends(c.limit);
        ASSERT_EQ(got.size(), c.ends.size()) << "limit " << c.limit;
        for (std::size_t k = 0; k < got.size(); ++k)
            EXPECT_NEAR(got[k], c.ends[k], 1e-6) << "limit " << c.limit << ", pass " << k;
    }
}

// Each pass keeps the time the split into order rows needs, as a solve with its limit would.
TEST(SolvePasses, EachPassKeepsTheTimeAfterTheSolveThatItsLimitWould) {
    const Clock::time_point start = Clock::now();
    SolveOptions options;
    options.deadline = deadline_after(start, 10);
    const std::size_t rows = 200000;  // 0.3 s after the solve, less than either limit keeps
    const std::vector<Budget> passes = pass_budgets(options, start, rows);
    ASSERT_EQ(passes.size(), 2u);
    SolveOptions one_second;
    one_second.deadline = deadline_after(start, 1);
    EXPECT_EQ(passes[0].end, budget_of(one_second, start, rows).end);
    EXPECT_EQ(passes[1].end, budget_of(options, start, rows).end);
}

}  // namespace
}  // namespace rebarcut
