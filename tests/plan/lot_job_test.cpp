// Cutting by lot: each lot a job of its own, the stock passed on from lot to lot.
#include "plan/lot_job.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "order/bar_size.h"
#include "order/plan_error.h"
#include "plan/offcut.h"

namespace rebarcut {
namespace {

OrderRow piece(const std::string& lot, const std::string& size, Units length, std::int64_t quantity,
               int row) {
    OrderRow o;
    o.row_group = lot;
    o.size = size;
    o.length = length;
    o.quantity = quantity;
    o.mark = "M" + std::to_string(row);
    o.row = row;
    return o;
}

StockRow bar(const std::string& size, Units length, std::int64_t available = -1, Units cost = -1) {
    StockRow s;
    s.size = size;
    s.length = length;
    s.available = available;
    s.cost = cost < 0 ? length : cost;
    return s;
}

PlanInput input_of(std::vector<OrderRow> order, std::vector<StockRow> stock) {
    PlanInput input;
    input.order_file = "ORDER.CSV";
    input.stock_file = "STOCK.CSV";
    input.order = std::move(order);
    input.stock = std::move(stock);
    for (std::size_t j = 0; j < input.stock.size(); ++j)
        input.stock[j].row = static_cast<int>(j) + 2;
    return input;
}

JobOptions options(Units offcut = 0) {
    JobOptions o;
    o.deadline = deadline_after(std::chrono::steady_clock::now(), 5.0);
    o.gap_goal_percent = 0.0;
    o.offcut = offcut;
    o.threads = 2;
    return o;
}

std::string lot_of(const Plan& plan, const PlanPattern& p) {
    return plan.order[p.pieces.front().order].row_group;
}

// What cutting by lot promises, whatever the order: every row cut exactly, no bar of two lots,
// a bar of a lot's own stock row, an earlier lot's offcuts cut only after it, and no stock row
// giving more bars than it has (a row of no size: to each size).
void expect_cut_by_lot(const PlanInput& input, const JobPlan& job,
                       const std::vector<std::string>& lots) {
    ASSERT_TRUE(job.by_lot);
    std::map<std::string, std::size_t> place;
    for (std::size_t k = 0; k < lots.size(); ++k) place[lots[k]] = k;
    ASSERT_EQ(job.lots.size(), lots.size());
    for (std::size_t k = 0; k < lots.size(); ++k) EXPECT_EQ(job.lots[k].lot, lots[k]);
    std::map<std::pair<std::size_t, std::string>, std::int64_t> from_row;
    for (const JobSize& s : job.sizes) {
        const Plan& plan = s.plan;
        ASSERT_EQ(s.stock_rows.size(), plan.stock.size());
        std::vector<std::int64_t> cut(plan.order.size(), 0);
        for (const PlanPattern& p : plan.patterns) {
            const std::string lot = lot_of(plan, p);
            for (const PatternPiece& piece : p.pieces) {
                EXPECT_EQ(plan.order[piece.order].row_group, lot) << s.size;
                cut[piece.order] += piece.count * p.times;
            }
            const StockRow& stock = plan.stock[p.stock];
            EXPECT_EQ(stock.lot, lot);
            if (!stock.offcut_of.empty() || s.stock_rows[p.stock] == input.stock.size()) {
                EXPECT_EQ(stock.cost, 0);
                EXPECT_LT(place.at(stock.offcut_of), place.at(lot));
            } else {
                const bool per_size = input.stock[s.stock_rows[p.stock]].size.empty();
                from_row[{s.stock_rows[p.stock], per_size ? size_key(s.size) : ""}] += p.times;
            }
        }
        for (std::size_t i = 0; i < plan.order.size(); ++i)
            EXPECT_EQ(cut[i], plan.order[i].quantity) << s.size << " row " << plan.order[i].row;
    }
    for (const auto& [at, bars] : from_row) {
        if (input.stock[at.first].available >= 0) {
            EXPECT_LE(bars, input.stock[at.first].available) << "stock row " << at.first;
        }
    }
}

TEST(LotJob, LotsInTheOrderGivenThenAsTheyAppear) {
    const PlanInput input = input_of(
        {piece("1F", "", 1000, 1, 2), piece("基礎", "", 1000, 1, 3), piece("1F", "", 1000, 1, 4),
         piece("", "", 1000, 1, 5), piece("2F", "", 1000, 1, 6)},
        {bar("", 12000)});
    struct Case {
        std::vector<std::string> given, lots;
    };
    const Case cases[] = {
        {{}, {"1F", "基礎", "", "2F"}},
        {{"2F", "屋頂", "基礎", "2F"},
         {"2F", "基礎", "1F", ""}},  // unknown and repeated: passed over
        {{""}, {"", "1F", "基礎", "2F"}},
    };
    for (const Case& c : cases) EXPECT_EQ(lots_in_order(input, c.given), c.lots);
    EXPECT_TRUE(has_lots(input));
    EXPECT_FALSE(has_lots(
        input_of({piece("1F", "", 1000, 2, 2), piece("1F", "", 900, 1, 3)}, {bar("", 12000)})));
}

// One 12000 bar cuts both pieces whichever lot goes first: the first lot's offcut is the second
// lot's bar, at no cost.
TEST(LotJob, AnEarlierLotsOffcutIsCutByALaterOne) {
    const PlanInput input = input_of({piece("A", "D13", 7000, 1, 2), piece("B", "D13", 4800, 1, 3)},
                                     {bar("D13", 12000)});
    for (const std::vector<std::string>& order :
         {std::vector<std::string>{"A", "B"}, std::vector<std::string>{"B", "A"}}) {
        const JobPlan job = solve_by_lot(input, options(1000), order);
        expect_cut_by_lot(input, job, order);
        const PlanTotals t = totals_of(job);
        EXPECT_EQ(t.cost, 12000);
        EXPECT_EQ(t.bars, 2);
        EXPECT_EQ(t.stock_used, 12000);    // the offcut was bought with the first lot's bar
        EXPECT_EQ(t.remnants.offcuts, 0);  // 200 left: scrap, and the offcut itself is cut
        EXPECT_EQ(t.remnants.scrap, 200);
        EXPECT_TRUE(offcuts_kept(job, job.sizes[0]).empty());
        EXPECT_EQ(job.lots[1].offcut_bars_taken, 1);
        EXPECT_EQ(job.lots[0].totals.remnants.offcuts, 1);  // the first lot kept it
    }
}

// A limited row is shared by the lots in turn; a row of no size gives its bars to each size.
TEST(LotJob, LimitedStockIsWhatEarlierLotsLeft) {
    const PlanInput input = input_of(
        {piece("A", "D25", 4000, 2, 2), piece("A", "D10", 6000, 2, 3),
         piece("A", "D13", 6000, 2, 4), piece("B", "D25", 4000, 2, 5),
         piece("B", "D10", 6000, 1, 6)},
        {bar("D25", 4200, 3, 0), bar("D25", 12000), bar("", 6000, 2), bar("", 12000, -1, 15000)});
    const JobPlan job = solve_by_lot(input, options(), {});
    expect_cut_by_lot(input, job, {"A", "B"});
    std::map<std::string, std::int64_t> from_6000, from_4200;
    for (const JobSize& s : job.sizes)
        for (const PlanPattern& p : s.plan.patterns) {
            if (s.stock_rows[p.stock] == 2) from_6000[s.size] += p.times;
            if (s.stock_rows[p.stock] == 0) from_4200[lot_of(s.plan, p)] += p.times;
        }
    EXPECT_EQ(from_4200["A"] + from_4200["B"], 3);  // all it has, at cost 0
    EXPECT_EQ(from_6000["D10"], 2);                 // B's D10 piece comes from a dearer 12000
    EXPECT_EQ(from_6000["D13"], 2);
}

// Rows of no size beside sized ones: the row of no size gives its 2 bars to D10 and to the rows
// without a size, to each its own, in the first lot as in the second.
TEST(LotJob, ARowOfNoSizeGivesEachSizeItsOwn) {
    const PlanInput input = input_of(
        {piece("A", "D10", 6000, 4, 2), piece("A", "", 6000, 2, 3), piece("B", "D10", 6000, 1, 4)},
        {bar("", 6000, 2), bar("", 12000, -1, 15000)});
    const JobPlan job = solve_by_lot(input, options(), {});
    expect_cut_by_lot(input, job, {"A", "B"});
    std::map<std::string, std::int64_t> from_6000;
    for (const JobSize& s : job.sizes)
        for (const PlanPattern& p : s.plan.patterns)
            if (s.stock_rows[p.stock] == 0) from_6000[s.size] += p.times;
    EXPECT_EQ(from_6000["D10"], 2);
    EXPECT_EQ(from_6000[""], 2);
}

TEST(LotJob, BothWaysPlannedAndCompared) {
    // Cut whole, one bar holds A's and B's piece; by lot, each lot needs a bar of its own.
    const PlanInput input =
        input_of({piece("A", "", 6000, 1, 2), piece("B", "", 6000, 1, 3)}, {bar("", 12000)});
    const JobPlan whole = solve_job_with_lots(input, options(), false);
    EXPECT_FALSE(whole.by_lot);
    EXPECT_EQ(bars_mixing_lots(whole), 1);
    ASSERT_TRUE(whole.lot_comparison);
    EXPECT_EQ(whole.lot_comparison->whole.cost, 12000);
    EXPECT_EQ(whole.lot_comparison->by_lot.cost, 24000);

    const JobPlan by_lot = solve_job_with_lots(input, options(), true, {"B"});
    EXPECT_EQ(bars_mixing_lots(by_lot), 0);
    expect_cut_by_lot(input, by_lot, {"B", "A"});
    ASSERT_TRUE(by_lot.lot_comparison);
    EXPECT_EQ(by_lot.lot_comparison->by_lot.cost, totals_of(by_lot).cost);
    EXPECT_EQ(by_lot.lot_comparison->whole.cost, 12000);

    EXPECT_FALSE(by_lot.lot_comparison_left_out);

    // Out of time, the chosen plan comes back, and the other way is said to be left out.
    JobOptions late = options();
    late.deadline = std::chrono::steady_clock::now();
    const JobPlan hurried = solve_job_with_lots(input, late, true);
    expect_cut_by_lot(input, hurried, {"A", "B"});
    EXPECT_TRUE(hurried.lot_comparison_left_out);
    EXPECT_FALSE(hurried.lot_comparison);

    // Without lots there is nothing to choose: the job as ever, compared with nothing.
    const JobPlan plain = solve_job_with_lots(
        input_of({piece("", "", 6000, 2, 2)}, {bar("", 12000)}), options(), true);
    EXPECT_FALSE(plain.by_lot);
    EXPECT_FALSE(plain.lot_comparison);
}

}  // namespace
}  // namespace rebarcut

