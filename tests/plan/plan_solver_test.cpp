#include "plan/plan_solver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <map>
#include <random>
#include <thread>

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
    Units used = 0, cut_length = 0, ordered = 0, cost = 0;
    for (const PlanPattern& p : plan.patterns) {
        ASSERT_GT(p.times, 0);
        Units pieces_length = 0;
        std::int64_t pieces = 0;
        for (std::size_t k = 0; k < p.pieces.size(); ++k) {
            const PatternPiece& piece = p.pieces[k];
            ASSERT_LT(piece.order, in.order.size());
            ASSERT_GT(piece.count, 0);
            if (k > 0) {
                ASSERT_LT(p.pieces[k - 1].order, piece.order);
            }
            pieces_length += piece.count * in.order[piece.order].length;
            pieces += piece.count;
            cut[piece.order] += piece.count * p.times;
            cut_length += piece.count * p.times * in.order[piece.order].length;
        }
        // Pieces with a kerf between each two fit the bar; what is left after the cut that
        // separates it is the remnant, and less than a kerf is none.
        const Units length = in.stock[p.stock].length;
        ASSERT_LE(pieces_length + (pieces - 1) * in.kerf, length);
        EXPECT_EQ(p.remnant, std::max<Units>(0, length - pieces_length - pieces * in.kerf));
        bars[p.stock] += p.times;
        total_bars += p.times;
        used += p.times * length;
        cost += p.times * in.stock[p.stock].cost;
    }
    for (const auto& [stock, n] : bars)
        if (in.stock[stock].available >= 0) {
            EXPECT_LE(n, in.stock[stock].available);
        }
    std::vector<std::int64_t> missing(in.order.size(), 0);
    for (const Shortage& s : plan.shortage) missing[s.order] = s.missing;
    for (std::size_t r = 0; r < in.order.size(); ++r) {
        EXPECT_EQ(cut[r] + missing[r], in.order[r].quantity) << "row " << r;
        ordered += in.order[r].quantity * in.order[r].length;
    }
    EXPECT_EQ(plan.bars, total_bars);
    EXPECT_EQ(plan.stock_used, used);
    EXPECT_EQ(plan.ordered, ordered);
    EXPECT_EQ(plan.waste, used - cut_length);
    EXPECT_EQ(plan.cost, cost);
    EXPECT_LE(plan.lower_bound, plan.cost);
    EXPECT_EQ(plan.optimal,
              plan.cost == plan.lower_bound && (plan.shortage.empty() || plan.shortage_proven));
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
        // Twelve bars of 1000003 each cut exactly into three pieces (sizes with no common
        // divisor): the exact pricing's table is large, so the quick search prices first; the
        // bound must still be the relaxation's.
        {"triplets on long bars",
         "447189,1\n444522,1\n441564,1\n421060,1\n417542,1\n411774,1\n407784,1\n406675,1\n380818,"
         "1\n366461,1\n359813,1\n353449,1\n338293,1\n335593,1\n334337,1\n334307,1\n332404,"
         "1\n331448,1\n329306,1\n325593,1\n324425,1\n312247,1\n309601,1\n309584,1\n309574,"
         "1\n297556,1\n297267,1\n273729,1\n263804,1\n261880,1\n260883,1\n258214,1\n256626,"
         "1\n253350,1\n248124,1\n243240,1\n",
         "1000003", "0", 12, 12000036, true},
    };
    for (const KnownCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PlanInput in = input_of(c.order, c.stock, c.kerf);
        // The search for fewer bars gets a share of the time limit; a generous limit keeps a
        // slow (sanitized, loaded) machine from deciding the answer. Each case ends once proven.
        SolveOptions options;
        options.deadline = deadline_after(std::chrono::steady_clock::now(), 120.0);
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
    // "ordered" is what was ordered, not what was cut; the waste is of what was cut.
    EXPECT_EQ(plan.ordered, 25000);
    EXPECT_EQ(plan.waste, 4000);
    // The bound speaks of the part covered: two bars are needed for four pieces.
    EXPECT_EQ(plan.lower_bound, 24000);
    // Five pieces of 5000 need more than two bars of 12000: the shortage is the stock's.
    EXPECT_TRUE(plan.shortage_proven);
    EXPECT_TRUE(plan.optimal);

    // Nothing available at all: no bars, everything missing.
    const PlanInput none = input_of("5000,5,A\n", "12000,0");
    const Plan empty = solve_plan(none, SolveOptions{});
    check_plan(none, empty);
    EXPECT_EQ(empty.bars, 0);
    ASSERT_EQ(empty.shortage.size(), 1u);
    EXPECT_EQ(empty.shortage[0].missing, 5);
    EXPECT_TRUE(empty.shortage_proven);
}

