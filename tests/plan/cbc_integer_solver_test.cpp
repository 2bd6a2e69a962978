#include <gtest/gtest.h>

#include <chrono>

#include "plan/integer_solver.h"

namespace rebarcut {
namespace {

// Chvatal's rolls (V. Chvatal, Linear Programming, 1983, chapter 13): rolls of 100, widths 45,
// 36, 31, 14 wanted 97, 610, 395, 211 times; the optimum is 453 rolls. Every maximal pattern is
// a column, so the optimum over them is the true one.
IntegerProblem chvatal_rolls() {
    const std::vector<Units> widths{45, 36, 31, 14};
    IntegerProblem problem;
    problem.demand = {97, 610, 395, 211};
    problem.available = {-1};
    for (std::int64_t a = 0; a * 45 <= 100; ++a)
        for (std::int64_t b = 0; a * 45 + b * 36 <= 100; ++b)
            for (std::int64_t c = 0; a * 45 + b * 36 + c * 31 <= 100; ++c) {
                const std::int64_t d = (100 - a * 45 - b * 36 - c * 31) / 14;
                IntegerColumn column;
                for (const auto& [demand, count] :
                     {std::pair<std::size_t, std::int64_t>{0, a}, {1, b}, {2, c}, {3, d}})
                    if (count > 0) column.pieces.push_back({demand, count});
                if (column.pieces.empty()) continue;
                column.objective = 1.0;
                problem.columns.push_back(std::move(column));
            }
    problem.cutoff = 1e9;
    problem.limits.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    return problem;
}

std::int64_t bars_of(const IntegerSolution& s) {
    std::int64_t bars = 0;
    for (std::int64_t t : s.times) bars += t;
    return bars;
}

void expect_covers(const IntegerProblem& problem, const IntegerSolution& s) {
    std::vector<std::int64_t> covered(problem.demand.size(), 0);
    ASSERT_EQ(s.times.size(), problem.columns.size());
    for (std::size_t k = 0; k < s.times.size(); ++k) {
        EXPECT_GE(s.times[k], 0);
        for (const PieceCount& c : problem.columns[k].pieces)
            covered[c.demand] += c.count * s.times[k];
    }
    for (std::size_t i = 0; i < covered.size(); ++i) EXPECT_GE(covered[i], problem.demand[i]);
}

TEST(CbcIntegerSolver, FindsAndProvesAKnownOptimum) {
    const IntegerProblem problem = chvatal_rolls();
    CbcIntegerSolver cbc;
    const IntegerSolution s = cbc.solve(problem);
    ASSERT_TRUE(s.found);
    EXPECT_TRUE(s.proven);
    expect_covers(problem, s);
    EXPECT_EQ(bars_of(s), 453);
}

TEST(CbcIntegerSolver, StartsFromTheStartAndHonoursTheCutoff) {
    IntegerProblem problem = chvatal_rolls();
    // A start of one column per piece kind, as many bars as each needs: 97/2, 610/2, 395/3,
    // 211/7 rounded up.
    for (IntegerColumn& c : problem.columns)
        if (c.pieces.size() == 1)
            c.start =
                (problem.demand[c.pieces[0].demand] + c.pieces[0].count - 1) / c.pieces[0].count;
    CbcIntegerSolver cbc;
    problem.cutoff = 452.5;  // no solution below the optimum: nothing found, and that is proven
    const IntegerSolution none = cbc.solve(problem);
    EXPECT_FALSE(none.found);
    EXPECT_TRUE(none.proven);
    problem.cutoff = 453.5;
    const IntegerSolution best = cbc.solve(problem);
    ASSERT_TRUE(best.found);
    EXPECT_EQ(bars_of(best), 453);
}

TEST(CbcIntegerSolver, LimitedStockAndUncoveredPieces) {
    // One stock of 10 with two bars; pieces 6, 6, 6: two are cut, one is uncovered at its
    // penalty, and the stock row holds.
    IntegerProblem problem;
    problem.demand = {3};
    problem.available = {2};
    problem.columns.push_back({0, {{0, 1}}, 10.0, 0.0, 0});
    problem.penalty = {100.0};
    problem.cutoff = 1e9;
    problem.limits.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    CbcIntegerSolver cbc;
    const IntegerSolution s = cbc.solve(problem);
    ASSERT_TRUE(s.found);
    ASSERT_EQ(s.times.size(), 1u);
    EXPECT_EQ(s.times[0], 2);
}

// A program of two rows, as an order of two lengths gives CBC over its list of two patterns
// (2355 x 5 and 1466 x 20 on 9000 and 11000, no plan below 42500): CLP's crunch of such a program
// at a node failed an assertion and aborted the process, every time. Now it is searched to the end.
TEST(CbcIntegerSolver, AProgramOfTwoRowsIsSearchedNotAborted) {
    IntegerProblem problem;
    problem.demand = {5, 20};
    problem.available = {-1, -1};
    problem.columns.push_back({0, {{1, 6}}, 9083.3333333, 0.0, 0});
    problem.columns.push_back({1, {{0, 4}, {1, 1}}, 11083.333333, 0.0, 0});
    problem.cutoff = problem.good_enough = 42500.0;
    problem.limits.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    CbcIntegerSolver cbc;
    const IntegerSolution none = cbc.solve(problem);
    EXPECT_FALSE(none.found);
    EXPECT_TRUE(none.proven);
    EXPECT_EQ(none.failure, "");
    problem.cutoff = problem.good_enough = 1e9;  // and the cheapest, 3 x 9083 + 2 x 11083
    const IntegerSolution best = cbc.solve(problem);
    ASSERT_TRUE(best.found);
    EXPECT_EQ(best.times, (std::vector<std::int64_t>{3, 2}));
}

// One row, and a stock row: the smallest programs the plan gives CBC.
TEST(CbcIntegerSolver, ProgramsOfOneRowAreSearchedToo) {
    IntegerProblem problem;
    problem.demand = {7};
    problem.available = {-1};
    problem.columns.push_back({0, {{0, 3}}, 10.0, 0.0, 0});
    problem.columns.push_back({0, {{0, 2}}, 7.0, 0.0, 0});
    problem.cutoff = 1e9;
    problem.limits.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    CbcIntegerSolver cbc;
    const IntegerSolution s = cbc.solve(problem);
    ASSERT_TRUE(s.found);
    EXPECT_TRUE(s.proven);
    expect_covers(problem, s);
    EXPECT_EQ(bars_of(s), 3);  // 3 + 2 + 2 for 24, against 3 + 3 + 3 for 30
    problem.available = {2};
    const IntegerSolution limited = cbc.solve(problem);
    EXPECT_FALSE(limited.found);
    EXPECT_TRUE(limited.proven);
}

TEST(CbcIntegerSolver, APastDeadlineFindsNothing) {
    IntegerProblem problem = chvatal_rolls();
    problem.limits.deadline = std::chrono::steady_clock::now();
    CbcIntegerSolver cbc;
    EXPECT_FALSE(cbc.solve(problem).found);
}

}  // namespace
}  // namespace rebarcut
