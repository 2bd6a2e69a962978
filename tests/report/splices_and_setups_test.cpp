// The cut list's grouping of equal bars, the check of spliced pieces, and the trade-off's page.
#include <gtest/gtest.h>

#include <string>

#include "plan/job.h"
#include "report/cut_list.h"
#include "report/setup_tradeoff_report.h"
#include "report/splice_check.h"

namespace rebarcut {
namespace {

// Checks results derived from small hand-built data: a cut list and spliced pieces from plans on
// one 12000 stock length, and a drawing and page section from trade-off points. The helpers fill
// order rows and wrap them with patterns, each giving a stock index, a bar count, pairs of order
// index and pieces per bar, and a remnant. Those indices start at 0, while the cut list numbers
// patterns from 1.
OrderRow row(Units length, std::int64_t quantity, std::string mark, int line) {
    OrderRow o;
    o.length = length;
    o.quantity = quantity;
    o.mark = std::move(mark);
    o.row = line;
    return o;
}

// Patterns must use stock index 0, the only stock row here, and order indices by position in the
// vector, not by the row numbers given to row().
Plan plan_of(std::vector<OrderRow> order, std::vector<PlanPattern> patterns) {
    Plan plan;
    StockRow s;
    s.length = 12000;
    s.cost = 12000;
    plan.stock = {s};
    plan.order = std::move(order);
    plan.patterns = std::move(patterns);
    return plan;
}

TEST(CutList, BarsThatCutTheSamePiecesAreOneEntryWithTheirNumbers) {
    // Rows 0 and 1 are the same length and mark (two floors of one bar mark): the shears cut
    // patterns 1 and 2 alike; pattern 3 differs in a mark.
    const Plan p = plan_of({row(4000, 4, "B1", 2), row(4000, 2, "B1", 3), row(4000, 3, "B2", 4)},
                           {{0, 1, {{0, 3}}, 0}, {0, 1, {{0, 1}, {1, 2}}, 0}, {0, 1, {{2, 3}}, 0}});
    const CutList list = cut_list(p, 0);
    ASSERT_EQ(list.patterns.size(), 2u);
    EXPECT_EQ(list.patterns[0].numbers, (std::vector<std::size_t>{1, 2}));
    EXPECT_EQ(list.patterns[0].bars, 2);
    EXPECT_EQ(list.patterns[1].numbers, (std::vector<std::size_t>{3}));
    // Each row still counts its own pieces, from the entry that cuts them.
    EXPECT_EQ(list.check[0].cut, 4);
    // Row 0 gets 3 pieces from pattern 1 and 1 from pattern 2, row 1 gets 2 from pattern 2:
    // merging the bars keeps the rows' counts apart.
    EXPECT_EQ(list.check[1].cut, 2);
    // A merged entry is referred to by its first number, so pattern 2 is not listed.
    EXPECT_EQ(list.check[0].patterns, (std::vector<std::size_t>{1}));
    EXPECT_EQ(list.check[2].patterns, (std::vector<std::size_t>{3}));
}

TEST(CutList, EqualLengthsAreCutOneAfterTheOther) {
    const Plan plan = plan_of({row(3000, 1, "A", 2), row(2000, 2, "B", 3), row(3000, 1, "C", 4)},
                              {{0, 1, {{0, 1}, {1, 2}, {2, 1}}, 2000}});
    const CutList list = cut_list(plan, 0);
    ASSERT_EQ(list.patterns.size(), 1u);
    std::vector<Units> lengths;
    for (const CutListPiece& c : list.patterns[0].pieces)
        lengths.push_back(plan.order[c.order].length);
    // The pattern gives 3000, 2000 twice, then 3000; the rows of 3000 differ in mark, yet their
    // cuts come together.
    EXPECT_EQ(lengths, (std::vector<Units>{3000, 3000, 2000, 2000}));
}

TEST(SpliceCheck, APieceIsCutWhenEveryOneOfItsSegmentsIs) {
    JobSize size;
    size.plan = plan_of({row(12000, 3, "FB1-1", 2), row(3216, 3, "FB1-2", 2), row(500, 1, "S", 3)},
                        {{0, 3, {{0, 1}}, 0}, {0, 1, {{1, 2}, {2, 1}}, 0}});
    // Entries run parallel to the order rows. The segments overlap by 1016, so 12000 + 3216 - 1016
    // = 14200; the last row, with 0 segments, is unspliced and gives no entry below.
    size.splices = {{1, 2, 14200, 1016, 1016, "FB1", 0},
                    {2, 2, 14200, 1016, 1016, "FB1", 0},
                    {0, 0, 500, 0, 0, "S", 1}};
    const std::vector<SplicedPiece> pieces = spliced_pieces(size);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].segments, 2);
    EXPECT_EQ(pieces[0].ordered, 3);
    EXPECT_EQ(pieces[0].cut, 2);  // the second segment is cut twice only
}

TEST(SetupTradeoffReport, PlotsEveryPointAndMarksTheChosenOne) {
    SetupTradeoff t;
    t.points = {{12, 1000, 1000, 10, "plan"},
                {8, 1010, 1010, 10, "integer"},
                {5, 1100, 1100, 11, "sequential"}};
    t.chosen = 1;
    const std::string svg = tradeoff_svg(t);
    std::size_t circles = 0, filled = 0;
    for (std::size_t at = svg.find("<circle"); at != std::string::npos;
         at = svg.find("<circle", at + 1)) {
        ++circles;
        // The search starts at the circle itself, so each circle needs its own fill attribute, or
        // the next one's would be counted.
        filled += svg.compare(svg.find("fill=", at), 11, "fill=\"#000\"") == 0;
    }
    EXPECT_EQ(circles, 3u);
    EXPECT_EQ(filled, 1u);
    JobPlan job;
    JobSize size;
    size.setups = t;
    std::string html;
    append_setup_tradeoff(html, job, size);
    // The increase is measured from the first point, 1100 against 1000; from the chosen 1010 it
    // would be about 8.91%.
    EXPECT_NE(html.find("+10.00%"), std::string::npos);
    EXPECT_NE(html.find("本計畫"), std::string::npos);
    std::string none;
    append_setup_tradeoff(none, job, JobSize{});
    EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace rebarcut