// Records what the integer step is given and answers with nothing, or with nonsense.
class RecordingSolver : public IntegerSolver {
public:
    std::vector<IntegerProblem> problems;
    bool answer_nonsense = false;
    IntegerSolution solve(const IntegerProblem& problem) override {
        problems.push_back(problem);
        IntegerSolution s;
        if (answer_nonsense) {
            s.found = true;  // no bars at all: covers nothing, must be refused
            s.times.assign(problem.columns.size(), 0);
        }
        return s;
    }
};

TEST(PlanSolver, TheIntegerStepStartsFromTheBestPlanKnown) {
    // Two stock lengths, one limited: the start the integer step gets is a plan that covers the
    // order within the stock, among patterns that fit. Lengths in units too fine for the arc-flow
    // model, so that every integer step goes to the solver given.
    const PlanInput in =
        input_of("450001,97\n360001,610\n310001,395\n140001,211\n", "1000004,500\n900004");
    RecordingSolver recorder;
    SolveOptions options;
    options.integer = &recorder;
    options.integer_always = true;
    const Plan plan = solve_plan(in, options);
    check_plan(in, plan);
    // The search for any better plan is the one started from the best plan.
    const auto started = std::find_if(
        recorder.problems.begin(), recorder.problems.end(), [](const IntegerProblem& p) {
            return std::any_of(p.columns.begin(), p.columns.end(),
                               [](const IntegerColumn& c) { return c.start > 0; });
        });
    ASSERT_NE(started, recorder.problems.end());
    const IntegerProblem& p = *started;
    EXPECT_EQ(p.demand, (std::vector<std::int64_t>{97, 610, 395, 211}));
    EXPECT_EQ(p.available, (std::vector<std::int64_t>{500, -1}));
    const std::vector<Units> widths{450001, 360001, 310001, 140001}, capacity{1000004, 900004};
    std::vector<std::int64_t> covered(4, 0);
    std::int64_t long_bars = 0;
    Units start_cost = 0;
    for (const IntegerColumn& c : p.columns) {
        Units used = 0;
        for (const PieceCount& piece : c.pieces) {
            used += piece.count * widths[piece.demand];
            covered[piece.demand] += piece.count * c.start;
        }
        EXPECT_LE(used, capacity[c.stock]);
        start_cost += capacity[c.stock] * c.start;
        if (c.stock == 0) long_bars += c.start;
    }
    for (std::size_t i = 0; i < 4; ++i) EXPECT_GE(covered[i], p.demand[i]);
    EXPECT_LE(long_bars, 500);
    // The plan returned is never worse than the start (later sources may still improve on it).
    EXPECT_GE(start_cost, plan.cost);
    EXPECT_GT(start_cost, 0);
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
    EXPECT_NE(report.source, PlanSource::integer);
    EXPECT_TRUE(plan.shortage.empty());
}

// First-fit decreasing on one unlimited stock length, piece by piece: the reference the plan
// must never lose to.
std::int64_t first_fit_decreasing_bars(std::vector<Units> pieces, Units stock, Units kerf) {
    std::sort(pieces.begin(), pieces.end(), std::greater<>());
    std::vector<Units> room;
    for (Units piece : pieces) {
        const Units width = piece + kerf;
        auto at = std::find_if(room.begin(), room.end(), [&](Units r) { return r >= width; });
        if (at == room.end()) {
            room.push_back(stock + kerf);
            at = room.end() - 1;
        }
        *at -= width;
    }
    return static_cast<std::int64_t>(room.size());
}

