#include "report/bar_drawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "report/plan_fixtures.h"
#include "report/plan_report.h"
#include "report/text_width_estimate.h"

namespace rebarcut {
namespace {

using testing::fixture_plan;
using testing::FixturePattern;

/// Every character 7 units wide: easy to reckon with.
const TextWidth monospace = [](std::string_view text) {
    // Counts characters as text_characters() splits them, not bytes: 支 is 7 wide although UTF-8
    // takes three bytes for it, and a letter with its combining accent is 7 as well.
    return 7.0 * static_cast<double>(text_characters(text).size());
};

// Only the width is fixed, for the sums below; the other measures stay at their defaults, so tests
// read them from style() instead of repeating numbers.
BarStyle style() {
    BarStyle s;
    s.width = 700;
    return s;
}

// The comparisons are strict, so boxes that merely touch are apart: one ending at x = 10 does not
// overlap one starting there.
bool overlap(const BarLabel& a, const BarLabel& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

// A label may cover a run of segments, so this looks for a range holding the segment, not an equal
// index. The count label belongs to the whole bar and is passed over. Null when no label covers
// the segment.
const BarLabel* label_of(const BarDrawing& d, std::size_t segment) {
    for (const BarLabel& l : d.labels)
        if (l.place != LabelPlace::count && l.first_segment <= segment && segment <= l.last_segment)
            return &l;
    return nullptr;
}

/// What must hold of every drawing: segments tile the bar, labels apart and inside the drawing,
/// leaders clear of the boxes they pass.
void expect_sound(const Plan& plan, const PlanPattern& p, const BarDrawing& d,
                  const std::string& what) {
    SCOPED_TRACE(what);
    // The running right edge: each segment has to start where the one before ended, and the last
    // has to end with the bar, so neither a gap nor an overlap gets through.
    double x = d.bar_x;
    for (const BarSegment& s : d.segments) {
        EXPECT_NEAR(s.x, x, 1e-6);
        EXPECT_GE(s.width, 0.0);
        x = s.x + s.width;
    }
    EXPECT_NEAR(x, d.bar_x + d.bar_width, 1e-6);
    for (std::size_t i = 0; i < d.labels.size(); ++i) {
        const BarLabel& a = d.labels[i];
        EXPECT_GE(a.x, -1e-9) << a.text;
        EXPECT_LE(a.x + a.width, d.width + 1e-9) << a.text;
        EXPECT_GE(a.y, 0.0) << a.text;
        EXPECT_LE(a.y + a.height, d.height + 1e-9) << a.text;
        // Such a label may be shared by a run, so its room is from the left of the first segment
        // to the right of the last.
        if (a.place == LabelPlace::inside) {
            const double from = d.segments[a.first_segment].x;
            const double to = d.segments[a.last_segment].x + d.segments[a.last_segment].width;
            EXPECT_GE(a.x, from) << a.text;
            EXPECT_LE(a.x + a.width, to) << a.text;
        }
        // The leader has to meet its own label somewhere along the label's width, edges included.
        if (a.place == LabelPlace::below) {
            EXPECT_GE(a.leader_x, a.x) << a.text;
            EXPECT_LE(a.leader_x, a.x + a.width) << a.text;
        }
        for (std::size_t j = i + 1; j < d.labels.size(); ++j)
            EXPECT_FALSE(overlap(a, d.labels[j])) << a.text << " / " << d.labels[j].text;
        for (const BarLabel& b : d.labels) {
            // A leader comes down from the bar through the lanes with smaller numbers before it
            // reaches its own, so only labels in those lanes can be in its way. Here touching an
            // edge already counts as a hit.
            if (a.place == LabelPlace::below && b.place == LabelPlace::below && b.lane < a.lane) {
                EXPECT_FALSE(a.leader_x >= b.x && a.leader_x <= b.x + b.width)
                    << "the leader of " << a.text << " runs through " << b.text;
            }
        }
    }
    // Pieces are compared, not segments, since one segment can stand for many: a block of 900
    // pieces adds 900 through its count.
    std::int64_t pieces = 0, drawn = 0;
    for (const PatternPiece& piece : p.pieces) pieces += piece.count;
    for (const BarSegment& s : d.segments)
        if (s.kind == SegmentKind::piece) drawn += s.count;
    EXPECT_EQ(drawn, pieces);
    (void)plan;
}

TEST(BarDrawing, SegmentsTileTheBarAtOneScale) {
    const Plan plan = fixture_plan({{4000, "A"}, {1500, "B"}}, {12000, 6000, 9000},
                                   {{0, 3, {3}}, {1, 2, {1, 1}}, {2, 1, {2}}}, 0, 0);
    // One plan for the three drawings: the scale is the plan's, which is why the widths stand in
    // the ratio of the lengths, 12000 to 6000 and 9000 to 6000.
    std::vector<BarDrawing> d;
    for (const PlanPattern& p : plan.patterns) d.push_back(draw_bar(plan, p, style(), monospace));
    EXPECT_NEAR(d[0].bar_width / d[1].bar_width, 2.0, 1e-9);
    EXPECT_NEAR(d[2].bar_width / d[1].bar_width, 1.5, 1e-9);
    // The longest bar and the count beside it fill the drawing.
    const BarLabel& count = d[0].labels.back();
    EXPECT_EQ(count.place, LabelPlace::count);
    EXPECT_EQ(count.text, "× 3 支");
    EXPECT_NEAR(count.x + monospace("× 6 支"), 700.0, 1e-9);  // as wide as the plan's 6 bars
    // The bar gets what is left of 700 after the count's 5 characters, 35 units, and the gap.
    EXPECT_NEAR(d[0].bar_width + style().gap, count.x, 1e-9);
    // 6000: 4000, 1500, remnant 500; a cut after each piece.
    ASSERT_EQ(d[1].segments.size(), 3u);
    EXPECT_EQ(d[1].segments[2].kind, SegmentKind::remnant);
    EXPECT_EQ(d[1].segments[2].length, 500);
    EXPECT_EQ(d[1].cuts.size(), 2u);
    // 9000 cut into 4000 twice: remnant 1000, no cut at the bar's end.
    EXPECT_EQ(d[2].cuts.size(), 2u);
    for (std::size_t i = 0; i < plan.patterns.size(); ++i)
        expect_sound(plan, plan.patterns[i], d[i], "pattern " + std::to_string(i + 1));
}

TEST(BarDrawing, KerfIsDrawnBetweenPiecesAndBeforeTheRemnant) {
    // Three pieces of 3000 and three kerfs of 5 leave 10000 - 9000 - 15 = 985. The third kerf is
    // the cut that parts the remnant from the last piece, so there are as many kerfs as pieces.
    const Plan plan = fixture_plan({{3000, "A"}}, {10000}, {{0, 1, {3}}}, 0, 5);
    const BarDrawing d = draw_bar(plan, plan.patterns[0], style(), monospace);
    std::vector<SegmentKind> kinds;
    for (const BarSegment& s : d.segments) kinds.push_back(s.kind);
    using K = SegmentKind;
    EXPECT_EQ(kinds, (std::vector<K>{K::piece, K::kerf, K::piece, K::kerf, K::piece, K::kerf,
                                     K::remnant}));
    EXPECT_EQ(d.segments.back().length, plan.patterns[0].remnant);
    EXPECT_EQ(d.cuts.size(), 3u);
    // With a kerf the cut line stands in the middle of the kerf's segment, not at the end of the
    // piece.
    EXPECT_NEAR(d.cuts[0], (d.segments[1].x + d.segments[1].width / 2), 1e-9);
    expect_sound(plan, plan.patterns[0], d, "kerf");
}

TEST(BarDrawing, LabelsGoInsideBesideOrBelowAsTheyFit) {
    // 12000 over about 620 units: 6000 is 300 wide, 100 is 5, the remnant 150 is 8.
    const Plan plan = fixture_plan({{6000, "LONG"}, {5750, "X"}, {100, "S"}}, {12000, 8000},
                                   {{0, 1, {1, 1, 1}}, {1, 1, {1, 0, 1}}}, 0, 0);
    const BarDrawing d = draw_bar(plan, plan.patterns[0], style(), monospace);
    ASSERT_EQ(d.segments.size(), 4u);
    EXPECT_EQ(label_of(d, 0)->place, LabelPlace::inside);
    EXPECT_EQ(label_of(d, 0)->text, "6000 LONG");
    EXPECT_EQ(label_of(d, 2)->place, LabelPlace::below);
    EXPECT_EQ(label_of(d, 2)->text, "100 S");
    // The longest bar has no room beside it: its remnant's label goes below too.
    EXPECT_EQ(label_of(d, 3)->place, LabelPlace::below);
    EXPECT_EQ(label_of(d, 3)->text, "殘料 150");
    // The labels of the 100 piece and of the remnant belong to neighbouring slivers, so they take
    // a line each and the drawing grows by more than two lines.
    EXPECT_GT(d.height, d.bar_y + d.bar_height + 2 * style().line_height);
    // 8000 - 6100 leaves a remnant of 1900, 104 units: room for "殘料 1900" inside.
    const BarDrawing e = draw_bar(plan, plan.patterns[1], style(), monospace);
    EXPECT_EQ(label_of(e, 2)->place, LabelPlace::inside);
    EXPECT_EQ(label_of(e, 1)->place, LabelPlace::below);
    expect_sound(plan, plan.patterns[0], d, "12000");
    expect_sound(plan, plan.patterns[1], e, "8000");
}

TEST(BarDrawing, ANarrowRemnantAtTheEndOfAShortBarStandsBeside) {
    // The 12000 bar is not drawn here; it sets the scale, so that the 6000 bar takes half the
    // width and has room to its right. The remnant of 50 is far too narrow for the 35 units of its
    // label.
    const Plan plan = fixture_plan({{5950, "A"}, {6000, "B"}}, {12000, 6000},
                                   {{0, 1, {0, 2}}, {1, 1, {1}}}, 0, 0);
    const BarDrawing d = draw_bar(plan, plan.patterns[1], style(), monospace);
    const BarLabel* remnant = label_of(d, 1);
    ASSERT_NE(remnant, nullptr);
    EXPECT_EQ(remnant->place, LabelPlace::beside);
    EXPECT_NEAR(remnant->x, d.bar_width + style().gap, 1e-9);
    // Relies on the count being the last label; the remnant's label has to stay a full gap clear
    // of it.
    EXPECT_LE(remnant->x + remnant->width + style().gap, d.labels.back().x);
    EXPECT_NEAR(d.height, d.bar_y + d.bar_height + 4, 1e-9);  // nothing below
    expect_sound(plan, plan.patterns[1], d, "beside");
}

TEST(BarDrawing, LongMarksAreShortenedWithAnEllipsis) {
    const std::string mark = "一個非常長的鋼筋編號用來看省略號的效果";
    const std::string latin(60, 'W');
    // "3000 " and the 19 characters of the mark need 24 × 7 = 168 units. The bar has less than 700
    // - 35 = 665, and a quarter of that is about 166, so the label just fails to fit. The 80 piece
    // is a sliver, and its 63 characters are held to max_label_width below the bar.
    const Plan plan = fixture_plan({{3000, mark}, {80, latin}}, {12000}, {{0, 1, {1, 1}}});
    const BarDrawing d = draw_bar(plan, plan.patterns[0], style(), monospace);
    const BarLabel* inside = label_of(d, 0);
    EXPECT_EQ(inside->place, LabelPlace::inside);
    EXPECT_TRUE(inside->text.starts_with("3000 一個")) << inside->text;
    EXPECT_TRUE(inside->text.ends_with("…")) << inside->text;
    // These are bytes. The ellipsis takes three, as does each Chinese character, so the text gets
    // shorter only because at least two characters give way to it.
    EXPECT_LT(inside->text.size(), ("3000 " + mark).size());
    const BarLabel* below = label_of(d, 1);
    EXPECT_EQ(below->place, LabelPlace::below);
    EXPECT_TRUE(below->text.starts_with("80 WW")) << below->text;
    EXPECT_TRUE(below->text.ends_with("…")) << below->text;
    EXPECT_LE(below->width, style().max_label_width);
    expect_sound(plan, plan.patterns[0], d, "long marks");
}

TEST(BarDrawing, EqualNarrowPiecesShareOneLabel) {
    const Plan plan = testing::sample_plan();
    // 9000 cut into 20 pieces of 450: each too narrow for "450 箍筋 H1", the run is not.
    const BarDrawing d = draw_bar(plan, plan.patterns[5], style(), monospace);
    // 20 × 450 fills the 9000 exactly, so there is no remnant and no cut at the end. The pieces
    // are still drawn one by one; only their label is shared.
    ASSERT_EQ(d.segments.size(), 20u);
    EXPECT_EQ(d.cuts.size(), 19u);
    std::vector<const BarLabel*> pieces;
    for (const BarLabel& l : d.labels)
        if (l.place != LabelPlace::count) pieces.push_back(&l);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0]->text, "450 箍筋 H1 ×20");
    EXPECT_EQ(pieces[0]->place, LabelPlace::inside);
    EXPECT_EQ(pieces[0]->first_segment, 0u);
    EXPECT_EQ(pieces[0]->last_segment, 19u);
}

TEST(BarDrawing, PiecesTooNarrowToDrawApartAreOneBlock) {
    const Plan plan = testing::short_pieces_plan();
    const BarDrawing d = draw_bar(plan, plan.patterns[1], style(), monospace);  // 900 x 12
    // 900 pieces of 12 would each be less than one unit wide, so they become a single segment that
    // carries their number and their total length, 10800. The other 1200 is the remnant.
    ASSERT_EQ(d.segments.size(), 2u);
    EXPECT_EQ(d.segments[0].count, 900);
    EXPECT_EQ(d.segments[0].length, 10800);
    EXPECT_EQ(d.segments[1].kind, SegmentKind::remnant);
    EXPECT_EQ(label_of(d, 0)->text, "12 T ×900");
}

TEST(BarDrawing, FixturesDrawSoundly) {
    const std::vector<std::pair<std::string, Plan>> plans = {
        {"sample", testing::sample_plan()},      {"crowded", testing::crowded_plan()},
        {"many", testing::many_patterns_plan()}, {"short", testing::short_pieces_plan()},
        {"dust", testing::dust_plan()},
    };
    // A second measure, with characters of unequal width, so that the layout rules are not met
    // merely because monospace gives round numbers.
    const TextWidth estimate = [](std::string_view t) { return estimated_text_width(t, 12.0); };
    for (const auto& [name, plan] : plans)
        for (std::size_t i = 0; i < plan.patterns.size(); ++i)
            for (const TextWidth* w : {&monospace, &estimate})
                expect_sound(plan, plan.patterns[i],
                             draw_bar(plan, plan.patterns[i], report_bar_style(), *w),
                             name + " pattern " + std::to_string(i + 1));
}

TEST(BarDrawing, FiftyMarksOnOneBarStayApart) {
    const Plan plan = testing::crowded_plan();
    const TextWidth estimate = [](std::string_view t) { return estimated_text_width(t, 12.0); };
    const BarDrawing d = draw_bar(plan, plan.patterns[0], report_bar_style(), estimate);
    std::size_t labelled = 0;
    for (const BarLabel& l : d.labels) labelled += l.place != LabelPlace::count;
    EXPECT_EQ(labelled, 51u);  // 50 pieces and the remnant
    // Side by side they would make a staircase of 50 lines; turned upright, two rows.
    for (const BarLabel& l : d.labels) {
        if (l.place != LabelPlace::below) continue;
        EXPECT_TRUE(l.vertical) << l.text;
        // Lanes count from 0, so at most 1 means two rows.
        EXPECT_LE(l.lane, 1) << l.text;
        EXPECT_LT(l.width, l.height) << l.text;
    }
    EXPECT_LT(d.height, 200.0);
}

TEST(BarDrawing, TooManyLabelsToPointAtAreListed) {
    const Plan plan = testing::dust_plan();
    const TextWidth estimate = [](std::string_view t) { return estimated_text_width(t, 12.0); };
    const BarDrawing d = draw_bar(plan, plan.patterns[0], report_bar_style(), estimate);
    // 2500, one block of the 300 pieces of 30 (no cut lines inside it), the remnant.
    ASSERT_EQ(d.segments.size(), 3u);
    EXPECT_EQ(d.segments[1].count, 300);
    EXPECT_EQ(d.segments[1].length, 9000);
    EXPECT_EQ(d.cuts.size(), 2u);
    std::vector<std::string> listed;
    for (const BarLabel& l : d.labels)
        if (l.place == LabelPlace::listed) listed.push_back(l.text);
    // The 2500 piece is wide enough to keep a label of its own and is not in the list. The block's
    // pieces are listed one by one, since their marks differ, although they are drawn as one
    // segment.
    ASSERT_EQ(listed.size(), 302u);  // the caption, the 300 pieces and the remnant
    EXPECT_EQ(listed[0], "由左至右：");
    EXPECT_EQ(listed[1], "30 D1");
    EXPECT_EQ(listed[300], "30 D300");
    EXPECT_EQ(listed[301], "殘料 500");
    EXPECT_LT(d.height, 600.0);
    expect_sound(plan, plan.patterns[0], d, "dust");
}

TEST(BarDrawing, IdenticalBarsAreMergedWithTheirCounts) {
    const Plan plan = testing::sample_plan();
    const std::vector<DistinctBar> bars = distinct_bars(plan);
    ASSERT_EQ(bars.size(), 9u);
    // Numbers are the patterns' places in the plan, counted from 1. The fifth and seventh cut the
    // same pieces from the same stock, 6 and 2 times, so they merge into 8 bars at the place of
    // the first, and ten patterns become nine.
    EXPECT_EQ(bars[4].numbers, (std::vector<std::size_t>{5, 7}));
    EXPECT_EQ(bars[4].pattern.times, 8);
    EXPECT_EQ(bars[5].numbers, (std::vector<std::size_t>{6}));
    // The stock here is an index, not a length: merging must keep the bars of one stock length
    // together.
    for (std::size_t i = 1; i < bars.size(); ++i)
        EXPECT_LE(bars[i - 1].pattern.stock, bars[i].pattern.stock);
}

// Rows 0 and 1 are W1 2850 of two floors, row 2 W1 2850 of the first again: bars that cut the
// same lengths and marks are one bar for the shears, but two for the yard when their floors
// differ.
TEST(BarDrawing, EqualBarsOfDifferentLotsStayApart) {
    Plan plan = fixture_plan({{2850, "W1"}, {2850, "W1"}, {2850, "W1"}}, {12000},
                             {{0, 2, {4, 0, 0}}, {0, 3, {0, 4, 0}}, {0, 1, {0, 0, 4}}});
    plan.order[0].row_group = "1F";
    plan.order[1].row_group = "2F";
    plan.order[2].row_group = "1F";
    const std::vector<DistinctBar> bars = distinct_bars(plan);
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[0].numbers, (std::vector<std::size_t>{1, 3}));
    EXPECT_EQ(bars[0].pattern.times, 3);
    EXPECT_EQ(bars[1].numbers, (std::vector<std::size_t>{2}));
}

