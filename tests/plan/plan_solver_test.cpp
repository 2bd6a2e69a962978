#include "plan/plan_solver.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <random>

#include "order/csv_table.h"
#include "order/plan_error.h"

namespace rebarcut {
namespace {

PlanInput input_of(const std::string& order, const std::string& stock,
                   const std::string& kerf = "0") {
    return make_plan_input(parse_csv_table(order, "ORDER.CSV"), "ORDER.CSV",
                           parse_csv_table(stock, "STOCK.CSV"), "STOCK.CSV", kerf);
}

// Everything a plan promises, checked from its own numbers.
void check_plan(const PlanInput& in, const Plan& plan) {
    std::vector<std::int64_t> cut(in.order.size(), 0);
    std::map<std::size_t, std::int64_t> bars;
    std::int64_t total_bars = 0;
    Units used = 0, ordered = 0, cost = 0;
    for (const PlanPattern& p : plan.patterns) {
        ASSERT_GT(p.times, 0);
        Units need = 0;
        for (const PatternPiece& piece : p.pieces) {
            ASSERT_LT(piece.order, in.order.size());
            ASSERT_GT(piece.count, 0);
            need += piece.count * (in.order[piece.order].length + in.kerf);
            cut[piece.order] += piece.count * p.times;
            ordered += piece.count * p.times * in.order[piece.order].length;
        }
        const Units offer = in.stock[p.stock].length + in.kerf;
        ASSERT_LE(need, offer);
        EXPECT_EQ(p.remnant, offer - need);
        bars[p.stock] += p.times;
        total_bars += p.times;
        used += p.times * in.stock[p.stock].length;
        cost += p.times * in.stock[p.stock].cost;
    }
    for (const auto& [stock, n] : bars)
        if (in.stock[stock].available >= 0) {
            EXPECT_LE(n, in.stock[stock].available);
        }
    std::vector<std::int64_t> missing(in.order.size(), 0);
    for (const Shortage& s : plan.shortage) missing[s.order] = s.missing;
    for (std::size_t r = 0; r < in.order.size(); ++r)
        EXPECT_EQ(cut[r] + missing[r], in.order[r].quantity) << "row " << r;
    EXPECT_EQ(plan.bars, total_bars);
    EXPECT_EQ(plan.stock_used, used);
    EXPECT_EQ(plan.ordered, ordered);
    EXPECT_EQ(plan.waste, used - ordered);
    EXPECT_EQ(plan.cost, cost);
    EXPECT_LE(plan.lower_bound, plan.cost);
    EXPECT_EQ(plan.optimal, plan.cost == plan.lower_bound);
}

struct KnownCase {
    const char* name;
    std::string order, stock, kerf;
    std::int64_t bars;
    Units cost;
    bool optimal;
};

TEST(PlanSolver, SmallInstancesWithKnownOptimum) {
    const std::vector<KnownCase> cases{
        {"Chvatal's rolls", "45,97\n36,610\n31,395\n14,211\n", "100", "0", 453, 45300, true},
        {"sheared halves", "6000,2\n", "12000", "0", 1, 12000, true},
        {"a kerf too wide for two", "6000,2\n", "12000", "5", 2, 24000, true},
        {"a kerf that just fits", "5997.5,2\n", "12000", "5", 1, 120000, true},
        {"one long bar available", "6000,4\n", "12000,1\n6000", "0", 3, 24000, true},
        // Equal cost either way: the fewer bars win.
        {"fewer bars at equal cost", "6000,2\n", "6000\n12000", "0", 1, 12000, true},
        // Many plans cost the least; they differ in how many of the bars are long ones.
        {"fewest bars among the cheapest",
         "3200,24\n2750,40\n1850,36\n4100,18\n1200,60\n5600,12\n980,45\n2400,30\n",
         "12000\n9000\n6000,20", "0", 49, 585000, true},
        {"the cheaper stock", "3000,4\n", "12000,,10\n6000,,4", "0", 2, 8, true},
        {"surplus becomes remnant", "3,5\n", "10", "0", 2, 20, true},
        {"same length, two marks", "4000,2,A\n4000,1,B\n", "12000", "0", 1, 12000, true},
        {"decimals", "2.45,3\n1.2,4\n", "6", "0.005", 3, 18000, true},
    };
    for (const KnownCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PlanInput in = input_of(c.order, c.stock, c.kerf);
        // The search for fewer bars gets a share of the time limit; a generous limit keeps a
        // slow (sanitized, loaded) machine from deciding the answer. Each case ends once proven.
        SolveOptions options;
        options.seconds = 120.0;
        const Plan plan = solve_plan(in, options);
        check_plan(in, plan);
        EXPECT_EQ(plan.bars, c.bars);
        EXPECT_EQ(plan.cost, c.cost);
        EXPECT_EQ(plan.optimal, c.optimal);
        EXPECT_TRUE(plan.shortage.empty());
    }
}

TEST(PlanSolver, RowsOfOneLengthKeepTheirMarks) {
    const PlanInput in = input_of("4000,2,A\n4000,1,B\n", "12000");
    const Plan plan = solve_plan(in, SolveOptions{});
    ASSERT_EQ(plan.patterns.size(), 1u);
    EXPECT_EQ(plan.patterns[0].pieces, (std::vector<PatternPiece>{{0, 2}, {1, 1}}));
}

TEST(PlanSolver, ShortOfStockCoversWhatItCan) {
    // Two bars hold four of the five pieces.
    const PlanInput in = input_of("5000,5,A\n", "12000,2");
    const Plan plan = solve_plan(in, SolveOptions{});
    check_plan(in, plan);
    EXPECT_EQ(plan.bars, 2);
    ASSERT_EQ(plan.shortage.size(), 1u);
    EXPECT_EQ(plan.shortage[0].missing, 1);
    // The bound speaks of the part covered: two bars are needed for four pieces.
    EXPECT_EQ(plan.lower_bound, 24000);
    EXPECT_TRUE(plan.optimal);

    // Nothing available at all: no bars, everything missing.
    const PlanInput none = input_of("5000,5,A\n", "12000,0");
    const Plan empty = solve_plan(none, SolveOptions{});
    check_plan(none, empty);
    EXPECT_EQ(empty.bars, 0);
    ASSERT_EQ(empty.shortage.size(), 1u);
    EXPECT_EQ(empty.shortage[0].missing, 5);
}

// Records what the integer step is given and answers with a set solution.
class RecordingSolver : public IntegerSolver {
public:
    std::vector<IntegerProblem> problems;
    bool answer_nonsense = false;
    IntegerSolution solve(const IntegerProblem& problem) override {
        problems.push_back(problem);
        IntegerSolution s;
        if (answer_nonsense) {
            s.found = true;  // no bars at all: covers nothing, must be refused
            s.times.assign(problem.counts.size(), 0);
            s.short_pieces.assign(problem.penalty.size(), 0);
        }
        return s;
    }
};

TEST(PlanSolver, TheIntegerStepGetsTheGeneratedPatternsAndTheStart) {
    const PlanInput in = input_of("45,97\n36,610\n31,395\n14,211\n", "100,500\n90");
    RecordingSolver recorder;
    SolveOptions options;
    options.integer = &recorder;
    options.integer_always = true;
    const Plan plan = solve_plan(in, options);
    check_plan(in, plan);
    ASSERT_FALSE(recorder.problems.empty());
    const IntegerProblem& p = recorder.problems.front();
    // Distinct lengths longest first, the stock's limits, one penalty per length (limited stock).
    EXPECT_EQ(p.demand, (std::vector<std::int64_t>{97, 610, 395, 211}));
    EXPECT_EQ(p.available, (std::vector<std::int64_t>{500, -1}));
    EXPECT_EQ(p.penalty.size(), 4u);
    const std::vector<Units> widths{45, 36, 31, 14};
    const std::vector<Units> capacity{100, 90};
    const double step = 10;  // gcd of the costs 100 and 90
    std::vector<std::int64_t> covered(4, 0);
    double start_objective = 0, start_cost = 0;
    ASSERT_EQ(p.counts.size(), p.objective.size());
    ASSERT_EQ(p.start_times.size(), p.counts.size());
    for (std::size_t k = 0; k < p.counts.size(); ++k) {
        Units used = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_LE(p.counts[k][i], p.demand[i]);
            used += p.counts[k][i] * widths[i];
            covered[i] += p.counts[k][i] * p.start_times[k];
        }
        EXPECT_LE(used, capacity[p.stock[k]]);
        start_objective += p.objective[k] * static_cast<double>(p.start_times[k]);
        start_cost += static_cast<double>(capacity[p.stock[k]] * p.start_times[k]);
    }
    // Cost plus a per-bar term too small to outweigh one cost step over the bars of any plan
    // that costs no more than the start.
    for (std::size_t k = 0; k < p.counts.size(); ++k) {
        const double delta = p.objective[k] - static_cast<double>(capacity[p.stock[k]]);
        EXPECT_GT(delta, 0.0);
        EXPECT_LT(delta * (start_cost / 90 + 1), step / 2);
    }
    for (std::size_t i = 0; i < 4; ++i) EXPECT_GE(covered[i], p.demand[i]);
    // First only a plan at the bound is sought, then one better than the start.
    EXPECT_DOUBLE_EQ(p.cutoff, p.good_enough);
    EXPECT_DOUBLE_EQ(p.good_enough, static_cast<double>(plan.lower_bound) + step / 2);
    ASSERT_GE(recorder.problems.size(), 2u);
    EXPECT_LT(recorder.problems[1].cutoff, start_objective);
    EXPECT_GT(recorder.problems[1].cutoff, start_objective - step / 2);
    // Then, when bars may be saved, the fewest bars at no more than the plan's cost.
    if (recorder.problems.size() == 3) {
        const IntegerProblem& bars = recorder.problems[2];
        EXPECT_EQ(bars.budget_use.size(), bars.counts.size());
        EXPECT_DOUBLE_EQ(bars.budget, static_cast<double>(plan.cost) + 0.5);
        EXPECT_DOUBLE_EQ(bars.cutoff, static_cast<double>(plan.bars) - 0.5);
    }
}

TEST(PlanSolver, AnIntegerAnswerThatBreaksTheModelIsRefused) {
    const PlanInput in = input_of("45,97\n36,610\n31,395\n14,211\n", "100");
    RecordingSolver recorder;
    recorder.answer_nonsense = true;
    SolveOptions options;
    options.integer = &recorder;
    options.integer_always = true;
    SolveReport report;
    const Plan plan = solve_plan(in, options, &report);
    check_plan(in, plan);
    EXPECT_TRUE(report.integer_ran);
    EXPECT_FALSE(report.from_integer_step);
    EXPECT_EQ(plan.bars, 453);
}

TEST(PlanSolver, CbcItselfOverTheGeneratedPatterns) {
    // Two stock lengths, one limited, and random-looking pieces: CBC runs, and what it gives is
    // still a plan that keeps every promise.
    const PlanInput in = input_of("47,7\n41,5\n38,9\n29,6\n23,8\n17,4\n", "100,6\n90");
    SolveOptions options;
    options.integer_always = true;
    options.seconds = 2;
    SolveReport report;
    const Plan plan = solve_plan(in, options, &report);
    check_plan(in, plan);
    EXPECT_TRUE(report.integer_ran);
    EXPECT_TRUE(plan.shortage.empty());
}

// The least cost of covering the demands exactly, by trying every pattern at every state.
Units brute_force_optimum(const std::vector<Units>& width, std::vector<std::int64_t> demand,
                          const std::vector<Units>& capacity, const std::vector<Units>& cost,
                          std::map<std::vector<std::int64_t>, Units>& memo) {
    bool done = true;
    for (std::int64_t d : demand) done = done && d == 0;
    if (done) return 0;
    if (const auto at = memo.find(demand); at != memo.end()) return at->second;
    Units best = std::numeric_limits<Units>::max();
    // Every pattern holds the first missing piece (some bar must), so try those only.
    std::size_t first = 0;
    while (demand[first] == 0) ++first;
    std::vector<std::int64_t> p(demand.size(), 0);
    for (std::size_t j = 0; j < capacity.size(); ++j) {
        const auto walk = [&](auto&& self, std::size_t i, Units room) -> void {
            if (i == demand.size()) {
                if (p[first] == 0) return;
                std::vector<std::int64_t> rest = demand;
                for (std::size_t k = 0; k < rest.size(); ++k) rest[k] -= p[k];
                best = std::min(best,
                                cost[j] + brute_force_optimum(width, rest, capacity, cost, memo));
                return;
            }
            for (p[i] = 0; p[i] <= demand[i] && p[i] * width[i] <= room; ++p[i])
                self(self, i + 1, room - p[i] * width[i]);
            p[i] = 0;
        };
        walk(walk, 0, capacity[j]);
    }
    memo[demand] = best;
    return best;
}

// Small random orders on one or two stock lengths with a kerf: every plan keeps its promises, its
// bound never exceeds the true optimum, and "proven optimal" is only said of an optimal plan.
TEST(PlanSolver, TheBoundIsSoundAgainstBruteForce) {
    std::mt19937_64 random(11);
    int proven = 0;
    for (int round = 0; round < 60; ++round) {
        std::string order, stock;
        const int stocks = 1 + static_cast<int>(random() % 2);
        std::vector<Units> capacity, cost;
        const Units kerf = static_cast<Units>(random() % 3);
        for (int j = 0; j < stocks; ++j) {
            const Units length = 40 + static_cast<Units>(random() % 60);
            const Units price = j == 0 ? length : 1 + static_cast<Units>(random() % 120);
            stock += std::to_string(length) + ",," + std::to_string(price) + "\n";
            capacity.push_back(length + kerf);
            cost.push_back(price);
        }
        std::map<Units, std::int64_t> pieces;
        const int rows = 1 + static_cast<int>(random() % 4);
        for (int r = 0; r < rows; ++r) {
            const Units length = 5 + static_cast<Units>(random() % 35);
            const std::int64_t quantity = 1 + static_cast<std::int64_t>(random() % 3);
            order += std::to_string(length) + "," + std::to_string(quantity) + "\n";
            pieces[length] += quantity;
        }
        SCOPED_TRACE(order + "| " + stock + "| kerf " + std::to_string(kerf));
        const PlanInput in = input_of(order, stock, std::to_string(kerf));
        SolveOptions options;
        options.seconds = 2;
        const Plan plan = solve_plan(in, options);
        check_plan(in, plan);
        std::vector<Units> width;
        std::vector<std::int64_t> demand;
        for (const auto& [length, quantity] : pieces) {
            width.push_back(length + kerf);
            demand.push_back(quantity);
        }
        std::map<std::vector<std::int64_t>, Units> memo;
        const Units optimum = brute_force_optimum(width, demand, capacity, cost, memo);
        EXPECT_LE(plan.lower_bound, optimum);
        EXPECT_GE(plan.cost, optimum);
        if (plan.optimal) {
            EXPECT_EQ(plan.cost, optimum);
            ++proven;
        }
    }
    EXPECT_GT(proven, 40);  // the bound is tight on most small orders
}

TEST(PlanSolver, NoTimeStillGivesAPlanAndASoundBound) {
    // With no time the relaxation ends after its first round; the bound from the pieces' total
    // length at the cheapest rate still proves this plan's cost (582500 rounded up to 3000s).
    const PlanInput in =
        input_of("3200,24\n2750,40\n1850,36\n4100,18\n1200,60\n5600,12\n980,45\n2400,30\n",
                 "12000\n9000\n6000,20");
    SolveOptions options;
    options.seconds = 0;
    const Plan plan = solve_plan(in, options);
    check_plan(in, plan);
    EXPECT_TRUE(plan.shortage.empty());
    EXPECT_EQ(plan.lower_bound, 585000);
}

TEST(PlanSolver, StopsWhenAsked) {
    const PlanInput in = input_of("45,97\n36,610\n", "100");
    PlanProgress progress;
    progress.stop_requested = true;
    SolveOptions options;
    options.progress = &progress;
    try {
        solve_plan(in, options);
        FAIL() << "no stop";
    } catch (const PlanError& e) {
        EXPECT_EQ(e.info().kind, PlanErrorKind::stopped);
    }
}

}  // namespace
}  // namespace rebarcut