TEST(PlanSolver, NeverWorseThanFirstFitDecreasing) {
    // Many lengths, no time and no help from the integer step: the greedy plans alone.
    std::mt19937_64 random(5);
    for (int round = 0; round < 20; ++round) {
        std::string order;
        std::vector<Units> pieces;
        const int rows = 20 + static_cast<int>(random() % 200);
        for (int r = 0; r < rows; ++r) {
            const Units length = 100 + static_cast<Units>(random() % 5900);
            const int quantity = 1 + static_cast<int>(random() % 4);
            order += std::to_string(length) + "," + std::to_string(quantity) + "\n";
            for (int q = 0; q < quantity; ++q) pieces.push_back(length);
        }
        const Units kerf = round % 2 == 0 ? 0 : 3;
        SCOPED_TRACE(order);
        const PlanInput in = input_of(order, "12000", std::to_string(kerf));
        RecordingSolver nothing;
        SolveOptions options;
        options.deadline = deadline_after(std::chrono::steady_clock::now(), 0);
        options.integer = &nothing;
        const Plan plan = solve_plan(in, options);
        check_plan(in, plan);
        EXPECT_LE(plan.bars, first_fit_decreasing_bars(pieces, 12000, kerf));
    }
}

TEST(PlanSolver, NoFalseShortage) {
    // Two bars of 10 hold 5+3+2 and 4+4+2; first-fit and best-fit decreasing both need three,
    // so a greedy alone would report a piece missing.
    const PlanInput in = input_of("5,1\n4,2\n3,1\n2,2\n", "10,2");
    const Plan plan = solve_plan(in, SolveOptions{});
    check_plan(in, plan);
    EXPECT_TRUE(plan.shortage.empty());
    EXPECT_EQ(plan.bars, 2);
    EXPECT_EQ(first_fit_decreasing_bars({5, 4, 4, 3, 2, 2}, 10, 0), 3);
}

TEST(PlanSolver, AShortageNotShownIsNotCalledProven) {
    // Six bars of 100 cut exactly into these 18 pieces, three a bar; with no time the greedy
    // plans alone leave a piece out. The stock holds the order, so that shortage is the
    // search's: neither it nor the plan may be reported as proven.
    const PlanInput in = input_of(
        "51,1\n39,1\n38,1\n36,2\n35,3\n34,1\n33,1\n32,2\n31,1\n29,2\n28,1\n26,1\n21,1\n", "100,6");
    SolveOptions no_time;
    no_time.deadline = deadline_after(std::chrono::steady_clock::now(), 0);
    const Plan greedy = solve_plan(in, no_time);
    check_plan(in, greedy);
    ASSERT_FALSE(greedy.shortage.empty()) << "the case needs a plan short of a cover";
    EXPECT_FALSE(greedy.shortage_proven);
    EXPECT_FALSE(greedy.optimal);

    const Plan plan = solve_plan(in, SolveOptions{});
    check_plan(in, plan);
    EXPECT_TRUE(plan.shortage.empty());
    EXPECT_TRUE(plan.optimal);
}