// Every label names the piece's lot after its mark, as the cut list does; a long mark is
// shortened, the lot never.
TEST(BarDrawing, LabelsNameTheLot) {
    const std::string long_mark = "一個非常長的鋼筋編號用來看省略號的效果";
    Plan plan = fixture_plan({{3000, long_mark}, {2850, "W1"}, {2850, ""}, {80, "S1"}}, {12000},
                             {{0, 1, {1, 2, 1, 1}}});
    for (OrderRow& o : plan.order) o.row_group = "基礎";
    plan.order[1].row_group = "2F";
    const BarDrawing d = draw_bar(plan, plan.patterns[0], style(), monospace);
    // The label of each piece, by its first segment.
    std::map<std::size_t, std::string> texts;
    for (const BarLabel& l : d.labels)
        if (l.place != LabelPlace::count && d.segments[l.first_segment].kind == SegmentKind::piece)
            texts[d.segments[l.first_segment].order] = l.text;
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_TRUE(texts[0].starts_with("3000 一個")) << texts[0];
    EXPECT_TRUE(texts[0].ends_with("…（基礎）")) << texts[0];
    EXPECT_EQ(texts[1], "2850 W1（2F）");
    EXPECT_EQ(texts[2], "2850（基礎）");
    EXPECT_EQ(texts[3], "80 S1（基礎）");
    expect_sound(plan, plan.patterns[0], d, "lots");
}

