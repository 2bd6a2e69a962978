/*
 * Checks the splitting of pieces longer than the stock into lapped segments, from reading the
 * lap's text to the finished cutting plan. The early tests take the steps alone: text to rule,
 * rule to length, length to segments, order rows to segment rows. The later ones treat the
 * longest-first split as a baseline: splice_long_pieces builds it, solve_plan prices it, and the
 * job's plan or another split is compared with that price. Throughout, splices[r] describes order
 * row r, so a test that changes or reads one by index relies on the two staying parallel. Solves
 * run against absolute deadlines, so each one gets a fresh deadline just before it starts.
 */
#include "plan/lap_splice.h"

#include <gtest/gtest.h>

#include <map>
#include <numeric>

#include "order/plan_error.h"
#include "plan/job.h"
#include "plan/plan_solver.h"
#include "plan/split_choice.h"
#include "report/cut_list.h"
#include "support/job_rows.h"

namespace rebarcut {
namespace {

using testing::bar;
using testing::input_of;
using testing::piece;

// A bar of no size at its own price per bar.
StockRow priced(Units length, Units cost, std::int64_t available = -1) {
    // The arguments change places here: priced takes the cost before the count, bar the count
    // before the cost. So priced(12000, 12000, 50) is fifty bars at 12000 each, and a count of -1
    // sets no limit.
    return bar({}, length, available, cost);
}

// Two questions are asked of the same text. An empty text and "0" are accepted as settings
// although they give no rule, because they mean that no lap is wanted; "d" or "40x" is neither. A
// value that is positive but too small, or beyond the range of a double such as 1e400, is refused
// as well.
TEST(LapSplice, ReadsLapsAsMultiplesOfTheDiameterOrLengths) {
    struct Case {
        const char* text;
        bool valid;  // a lap
        bool setting;
        // Compared only where a rule was read; in the other cases its value has no effect.
        bool by_diameter;
    };
    for (const Case& c :
         {Case{"40d", true, true, true}, Case{" 45.5D ", true, true, true},
          Case{"1000", true, true, false}, Case{"", false, true, false},
          Case{"0", false, true, false}, Case{"d", false, false, false},
          Case{"-40d", false, false, false}, Case{"40x", false, false, false},
          Case{"1e400", false, false, false}, Case{"0.0000001", false, false, false}}) {
        SCOPED_TRACE(c.text);
        const auto rule = parse_lap_rule(c.text);
        EXPECT_EQ(rule.has_value(), c.valid);
        EXPECT_EQ(is_lap_setting(c.text), c.setting);
        if (rule) {
            EXPECT_EQ(rule->by_diameter, c.by_diameter);
        }
    }
}

// The last argument is the number of decimals in the plan's unit: 0 plans in whole millimetres, 1
// in tenths. Rounding comes after scaling, so 1000.5 becomes 1001 in the first and exactly 10005
// in the second. A lap is never rounded down, as that would make it shorter than the rule asks.
TEST(LapSplice, LapLengthsRoundUpToThePlansUnit) {
    EXPECT_EQ(lap_length(*parse_lap_rule("40d"), "D25", 0), 1016);
    EXPECT_EQ(lap_length(*parse_lap_rule("40d"), "#8", 1), 10160);
    EXPECT_EQ(lap_length(*parse_lap_rule("40d"), "D10", 0), 382);  // 381.2 mm
    EXPECT_EQ(lap_length(*parse_lap_rule("1000.5"), "", 0), 1001);
    EXPECT_EQ(lap_length(*parse_lap_rule("1000.5"), "", 1), 10005);
    // A multiple of the diameter has no length without a known diameter, so an empty or unknown
    // size gives no value, while the fixed length above works with no size at all.
    EXPECT_FALSE(lap_length(*parse_lap_rule("40d"), "", 0));
    EXPECT_FALSE(lap_length(*parse_lap_rule("40d"), "D26", 0));
}

// Each joint adds one lap to the bar needed, so n segments must add up to length + (n - 1) * lap.
// For 30000 with laps of 1000, two segments of 12000 reach only 23000; three need 32000, which is
// 12000 + 12000 + 8000.
TEST(LapSplice, LongestFirstSplitsKeepEverySegmentWithinTheRules) {
    struct Case {
        Units length, lap, longest, min_segment;
        std::vector<Units> split;
    };
    // In the second case 13500 of bar would leave 1500 after a full 12000, below the minimum of
    // 2000, so the first segment gives up 500. An empty split means that none exists: with a lap
    // of 12000 a further segment adds no reach, and in the last case two segments of at least
    // 12000 need 24000 where only 21000 is to be shared.
    for (const Case& c : {Case{14200, 1016, 12000, 1016, {12000, 3216}},
                          Case{12500, 1000, 12000, 2000, {11500, 2000}},
                          Case{30000, 1000, 12000, 1000, {12000, 12000, 8000}},
                          Case{24000, 1000, 12000, 1000, {12000, 12000, 2000}},
                          Case{14000, 12000, 12000, 1000, {}},  // a lap as long as the stock
                          Case{20000, 1000, 12000, 12000, {}}}) {
        SCOPED_TRACE(c.length);
        EXPECT_EQ(longest_first_split(c.length, c.lap, c.longest, c.min_segment), c.split);
    }
}

TEST(LapSplice, ARowsOwnLapWinsOverTheJobs) {
    OrderRow own = piece("D25", 13000, 2, "C2", 3);
    own.lap = "1000";
    OrderRow none = piece("D25", 13000, 2, "C3", 4);
    none.lap = "0";
    SpliceOptions options;
    options.lap = "40d";
    const SplicedInput s = splice_long_pieces(
        input_of({piece("D25", 14200, 1, "FB1", 2), own}, {bar(12000)}), options);
    // Each long row is replaced in place by its two segment rows, so FB1 holds rows 0 and 1 and C2
    // rows 2 and 3. C2's own lap gives 13000 + 1000 = 14000, hence 2000 after the first 12000; the
    // job's 1016 would have left 2016.
    ASSERT_EQ(s.splices.size(), 4u);
    EXPECT_EQ(s.splices[0].lap, 1016);
    EXPECT_EQ(s.splices[2].lap, 1000);
    EXPECT_EQ(s.input.order[3].length, 2000);
    EXPECT_EQ(s.input.order[3].mark, "C2-2");
    // "0" in the row: no lap for it, so it stays too long (inputs_by_size refuses it).
    const SplicedInput kept = splice_long_pieces(input_of({none}, {bar(12000)}), options);
    EXPECT_TRUE(kept.splices.empty());
    EXPECT_EQ(kept.input.order[0].length, 13000);
}

// The refusal has to name the row of the order as the user numbered it, here 2, not its index in
// the list.
TEST(LapSplice, WithoutALapAPieceTooLongStaysAnError) {
    const PlanInput input = input_of({piece("D25", 14200, 2, "FB1", 2)}, {bar(12000)});
    JobOptions options;
    options.deadline = deadline_after(std::chrono::steady_clock::now(), 2);
    try {
        solve_job(input, options);
        FAIL() << "planned a piece longer than the stock";
    } catch (const PlanError& e) {
        EXPECT_EQ(e.info().kind, PlanErrorKind::piece_too_long);
        EXPECT_EQ(e.info().row, 2);
    }
    // A lap by diameter needs a size whose diameter is known.
    options.splices.lap = "40d";
    const PlanInput unknown = input_of({piece("X9", 14200, 2, "FB1", 2)}, {bar(12000)});
    EXPECT_THROW(solve_job(unknown, options), PlanError);
}

// Every long row's segments are cut exactly its quantity, each segment within the rules, the
// segments' lengths adding up to the piece and its laps; the marks carry the segment's number.
void expect_segments_cut_exactly(const JobPlan& job, const PlanInput& input) {
    for (const JobSize& size : job.sizes) {
        // Splices are looked up by plan row below, so a difference in size has to end the check
        // before any indexing.
        ASSERT_EQ(size.splices.size(), size.plan.order.size());
        const CutList list = cut_list(size.plan, 0);
        std::map<std::size_t, Units> total;
        for (std::size_t r = 0; r < size.plan.order.size(); ++r) {
            const Splice& s = size.splices[r];
            const OrderRow& row = size.plan.order[r];
            EXPECT_EQ(list.check[r].cut, row.quantity) << row.mark;
            // Segment 0 marks a row that was not split; it has no piece to be added up against.
            if (s.segment == 0) continue;
            EXPECT_EQ(row.mark, s.piece_mark + "-" + std::to_string(s.segment));
            EXPECT_GE(row.length, s.min_segment);
            // Lengths are added once per segment row, not per bar cut, so the total is for one
            // piece whatever the quantity.
            total[s.piece_order] += row.length;
            const OrderRow& ordered = input.order[s.piece_order];
            // One piece needs one of each of its segments, so every segment row repeats the
            // quantity of the row it came from.
            EXPECT_EQ(row.quantity, ordered.quantity);
        }
        for (const auto& [order, length] : total) {
            const Splice* s = nullptr;
            for (const Splice& x : size.splices)
                if (x.segment > 0 && x.piece_order == order) s = &x;
            // Any segment of the piece will do here, as the piece's length, lap and segment count
            // are shared by them. For 31000 in three segments with laps of 1016 the sum must be
            // 31000 + 2 * 1016 = 33032. An entry in total comes from a segment in this same size,
            // so the search above finds one.
            EXPECT_EQ(length, s->piece_length + (s->segments - 1) * s->lap);
        }
    }
}

TEST(LapSplice, PlansLongPiecesAsSegmentsNoWorseThanLongestFirst) {
    // 14200 with 40d laps of D25 (1016): 15216 of bar in two segments; 4392 pairs with 7608.
    const PlanInput input =
        input_of({piece("D25", 14200, 10, "FB1", 2), piece("D25", 4392, 10, "S1", 3),
                  piece("D25", 2500, 7, "S2", 4), piece("D25", 31000, 2, "C1", 5)},
                 {bar(12000)});
    // Half of 15216 is 7608, and 7608 + 4392 fills a 12000 bar exactly, whereas longest first
    // leaves 12000 and 3216. The order thus rewards a split other than the longest-first one.
    JobOptions options;
    options.deadline = deadline_after(std::chrono::steady_clock::now(), 5);
    options.threads = 1;
    options.splices.lap = "40d";
    const JobPlan job = solve_job(input, options);
    expect_segments_cut_exactly(job, input);

    // The same order split longest first, as a user would by hand.
    const SplicedInput fixed = splice_long_pieces(input, options.splices);
    SolveOptions solve;
    solve.deadline = deadline_after(std::chrono::steady_clock::now(), 5);
    const Plan by_rule = solve_plan(fixed.input, solve);
    // Equal waste is accepted, since the longest-first split is itself one of the allowed answers.
    EXPECT_LE(totals_of(job).waste, by_rule.waste);
}

TEST(LapSplice, KnowsWhereLongestFirstCannotBeBeaten) {
    struct Case {
        const char* name;
        Units length;  // one piece, with 40d laps of D25 (1016)
        std::vector<StockRow> stock;
        std::string min_segment;
        bool optimal;
    };
    // True is a promise, false only the lack of one. In the case of 50 bars the order has 8
    // segments and 5 short pieces, so 13 bars are enough and the limit never bites, yet the answer
    // must be false. By contrast, 13000 on 12/9/6 m bars can really be beaten: alone, 12000 + 2016
    // takes a 12 m and a 6 m bar, while 9000 + 5016 takes a 9 m and a 6 m one.
    for (const Case& c : {
             Case{"one length", 14200, {bar(12000)}, "", true},
             Case{"one length, any price per bar", 30000, {priced(12000, 7)}, "", true},
             Case{"12/9/6 m, rest 5916 above 3 m",
                  16900,
                  {bar(12000), bar(9000), bar(6000)},
                  "",
                  true},
             Case{"12/9/6 m, rest 2016 at most 3 m",
                  13000,
                  {bar(12000), bar(9000), bar(6000)},
                  "",
                  false},
             Case{"12/9 m, rest 5916 at most 6 m", 16900, {bar(12000), bar(9000)}, "", false},
             Case{"12/10/6 m, not in even steps",
                  16900,
                  {bar(12000), bar(10000), bar(6000)},
                  "",
                  false},
             Case{"12 m dearer per metre", 16900, {priced(12000, 12600), bar(6000)}, "", false},
             Case{"12 m limited", 14200, {priced(12000, 12000, 50)}, "", false},
             Case{"a yard offcut at cost 0", 14200, {bar(12000), priced(6000, 0, 3)}, "", false},
             Case{"minimum segment above the rest", 14200, {bar(12000)}, "4000", false},
         }) {
        SCOPED_TRACE(c.name);
        SpliceOptions splices;
        splices.lap = "40d";
        // With a minimum of 4000 the rest of 3216 is not allowed, so the split becomes 11216 +
        // 4000 and the first segment no longer fills a bar.
        splices.min_segment = c.min_segment;
        const SplicedInput s = splice_long_pieces(
            input_of({piece("D25", c.length, 4, "C1", 2), piece("D25", 2400, 5, "S1", 3)}, c.stock),
            splices);
        EXPECT_EQ(longest_first_is_optimal(s), c.optimal);
    }
}

// Where longest_first_is_optimal says so, no other split of a piece may plan cheaper than
// longest first's proven plan: small random orders on stocks in and out of the premises, every
// split of the first long piece in steps of 250.
TEST(LapSplice, NoSplitBeatsLongestFirstWhereItIsOptimal) {
    const std::vector<std::vector<Units>> stocks = {
        {12000}, {12000, 9000, 6000}, {12000, 9000}, {12000, 10000, 6000}, {12000, 6000}};
    // A fixed seed repeats the same sequence of draws on each run. The draw uses the high bits
    // because the low bits of such a generator repeat after short periods.
    std::uint64_t state = 12345;
    const auto between = [&](Units low, Units high) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return low + static_cast<Units>((state >> 33) % static_cast<std::uint64_t>(high - low + 1));
    };
    int checked = 0;
    for (int trial = 0; trial < 60; ++trial) {
        SCOPED_TRACE(trial);
        std::vector<StockRow> stock;
        for (Units l : stocks[static_cast<std::size_t>(trial) % stocks.size()])
            stock.push_back(bar(l));
        // Lengths run from 12100 to 22000, always above the longest bar and always within two
        // segments, which reach 24000 - 1016 = 22984.
        std::vector<OrderRow> order = {
            piece("D25", between(1210, 2200) * 10, between(1, 3), "L1", 2),
            piece("D25", between(1210, 2200) * 10, between(1, 2), "L2", 3)};
        for (int i = 0; i < 3; ++i)
            order.push_back(piece("D25", between(15, 60) * 100, between(1, 3), "S", 4 + i));
        SpliceOptions splices;
        splices.lap = "40d";
        const SplicedInput fixed = splice_long_pieces(input_of(order, stock), splices);
        if (!longest_first_is_optimal(fixed)) continue;
        SolveOptions solve;
        solve.deadline = deadline_after(std::chrono::steady_clock::now(), 5);
        const Plan by_rule = solve_plan(fixed.input, solve);
        // Only a proven plan can serve as the floor; if the solver ran out of time, a cheaper plan
        // for another split would show nothing.
        if (!by_rule.optimal) continue;
        ++checked;
        const Units total = fixed.input.order[0].length + fixed.input.order[1].length;
        ASSERT_EQ(fixed.splices[1].segment, 2);  // L1 in two segments, rows 0 and 1
        // Here a is the shorter segment. It starts where the other one is a full 12000, and stops
        // at half, beyond which the same pairs return in reverse. For 16900 the total is 17916,
        // and a runs from 5916 to 8916. L2 keeps its longest-first split throughout.
        for (Units a = std::max<Units>(total - 12000, 1016); 2 * a <= total; a += 250) {
            SplicedInput other = fixed;
            other.input.order[0].length = total - a;
            other.input.order[1].length = a;
            solve.deadline = deadline_after(std::chrono::steady_clock::now(), 5);
            // This solve need not be proven: stopping early can only leave its cost too high,
            // which cannot make the check fail wrongly.
            EXPECT_GE(solve_plan(other.input, solve).cost, by_rule.cost) << "split at " << a;
        }
    }
    // Trials that make no promise or stay unproven are skipped, so without this floor the test
    // could pass having compared nothing.
    EXPECT_GE(checked, 10);
}

// A 16900 with 40d laps takes 17916 of bar: longest first 12000 + 5916, or two segments that
// each fit a 9 m bar. Where 12 m bars are the only length, longest first is optimal and the
// choice must keep it; where they are dearer per metre or few, the choice must move the piece
// onto 9 m bars, and the job's plan must then cost less (or cut what longest first cannot).
TEST(LapSplice, ChoosesSplitsThatBeatLongestFirstWhereTheStockAllows) {
    struct Case {
        const char* name;
        std::vector<StockRow> stock;
        bool moves;  // onto two segments of at most 9000
    };
    for (const Case& c :
         {Case{"12 m alone", {bar(12000)}, false},
          Case{"12 m dearer per metre", {priced(12000, 12600), bar(9000), bar(6000)}, true},
          Case{"two 12 m bars on hand", {priced(12000, 12000, 2), bar(9000), bar(6000)}, true}}) {
        SCOPED_TRACE(c.name);
        const PlanInput input =
            input_of({piece("D25", 16900, 6, "C1", 2), piece("D25", 2400, 5, "S1", 3)}, c.stock);
        SpliceOptions splices;
        splices.lap = "40d";
        const SplicedInput fixed = splice_long_pieces(input, splices);
        const SplicedInput chosen =
            choose_splits(fixed, deadline_after(std::chrono::steady_clock::now(), 5));
        // Half of 17916 is 8958, so both segments fit 9 m bars only if each lies between 8916 and
        // 9000.
        EXPECT_EQ(!same_splits(chosen, fixed), c.moves);
        Units longest = 0, total = 0;
        for (std::size_t r = 0; r < chosen.splices.size(); ++r)
            if (chosen.splices[r].segment > 0) {
                longest = std::max(longest, chosen.input.order[r].length);
                total += chosen.input.order[r].length;
                EXPECT_GE(chosen.input.order[r].length, chosen.splices[r].min_segment);
            }
        // Moving the joint may shift length between segments but never change their sum: 16900
        // plus one lap of 1016.
        EXPECT_EQ(total, 17916);
        if (!c.moves) continue;
        EXPECT_LE(longest, 9000);

        JobOptions options;
        options.deadline = deadline_after(std::chrono::steady_clock::now(), 5);
        options.threads = 1;
        options.splices = splices;
        const JobPlan job = solve_job(input, options);
        expect_segments_cut_exactly(job, input);
        SolveOptions solve;
        solve.deadline = deadline_after(std::chrono::steady_clock::now(), 5);
        const Plan by_rule = solve_plan(fixed.input, solve);
        std::int64_t short_by_rule = 0;
        for (const Shortage& s : by_rule.shortage) short_by_rule += s.missing;
        // Costs compare only when both plans cut the whole order. With two 12 m bars, longest
        // first needs six segments of 12000 and can cut two, so its lower cost would count for
        // nothing; the shortage alone settles that case.
        EXPECT_TRUE(short_by_rule > 0 || totals_of(job).cost < by_rule.cost);
    }
}

}  // namespace
}  // namespace rebarcut
