#pragma once

// Where every part of a cutting pattern is drawn: the one geometry that the printed report (SVG)
// and the plan window (QPainter) both draw from, so that a bar looks the same on paper and on
// screen. No drawing library here: the caller measures text (real font metrics, or an estimate)
// and paints the shapes.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plan/plan.h"

namespace rebarcut {

/// How wide a text is when drawn at the label font, in the drawing's units.
using TextWidth = std::function<double(std::string_view utf8)>;

/// Sizes of a bar drawing, in the drawing's units (CSS pixels in the report).
struct BarStyle {
    double width = 680.0;            ///< the whole drawing: the longest bar and the count beside it
    double bar_height = 34.0;        ///< height of the bar
    double line_height = 16.0;       ///< height of a line of label text
    double padding = 3.0;            ///< least room between a label and its segment's edges
    double gap = 8.0;                ///< between labels, and between the bar and what is beside it
    double max_label_width = 190.0;  ///< a label outside the bar has its mark shortened to this
    double max_below_height = 200.0;  ///< labels pointed at below the bar take at most this
    Units offcut = 0;  ///< a remnant leaving at least this is labelled 餘料 (an offcut); 0: never
    /// The stock length the bars' full room stands for; 0: the longest the plan cuts, looked up
    /// for each bar (a long plan's drawer sets it once: longest_stock_cut).
    Units scale_length = 0;
};

/// The one look of a bar, on paper and on screen, colours as 0xRRGGBB.
struct BarLook {
    unsigned piece = 0xcfe2f3;  ///< pieces, and the patch under a label over several pieces
    unsigned kerf = 0x333333;
    unsigned remnant = 0xffffff;  ///< under the hatching, and the patch of its label
    unsigned hatch = 0x777777;
    unsigned leader = 0x555555;
    unsigned line = 0x000000;  ///< cuts and the outline
    double hatch_spacing = 6.0;
    double hatch_width = 1.2;
    double leader_width = 0.8;
    double cut_width = 1.0;
};
inline constexpr BarLook bar_look{};

/// A straight line of the remnant's hatching.
struct HatchLine {
    double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
};

/// The hatching of a rectangle: lines at 45 degrees, bar_look.hatch_spacing apart, inside it.
std::vector<HatchLine> hatch_lines(double x0, double y0, double x1, double y1);

/// The heading of a group of bars: "供給尺寸 12000：40 支，3 種切法"; cut by lot, "1F　供給尺寸
/// 12000：…", or for an earlier lot's offcuts "2F　供給尺寸 2100（1F 餘料）：…".
std::string stock_heading(const Plan& plan, std::size_t stock, std::size_t patterns);

/// A lot as the report and the window name it: its name, or 未分批 for rows that name none.
std::string lot_name(const std::string& lot);

/// The line above a bar: "方案 1、4".
std::string pattern_numbers_text(const std::vector<std::size_t>& numbers);

/// What a segment of the bar is.
enum class SegmentKind { piece, kerf, remnant };

/// A stretch of the bar, drawn to scale.
struct BarSegment {
    SegmentKind kind = SegmentKind::piece;
    double x = 0.0;          ///< left edge
    double width = 0.0;      ///< never negative; the segments of a bar add up to its stock length
    Units length = 0;        ///< the length it stands for, scaled by Plan::decimals
    std::size_t order = 0;   ///< for a piece: its row, an index into Plan::order
    std::int64_t count = 1;  ///< for a piece: the pieces it stands for; more than 1 when pieces
                             ///< under 4 units wide are one block (length is then the block's)
};

/// Where a label sits.
enum class LabelPlace {
    inside,  ///< in its segments, on the bar
    beside,  ///< to the right of the bar's end, at the bar's height
    below,   ///< under the bar, on a line of its own lane, with a leader up to its segments
    count,   ///< the bar count "× N 支" beside the bar
    listed,  ///< under the bar in rows, in the order of the pieces from the left, without
             ///< leaders: for bars with too many labels to point at; the first is "由左至右："
};

/// What a label stands on, so that no cut line or hatching strikes through it.
enum class LabelPatch {
    none,     ///< nothing: it is off the bar, or inside one piece
    piece,    ///< the piece colour: inside over several pieces (and their cuts)
    remnant,  ///< the remnant's plain colour: on the hatched remnant
};

/// A text and the box it is drawn in, centred. Boxes of one drawing never overlap.
struct BarLabel {
    std::string text;  ///< as drawn: a long mark is shortened with "…"
    LabelPlace place = LabelPlace::inside;
    double x = 0.0, y = 0.0, width = 0.0, height = 0.0;  ///< the box
    std::size_t first_segment = 0, last_segment = 0;     ///< the segments it names
    bool vertical = false;  ///< the text runs upwards (turned a quarter left) through its box
    double leader_x = 0.0;  ///< for below: the leader runs at this x from the bar to the box
    int lane = 0;           ///< for below: 0 is the first line under the bar
    /// Painted first, over the box grown 2 units left and right and shrunk 1 top and bottom.
    LabelPatch patch = LabelPatch::none;
};

/// One bar, ready to paint: fill the segments (hatch the remnant), draw the cut lines across
/// the bar, the bar's outline, the leaders of labels below, then the labels; a label inside over
/// several segments, or on the remnant, on a patch of its segment's plain colour, so that no cut
/// line or hatching strikes through it.
struct BarDrawing {
    double width = 0.0, height = 0.0;  ///< the whole drawing, labels below included
    double bar_x = 0.0, bar_y = 0.0, bar_width = 0.0, bar_height = 0.0;  ///< the bar's outline
    std::vector<BarSegment> segments;        ///< left to right, without gaps, covering the bar
    std::vector<double> cuts;                ///< x of each cut, left to right
    double cut_top = 0.0, cut_bottom = 0.0;  ///< cut lines run across the bar from top to bottom
    std::vector<BarLabel> labels;            ///< the pieces', the remnant's, and last the count
};

/// Lays out one bar of a plan. Every bar of the plan shares one scale (the plan's longest stock
/// length fills the room left of the count), so bars compare by eye. Pieces run longest first;
/// a run of equal pieces too narrow to label one by one is labelled once ("600 B2 ×5"). A label
/// goes inside its segments if it fits (its mark shortened if need be), else beside the bar's end
/// (the last segment's only, when there is room before the count), else below.
/// The longest stock length the plan's patterns cut (1 when they cut none): every bar of the
/// plan is drawn on the scale that fits it.
Units longest_stock_cut(const Plan& plan);

BarDrawing draw_bar(const Plan& plan, const PlanPattern& pattern, const BarStyle& style,
                    const TextWidth& text_width);

/// The pieces of a bar in the order the shears cut them: longest first, equal lengths together
/// (one stop setting for all of them) and, among those, equal marks together; ties in row order.
std::vector<PatternPiece> in_cutting_order(const Plan& plan, std::vector<PatternPiece> pieces);

/// A bar as the report shows it: patterns that cut the same pieces (lengths and marks, in any
/// order and from any rows) from the same stock row drawn once, with their bars added up.
struct DistinctBar {
    PlanPattern pattern;               ///< times: the bars of all the patterns merged
    std::vector<std::size_t> numbers;  ///< the merged patterns, 1-based as in PLAN.CSV's 方案
};

/// The plan's patterns with identical bars merged, in the plan's order (grouped by stock).
std::vector<DistinctBar> distinct_bars(const Plan& plan);
/// The same, or nothing once out_of_time says so (asked every 1024 patterns).
std::optional<std::vector<DistinctBar>> distinct_bars(const Plan& plan,
                                                      const std::function<bool()>& out_of_time);

/// text cut at a character boundary and ended with "…" so that it is at most max_width wide;
/// text itself when it fits, "" when not even "…" fits.
std::string shortened_text(std::string_view text, double max_width, const TextWidth& text_width);

/// The count beside a bar: "× 75 支".
std::string bar_count_text(std::int64_t times);

/// The UTF-8 characters of text, each a printable code point with the combining marks that follow
/// it; a control character, and a byte that starts no valid sequence, is a character of its own.
std::vector<std::string_view> text_characters(std::string_view text);

}  // namespace rebarcut