TEST(ShortenedText, CutsAtCharacterBoundaries) {
    struct Case {
        std::string text;
        double width;
        std::string expected;
    };
    // The ellipsis has to fit too: at 21 units, three characters, "ABCDEF" keeps two and the
    // ellipsis. At 6 not even the ellipsis fits and nothing is left. "AB CD" at 28 could keep "AB
    // " but loses the blank. The literal with stray bytes is split before its B, which would
    // otherwise be read as another hex digit.
    const std::vector<Case> cases = {
        {"ABC", 21, "ABC"},
        {"ABCDEF", 21, "AB…"},
        {"ABCDEF", 6, ""},
        {"ABCDEF", 7, "…"},
        {"鋼筋編號", 21, "鋼筋…"},
        {"AB CD", 28, "AB…"},                       // no blank before the ellipsis
        {"e\u0301e\u0301e\u0301", 14, "e\u0301…"},  // a combining accent stays with its letter
        {"A\xff\xfe"
         "B",
         21, "A\xff…"},  // a stray byte counts as one character
        {"", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shortened_text(c.text, c.width, monospace), c.expected)
            << c.text << " in " << c.width;
}

TEST(TextWidthEstimate, CjkIsOneEmAndDigitsNarrower) {
    EXPECT_DOUBLE_EQ(estimated_text_width("鋼筋", 12.0), 24.0);
    // Latin widths are only compared with one another or with Chinese text, so their exact values
    // may change without breaking this.
    EXPECT_LT(estimated_text_width("1234", 12.0), estimated_text_width("鋼筋鋼筋", 12.0));
    EXPECT_GT(estimated_text_width("WWWW", 12.0), estimated_text_width("iiii", 12.0));
    EXPECT_DOUBLE_EQ(estimated_text_width("", 12.0), 0.0);
}

}  // namespace
}  // namespace rebarcut