TEST(PlanSolver, RemnantIsWhatIsLeftAfterItsCut) {
    struct Case {
        const char* name;
        std::string order, kerf;
        Units remnant;
    };
    const std::vector<Case> cases{
        {"no kerf", "3999,3\n", "0", 3},
        {"two pieces, a kerf each", "3999,2\n", "3", 3996},
        {"what the last cut consumes is no remnant", "5997,2\n", "3", 0},
        {"less than a kerf left", "5997.5,2\n", "3", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PlanInput in = input_of(c.order, "12000", c.kerf);
        const Plan plan = solve_plan(in, SolveOptions{});
        check_plan(in, plan);
        ASSERT_EQ(plan.patterns.size(), 1u);
        EXPECT_EQ(plan.patterns[0].remnant, c.remnant * (in.decimals > 0 ? 10 : 1));
    }
}

TEST(PlanSolver, ThreadsOnIndependentInputsGetTheirSequentialPlans) {
    const std::vector<PlanInput> inputs{
        input_of("45,97\n36,610\n31,395\n14,211\n", "100"),
        input_of("3200,24\n2750,40\n1850,36\n4100,18\n1200,60\n5600,12\n980,45\n2400,30\n",
                 "12000\n9000\n6000,20"),
        input_of("2.45,30\n1.2,41\n0.8,17\n", "6,5\n4.5", "0.005"),
    };
    SolveOptions options;
    options.deadline =
        deadline_after(std::chrono::steady_clock::now(),
                       60);  // each ends once proven; the limit only keeps a loaded machine fair
    std::vector<Plan> sequential, concurrent(inputs.size());
    for (const PlanInput& in : inputs) sequential.push_back(solve_plan(in, options));
    std::vector<std::thread> threads;
    for (std::size_t k = 0; k < inputs.size(); ++k)
        threads.emplace_back([&, k] { concurrent[k] = solve_plan(inputs[k], options); });
    for (std::thread& t : threads) t.join();
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        SCOPED_TRACE(k);
        check_plan(inputs[k], concurrent[k]);
        EXPECT_TRUE(sequential[k].optimal);
        EXPECT_EQ(concurrent[k].cost, sequential[k].cost);
        EXPECT_EQ(concurrent[k].bars, sequential[k].bars);
        EXPECT_EQ(concurrent[k].lower_bound, sequential[k].lower_bound);
        EXPECT_EQ(concurrent[k].optimal, sequential[k].optimal);
    }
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
        options.deadline = deadline_after(std::chrono::steady_clock::now(), 2);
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

// A greedy plan within the gap of the pieces' length bound ends the solve before the
// relaxation; with no gap the relaxation runs, and the plan is proven at the bound.
TEST(PlanSolver, AGapEndsTheSolveOnceThePlanIsWithinIt) {
    const PlanInput in = input_of(
        "51,1\n39,1\n38,1\n36,2\n35,3\n34,1\n33,1\n32,2\n31,1\n29,2\n28,1\n26,1\n21,1\n", "100");
    for (const double gap : {20.0, 0.0}) {
        SCOPED_TRACE(gap);
        SolveOptions options;
        options.gap_goal_percent = gap;
        SolveReport report;
        const Plan plan = solve_plan(in, options, &report);
        check_plan(in, plan);
        EXPECT_EQ(plan.lower_bound, 600);
        EXPECT_LE(plan.cost, 700);  // within 20% of the bound
        if (gap > 0) {
            EXPECT_EQ(report.rounds, 0);
        } else {
            EXPECT_GT(report.rounds, 0);
            EXPECT_TRUE(plan.optimal);
        }
    }
}

TEST(PlanSolver, NoTimeStillGivesAPlanAndASoundBound) {
    // With no time the relaxation ends after its first round; the bound from the pieces' total
    // length at the cheapest rate still proves this plan's cost (582500 rounded up to 3000s).
    const PlanInput in =
        input_of("3200,24\n2750,40\n1850,36\n4100,18\n1200,60\n5600,12\n980,45\n2400,30\n",
                 "12000\n9000\n6000,20");
    for (const double seconds : {0.0, -1.0}) {
        SCOPED_TRACE(seconds == 0 ? "a deadline now" : "a deadline already past");
        SolveOptions options;
        options.deadline = deadline_after(std::chrono::steady_clock::now(), 0.0) +
                           std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                               std::chrono::duration<double>(seconds));
        const Plan plan = solve_plan(in, options);
        check_plan(in, plan);
        EXPECT_TRUE(plan.shortage.empty());
        EXPECT_EQ(plan.lower_bound, 585000);
    }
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
