#include "plan/job.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>

#include "order/plan_error.h"
#include "plan/bar_mass.h"
#include "plan/less_scrap.h"
#include "plan/offcut.h"
#include "report/cut_list.h"
#include "report/plan_csv.h"
#include "support/job_rows.h"

namespace rebarcut {
namespace {

using testing::bar;
using testing::input_of;
using testing::piece;

// Three sizes, a stock row without a size that serves all of them, limited to 2 bars a size.
PlanInput three_sizes() {
    return input_of(
        {piece("D13", 1200, 30, "S1", 2), piece("D25", 6100, 4, "G1", 3),
         piece("d13", 850, 12, "S2", 4), piece("D16", 4200, 6, "C1", 5),
         piece("D25", 2900, 3, "G2", 6)},
        {bar("D13", 12000), bar("D16", 9000, -1, -1, "1.5"), bar("", 6000, 2), bar("D25", 12000)});
}

TEST(Job, SplitsBySizeWithTheStockOfEachAndOfNone) {
    const std::vector<SizeInput> sizes = inputs_by_size(three_sizes());
    ASSERT_EQ(sizes.size(), 3u);
    // By diameter, not as they first appear; "d13" is D13.
    EXPECT_EQ(sizes[0].size, "D13");
    EXPECT_EQ(sizes[1].size, "D16");
    EXPECT_EQ(sizes[2].size, "D25");
    EXPECT_EQ(sizes[0].order_rows, (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(sizes[2].order_rows, (std::vector<std::size_t>{1, 4}));
    EXPECT_EQ(sizes[0].stock_rows, (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(sizes[1].stock_rows, (std::vector<std::size_t>{1, 2}));
    // The row without a size keeps its 2 bars in every size.
    for (const SizeInput& s : sizes)
        for (const StockRow& row : s.input.stock)
            if (row.size.empty()) {
                EXPECT_EQ(row.available, 2);
            }
    // Unit masses: the name's nominal mass, or the stock's own 單位重 before it.
    ASSERT_TRUE(sizes[0].unit_mass && sizes[1].unit_mass);
    EXPECT_EQ(unit_mass_text(*sizes[0].unit_mass), "0.994");
    EXPECT_EQ(unit_mass_text(*sizes[1].unit_mass), "1.5");

    // An order without sizes is one size, served by every stock row.
    const std::vector<SizeInput> one =
        inputs_by_size(input_of({piece("", 1000, 1, "", 1)}, {bar("D13", 2000), bar("", 3000)}));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].input.stock.size(), 2u);
}

TEST(Job, ASizeWhoseLongestPieceFitsNoStockOfItsOwnIsNamed) {
    const auto message = [](PlanInput input) {
        try {
            inputs_by_size(input);
        } catch (const PlanError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message(input_of({piece("D13", 1000, 1, "", 2), piece("D25", 9000, 1, "G1", 3)},
                               {bar("D13", 12000), bar("D25", 6000), bar("", 8000)})),
              "ORDER.CSV:3:1: piece \"9000\" (G1) is longer than every stock length of size D25 "
              "(the longest is 8000); to splice it, give a lap: --lap 40d or a 搭接 column");
    EXPECT_EQ(message(input_of({piece("D13", 1000, 1, "", 2), piece("D32", 900, 1, "", 7)},
                               {bar("D13", 12000)})),
              "ORDER.CSV:7:1: piece \"900\" is of size D32, which no stock serves (the stock has "
              "D13)");
    // The nearest sizes the stock has, by diameter.
    EXPECT_EQ(
        message(input_of({piece("D22", 900, 1, "", 5)}, {bar("D10", 12000), bar("D19", 12000),
                                                         bar("D25", 12000), bar("D29", 12000)})),
        "ORDER.CSV:5:1: piece \"900\" is of size D22, which no stock serves (the stock has "
        "D19 and D25)");
    // A row without a size, among rows with one, is served by the stock rows without a size.
    EXPECT_EQ(message(input_of({piece("D13", 1000, 1, "", 2), piece("", 900, 1, "X", 4)},
                               {bar("D13", 12000)})),
              "ORDER.CSV:4:1: piece \"900\" (X) names no size, and no stock row without a size "
              "serves it");
}

TEST(Job, EachSizeIsCutExactlyFromItsOwnStock) {
    const PlanInput input = three_sizes();
    for (unsigned threads : {1u, 3u}) {
        JobOptions options;
        options.deadline = deadline_after(std::chrono::steady_clock::now(), 5);
        options.threads = threads;
        PlanProgress progress;
        options.progress = &progress;
        const JobPlan job = solve_job(input, options);
        ASSERT_EQ(job.sizes.size(), 3u);
        std::int64_t bars = 0;
        Units used = 0, bound = 0;
        std::map<std::size_t, std::int64_t> cut;  // by the job's order row
        for (const JobSize& s : job.sizes) {
            for (const PlanPattern& p : s.plan.patterns) {
                // A pattern's stock serves its size.
                const StockRow& stock = s.plan.stock[p.stock];
                EXPECT_TRUE(stock.size.empty() || size_key(stock.size) == size_key(s.size));
                for (const PatternPiece& piece : p.pieces) {
                    EXPECT_EQ(size_key(s.plan.order[piece.order].size), size_key(s.size));
                    cut[s.order_rows[piece.order]] += piece.count * p.times;
                }
            }
            bars += s.plan.bars;
            used += s.plan.stock_used;
            bound += s.plan.lower_bound;
            EXPECT_TRUE(s.plan.shortage.empty());
        }
        for (std::size_t r = 0; r < input.order.size(); ++r)
            EXPECT_EQ(cut[r], input.order[r].quantity) << "row " << r;
        EXPECT_EQ(totals_of(job).bars, bars);
        EXPECT_EQ(totals_of(job).stock_used, used);
        EXPECT_EQ(totals_of(job).lower_bound, bound);
        EXPECT_EQ(progress.phase.load(), PlanPhase::done);
    }
}

TEST(Job, AStopEndsEverySize) {
    PlanProgress progress;
    progress.stop_requested = true;
    JobOptions options;
    options.progress = &progress;
    try {
        solve_job(three_sizes(), options);
        FAIL() << "not stopped";
    } catch (const PlanError& e) {
        EXPECT_EQ(e.info().kind, PlanErrorKind::stopped);
    }
}

TEST(Job, FreeOffcutsInTheYardAreCutFirst) {
    // Two offcuts of 5000 cost nothing: they hold two of the six pieces, which saves a bar.
    const PlanInput input =
        input_of({piece("D16", 4800, 6, "", 2)}, {bar("D16", 12000), bar("D16", 5000, 2, 0)});
    JobOptions options;
    options.deadline = deadline_after(std::chrono::steady_clock::now(), 5);
    const JobPlan job = solve_job(input, options);
    EXPECT_EQ(bars_of_stock(job.sizes[0].plan, 1), 2);
    EXPECT_EQ(totals_of(job).cost, 24000);  // the other four on two bars of 12000
    // The free bars do not make the bound worthless: it proves the plan.
    EXPECT_EQ(totals_of(job).lower_bound, 24000);
    EXPECT_TRUE(totals_of(job).optimal);
}

TEST(BarMass, NominalMassesAndExactSums) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        // CNS 560's nominal masses, by the D name or the number.
        {"D10", "0.56"},    {"#3", "0.56"},   {" d13 ", "0.994"}, {"#4", "0.994"},
        {"Ｄ２５", "3.98"}, {"D19", "2.25"},  {"7號", "3.04"},    {"D29", "5.08"},
        {"D32", "6.39"},    {"D39", "9.57"},  {"D43", "11.4"},    {"#18", "20.2"},
        {"D20", "none"},    {"D013", "none"}, {"13", "none"},     {"", "none"},
    };
    for (const auto& [name, mass] : cases) {
        const std::optional<UnitMass> found = nominal_unit_mass(name);
        EXPECT_EQ(found ? unit_mass_text(*found) : "none", mass) << name;
    }
    EXPECT_EQ(parse_unit_mass("0.994"), (UnitMass{994, 3}));
    EXPECT_EQ(parse_unit_mass("0"), std::nullopt);
    EXPECT_EQ(parse_unit_mass("1e7"), std::nullopt);
    EXPECT_EQ(parse_unit_mass("kg"), std::nullopt);
    // 12 m of 0.994 kg/m is 11.928 kg.
    const Mass twelve = mass_of_length(12000, 0, UnitMass{994, 3});
    EXPECT_EQ(kg_text(twelve, 3), "11.928");
    EXPECT_EQ(kg_text(twelve), "11.93");
    Mass tenths;
    for (int i = 0; i < 10; ++i) tenths = tenths + mass_of_length(1, 1, UnitMass{1, 0});
    EXPECT_EQ(kg_text(tenths, 6), "0.001");  // ten 0.1 mm at 1 kg/m: 1 g, with no drift
    EXPECT_EQ(kg_text(mass_of_length(5, 0, UnitMass{1, 0})), "0.01");  // 0.005 rounds up
}

TEST(Offcut, LimitsLeftoversAndTotals) {
    EXPECT_EQ(offcut_limit("", 0), 0);
    EXPECT_EQ(offcut_limit("1000", 0), 1000);
    EXPECT_EQ(offcut_limit("1000", 1), 10000);
    EXPECT_EQ(offcut_limit("999.01", 0), 1000);  // finer than the plan's unit: up
    for (const char* bad : {"-1", "x", "1.0000001"}) {
        try {
            offcut_limit(bad, 0);
            ADD_FAILURE() << bad;
        } catch (const PlanError& e) {
            EXPECT_EQ(e.info().kind, PlanErrorKind::bad_offcut);
        }
    }
    Plan plan;
    plan.kerf = 5;
    plan.order = {piece("", 3000, 6, "", 2)};
    plan.stock = {bar("", 12000)};
    // Three pieces and their cuts leave 2985 of a bar (kept under 2985, not under 2986); the
    // pattern of nothing leaves 3, scrap.
    plan.patterns = {{0, 2, {{0, 3}}, 2985}, {0, 1, {}, 3}};
    EXPECT_EQ(leftover_length(plan, plan.patterns[0]), 2985);
    EXPECT_TRUE(is_offcut(plan, plan.patterns[0], 2985));
    EXPECT_FALSE(is_offcut(plan, plan.patterns[0], 2986));
    EXPECT_FALSE(is_offcut(plan, plan.patterns[0], 0));
    plan.waste = 2 * (2985 + 15) + 3;
    const RemnantTotals t = remnant_totals(plan, 1000);
    EXPECT_EQ(t.offcuts, 2);
    EXPECT_EQ(t.offcut_length, 5970);
    EXPECT_EQ(t.scrap, 33);  // the six cuts and the short remnant
}

// A plan of 12 m bars over rows of 5000 (x3), 6000 and 1000 (x2), with its totals.
Plan spread_plan(std::vector<PlanPattern> patterns, Units kerf = 0) {
    Plan plan;
    plan.kerf = kerf;
    plan.order = {piece("", 5000, 3, "", 2), piece("", 6000, 1, "", 3), piece("", 1000, 2, "", 4)};
    plan.stock = {bar("", 12000)};
    plan.patterns = std::move(patterns);
    for (const PlanPattern& p : plan.patterns) {
        plan.bars += p.times;
        plan.stock_used += 12000 * p.times;
        for (const PatternPiece& piece : p.pieces)
            plan.ordered += p.times * piece.count * plan.order[piece.order].length;
    }
    plan.cost = plan.stock_used;
    plan.waste = plan.stock_used - plan.ordered;
    return plan;
}

std::vector<std::int64_t> cut_per_row(const Plan& plan) {
    std::vector<std::int64_t> cut(plan.order.size(), 0);
    for (const PlanPattern& p : plan.patterns)
        for (const PatternPiece& piece : p.pieces) cut[piece.order] += piece.count * p.times;
    return cut;
}

// Bars of 12000 with eleven pieces of 1000 each, every bar an order row of its own: each leaves
// 1000 of scrap under a limit of 1500, and a piece moved from one to another leaves one bar full
// and the other with an offcut of 2000.
Plan bars_of_eleven(int rows) {
    Plan plan;
    plan.stock = {bar("", 12000)};
    for (int r = 0; r < rows; ++r) {
        plan.order.push_back(piece("", 1000, 11, "", r + 2));
        plan.patterns.push_back({0, 1, {{static_cast<std::size_t>(r), 11}}, 1000});
    }
    plan.bars = rows;
    plan.stock_used = plan.cost = 12000 * static_cast<Units>(rows);
    plan.ordered = 11000 * static_cast<Units>(rows);
    plan.waste = plan.stock_used - plan.ordered;
    return plan;
}

Units scrap_under(const Plan& plan, Units limit) {
    Units scrap = 0;
    for (const PlanPattern& p : plan.patterns) scrap += p.times * bar_scrap(p.remnant, limit);
    return scrap;
}

// At its deadline or once another step has enough the step ends with the moves it has made: a
// plan that cuts what the order asks, on no more bars, the scrap lowered as far as it got; a stop
// ends the run, so it throws.
TEST(LessScrap, EndsAtTheDeadlineOrAtEnoughWithThePlanItHasAndThrowsAtAStop) {
    const Plan spread = bars_of_eleven(2000);
    const Plan all = with_less_scrap(spread, 1500);
    EXPECT_EQ(scrap_under(all, 1500), 0);
    EXPECT_EQ(cut_per_row(all), cut_per_row(spread));

    LessScrapLimits past;
    past.deadline = std::chrono::steady_clock::now();
    const Plan as_given = with_less_scrap(spread, 1500, past);
    EXPECT_EQ(as_given.patterns.size(), spread.patterns.size());
    EXPECT_EQ(scrap_under(as_given, 1500), scrap_under(spread, 1500));

    const std::atomic<bool> set{true};
    LessScrapLimits stopped;
    stopped.stop = &set;
    EXPECT_THROW(with_less_scrap(spread, 1500, stopped), PlanError);

    LessScrapLimits enough;
    enough.enough = &set;
    const Plan part = with_less_scrap(spread, 1500, enough);
    EXPECT_EQ(cut_per_row(part), cut_per_row(spread));
    EXPECT_LE(part.bars, spread.bars);
    EXPECT_EQ(part.cost, 12000 * part.bars);
    EXPECT_LT(scrap_under(part, 1500), scrap_under(spread, 1500)) << "it made the moves it could";
    EXPECT_GT(scrap_under(part, 1500), 0) << "and ended long before the last";
}

TEST(LessScrap, GathersRemnantsIntoOffcutsWithoutMoreBars) {
    const auto scrap_of = [](const Plan& plan) {
        Units scrap = 0;
        for (const PlanPattern& p : plan.patterns) {
            EXPECT_GE(p.remnant, 0);
            scrap += p.times * bar_scrap(p.remnant, 1500);
        }
        return scrap;
    };
    // 5000+6000 and 5000+5000+1000 leave 1000 each, scrap under 1500; 1000 alone leaves 11000.
    const Plan spread = spread_plan(
        {{0, 1, {{0, 1}, {1, 1}}, 1000}, {0, 1, {{0, 2}, {2, 1}}, 1000}, {0, 1, {{2, 1}}, 11000}});
    const Plan gathered = with_less_scrap(spread, 1500);
    EXPECT_EQ(cut_per_row(gathered), cut_per_row(spread));
    EXPECT_EQ(scrap_of(spread), 2000);
    EXPECT_EQ(scrap_of(gathered), 0);  // one bar cut whole, one leaving an offcut of 2000
    EXPECT_EQ(gathered.bars, 3);
    EXPECT_EQ(gathered.cost, 36000);
    // A bar whose pieces all move is not cut: its cost is saved.
    const Plan lone = spread_plan({{0, 1, {{2, 1}}, 11000}, {0, 1, {{0, 1}, {1, 1}}, 1000}});
    const Plan saved = with_less_scrap(lone, 1500);
    EXPECT_EQ(cut_per_row(saved), cut_per_row(lone));
    EXPECT_EQ(saved.bars, 1);
    EXPECT_EQ(saved.cost, 12000);
    EXPECT_EQ(saved.waste, 0);
    // No limit: the plan as it was.
    EXPECT_EQ(with_less_scrap(spread, 0).patterns.size(), 3u);
    EXPECT_EQ(scrap_of(with_less_scrap(spread, 0)), 2000);

    EXPECT_EQ(bar_scrap(2000, 2000), 0);
    EXPECT_EQ(bar_scrap(1999, 2000), 1999);
    EXPECT_EQ(bar_scrap(3, 0), 3);
    // With a kerf a piece needs its width: 6000+1000 leaves 4990 (two cuts), 5000+5000+1000
    // leaves 985 (three); the second's 1000 moves over (6000+1000+1000 leaves 3985 and
    // 5000+5000 leaves 1990, both kept), and nothing else fits: 5000 does not beside 6000+1000.
    const Plan tight =
        spread_plan({{0, 1, {{1, 1}, {2, 1}}, 4990}, {0, 1, {{0, 2}, {2, 1}}, 985}}, 5);
    const Plan kept = with_less_scrap(tight, 1500);
    EXPECT_EQ(cut_per_row(kept), cut_per_row(tight));
    EXPECT_EQ(kept.bars, 2);
    std::vector<Units> remnants;
    for (const PlanPattern& p : kept.patterns) remnants.push_back(p.remnant);
    std::sort(remnants.begin(), remnants.end());
    EXPECT_EQ(remnants, (std::vector<Units>{1990, 3985}));
}

// Moving pieces may bring a plan down to its bound; with pieces left out it is still not
// called optimal unless its shortage is proven.
TEST(LessScrap, AShortPlanAtItsBoundIsOptimalOnlyWhenItsShortageIsProven) {
    const Plan lone = spread_plan({{0, 1, {{2, 1}}, 11000}, {0, 1, {{0, 1}, {1, 1}}, 1000}});
    for (const bool proven : {false, true}) {
        Plan short_plan = lone;
        short_plan.lower_bound = 12000;
        short_plan.shortage = {{0, 1}};
        short_plan.shortage_proven = proven;
        const Plan saved = with_less_scrap(short_plan, 1500);
        EXPECT_EQ(saved.cost, 12000);
        EXPECT_EQ(saved.optimal, proven);
    }
    Plan covered = lone;
    covered.lower_bound = 12000;
    EXPECT_TRUE(with_less_scrap(covered, 1500).optimal);
}

TEST(CutList, StopsFromTheBarsStartAndTheOrderCheck) {
    Plan plan;
    plan.kerf = 5;
    plan.order = {piece("", 1000, 2, "A", 2), piece("", 4000, 4, "B", 3)};
    plan.stock = {bar("", 12000)};
    // 4000+4000+1000+1000 and four cuts leave 1980; 4000+4000 and two cuts 3990.
    plan.patterns = {{0, 1, {{0, 2}, {1, 2}}, 1980}, {0, 1, {{1, 2}}, 3990}};
    const CutList list = cut_list(plan, 2000);
    ASSERT_EQ(list.patterns.size(), 2u);
    std::vector<Units> stops;
    for (const CutListPiece& p : list.patterns[0].pieces) stops.push_back(p.stop);
    // Longest first, each stop after the kerf of the cuts before it.
    EXPECT_EQ(stops, (std::vector<Units>{4000, 8005, 9010, 10015}));
    EXPECT_EQ(list.patterns[0].leftover, 1980);
    EXPECT_FALSE(list.patterns[0].offcut);
    EXPECT_TRUE(list.patterns[1].offcut);
    ASSERT_EQ(list.check.size(), 2u);
    EXPECT_EQ(list.check[1].cut, 4);
    EXPECT_EQ(list.check[1].patterns, (std::vector<std::size_t>{1, 2}));
    EXPECT_EQ(list.check[0].patterns, (std::vector<std::size_t>{1}));
}

TEST(JobFiles, PlanCsvBySizeAndOffcutsInTheStocksColumns) {
    JobPlan job;
    job.offcut = 1000;
    for (const char* name : {"D13", "D25"}) {
        JobSize s;
        s.size = name;
        s.plan.order = {piece(name, 5000, 2, "M", 2)};
        s.plan.stock = {bar(name, 12000)};
        s.plan.patterns = {{0, 1, {{0, 2}}, 2000}};
        job.sizes.push_back(std::move(s));
    }
    job.sizes[0].order_rows = {1};
    job.sizes[1].order_rows = {0};
    job.sizes[1].plan.order[0].extra = {"", "3F"};  // columns of the user's own
    job.extra_columns = {"形狀", "備註"};
    EXPECT_EQ(plan_csv_text(job, Encoding::utf8, "PLAN.CSV"),
              "\xEF\xBB\xBF號數,方案,支數,供給尺寸,編號,長度,每支根數,殘料長度,形狀,備註\r\n"
              "D13,1,1,12000,M,5000,2,2000,,\r\n"
              "D25,1,1,12000,M,5000,2,2000,,3F\r\n");
    EXPECT_EQ(offcuts_csv_text(job, Encoding::utf8, "OFFCUTS.CSV"),
              "\xEF\xBB\xBF號數,長度,數量,單價\r\nD13,2000,1,0\r\nD25,2000,1,0\r\n");
}

}  // namespace
}  // namespace rebarcut