namespace rebarcut {
namespace {

// Bars are one when stock row, remnant and the pieces' lengths, marks and lots agree, whatever
// rows the pieces come from; each of these differs from the first bar in one of them.
TEST(BarDrawing, DistinctBarsDifferInStockRemnantLengthMarkOrLot) {
    Plan plan;
    plan.stock = {{12000, -1, 12000, 1}, {9000, -1, 9000, 2}};
    plan.order = {{3000, 9, "A", 2}, {3000, 9, "A", 3}, {3000, 9, "B", 4},
                  {2000, 9, "A", 5}, {3000, 9, "A", 6}};
    plan.order[4].row_group = "2F";
    plan.patterns = {
        {0, 1, {{0, 2}, {1, 1}}, 3000},  // 1: three of 3000 A
        {0, 2, {{1, 3}}, 3000},          // 2: the same bar from one row
        {1, 1, {{0, 3}}, 0},             // 3: another stock row
        {0, 1, {{0, 3}}, 2999},          // 4: another remnant
        {0, 1, {{0, 2}, {2, 1}}, 3000},  // 5: a mark B
        {0, 1, {{0, 2}, {3, 1}}, 4000},  // 6: a length 2000 (and its remnant)
        {0, 1, {{0, 2}, {4, 1}}, 3000},  // 7: a piece of another lot
    };
    const std::vector<DistinctBar> bars = distinct_bars(plan);
    ASSERT_EQ(bars.size(), 6u);
    EXPECT_EQ(bars[0].numbers, (std::vector<std::size_t>{1, 2}));
    EXPECT_EQ(bars[0].pattern.times, 3);
    EXPECT_EQ(bars.back().numbers, (std::vector<std::size_t>{3}));  // grouped by stock row
    std::size_t merged = 0;
    for (const DistinctBar& b : bars) merged += b.numbers.size();
    EXPECT_EQ(merged, plan.patterns.size());
    EXPECT_FALSE(distinct_bars(plan, [] { return true; }).has_value());
}

}  // namespace
}  // namespace rebarcut