namespace rebarcut {
namespace {

// A piece too long for every stock in two lots: both named in one refusal, as the whole job
// names them, not the first lot's alone.
TEST(LotJob, EveryLotsPieceTooLongInOneRefusal) {
    const PlanInput input =
        input_of({piece("A", "D13", 13000, 1, 2), piece("B", "D25", 14000, 1, 3)},
                 {bar("D13", 12000), bar("D25", 12000)});
    try {
        solve_by_lot(input, options(), {});
        ADD_FAILURE() << "not refused";
    } catch (const PlanError& e) {
        ASSERT_EQ(e.problems().size(), 2u);
        EXPECT_EQ(e.problems()[0].row, 2);
        EXPECT_EQ(e.problems()[1].row, 3);
    }
}

}  // namespace
}  // namespace rebarcut

namespace rebarcut {
namespace {

// The progress of a run by lot is the job's: the lots' bounds and costs added up as they end; a
// stop asked for ends it, at the first lot or in the middle of one.
TEST(LotJob, ProgressIsTheJobsAndAStopEndsIt) {
    const PlanInput input = input_of({piece("A", "D13", 7000, 3, 2), piece("B", "D13", 4800, 5, 3),
                                      piece("C", "D13", 2500, 7, 4)},
                                     {bar("D13", 12000)});
    PlanProgress progress;
    JobOptions o = options(1000);
    o.progress = &progress;
    const JobPlan job = solve_by_lot(input, o, {});
    const PlanTotals t = totals_of(job);
    EXPECT_EQ(progress.lower_bound.load(), static_cast<double>(t.lower_bound));
    EXPECT_EQ(progress.best_cost.load(), static_cast<double>(t.cost));
    EXPECT_GT(progress.patterns.load(), 0);

    PlanProgress stopped;
    stopped.stop_requested.store(true);
    o.progress = &stopped;
    for (bool by_lot : {true, false}) {
        try {
            solve_job_with_lots(input, o, by_lot);
            ADD_FAILURE() << "not stopped";
        } catch (const PlanError& e) {
            EXPECT_EQ(e.info().kind, PlanErrorKind::stopped);
        }
    }
}

}  // namespace
}  // namespace rebarcut
