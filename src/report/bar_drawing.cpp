// Labels below the bar stand in lanes, with vertical leaders up to their segments. A leader must
// not run through the box of a label in a shallower lane, so a box that holds another label's
// leader (its x) lies deeper than that label. Boxes are chosen so that this order has no cycle:
// centred under the leader where no other leader is near; else ending at the leader (then it holds
// leaders to its left only), or starting at it (leaders to its right only) at the bar's left end
// or where two boxes would hold each other's leaders. Labels then take, in that order, the first
// lane below all labels whose leaders they hold where they keep a gap from the boxes of the lane.
// A fresh lane is always clear, so no two labels overlap; should a cycle remain, it is broken by
// a fresh lane, at worst a leader crossing a label.
//
// Crowded labels make that a staircase, one line per label. Turned upright a box is only a line
// wide and holds fewer leaders, so the same placing is tried upright when the lines pass 4 and
// kept if shorter. Past BarStyle::max_below_height the labels are listed in rows, in bar order.
#include "report/bar_drawing.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <unordered_map>

#include "plan/offcut.h"
#include "runtime/utf8.h"

namespace rebarcut {

namespace {

constexpr std::string_view ellipsis = "…";

/// A label that goes outside the bar, before it is given a place.
struct Outside {
    std::string text;
    double width = 0.0;
    double anchor = 0.0;
    std::size_t first = 0, last = 0;
};

bool is_combining(char32_t c) {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) ||
           (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) ||
           (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xFE20 && c <= 0xFE2F) || c == 0x200D ||
           (c >= 0xE0100 && c <= 0xE01EF);
}

/// The code point at text[i] and its length in bytes; 0 and 1 for a byte that starts no valid
/// sequence.
std::pair<char32_t, std::size_t> decode(std::string_view text, std::size_t i) {
    const Utf8Char c = utf8_char(text.substr(i));
    if (c.size == 0) return {0, 1};
    return {c.code, c.size};
}

// "2850 W1（1F） ×3": a piece's lot stands after its mark, as in the cut list, and is never
// shortened away: bars of two floors are cut months apart.
std::string label_text(const Plan& plan, Units length, std::string_view mark, std::string_view lot,
                       std::int64_t count) {
    std::string text = plain_decimal(length, plan.decimals);
    if (!mark.empty()) text.append(" ").append(mark);
    if (!lot.empty()) text.append("（").append(lot).append("）");
    if (count > 1) text.append(" ×").append(std::to_string(count));
    return text;
}

/// The mark shortened so that the label of length, mark, lot and count is at most max_width
/// wide, keeping at least one character of the mark; empty when even that does not fit.
std::string shortened_mark(const Plan& plan, Units length, std::string_view mark,
                           std::string_view lot, std::int64_t count, double max_width,
                           const TextWidth& text_width) {
    const double rest = text_width(label_text(plan, length, "", lot, count)) + text_width(" ");
    std::string cut = shortened_text(mark, max_width - rest, text_width);
    if (cut.size() <= ellipsis.size() && cut != mark) return {};
    return cut;
}

Units longest_stock(const Plan& plan, const PlanPattern& pattern, const BarStyle& style) {
    Units longest = style.scale_length > 0 ? style.scale_length : longest_stock_cut(plan);
    if (pattern.stock < plan.stock.size())
        longest = std::max(longest, plan.stock[pattern.stock].length);
    return std::max<Units>(longest, 1);
}

/// The pieces of one bar as runs of one order row (row, count) in cutting order
/// (in_cutting_order).
std::vector<std::pair<std::size_t, std::int64_t>> runs_of(const Plan& plan,
                                                          const PlanPattern& pattern) {
    std::vector<std::pair<std::size_t, std::int64_t>> runs;
    for (const PatternPiece& piece : in_cutting_order(plan, pattern.pieces))
        if (piece.order < plan.order.size() && piece.count > 0)
            runs.emplace_back(piece.order, piece.count);
    return runs;
}

/// Places the labels below the bar (sorted by anchor) in lanes; see the top of the file.
std::vector<BarLabel> place_below(const std::vector<Outside>& labels, const BarStyle& style,
                                  double top, bool vertical, int& lanes, double& bottom) {
    const std::size_t n = labels.size();
    // Turned labels stand closer: a turned line is as wide as its glyphs, without the leading.
    const double g = vertical ? style.gap / 4 : style.gap;
    const double upright = style.line_height - 4;
    // How wide a box is across the bar: the text's width, or its height when turned.
    auto extent = [&](std::size_t i) { return vertical ? upright : labels[i].width; };
    std::vector<double> start(n), end(n);
    // Whether an anchor is too near a box for a leader to pass it.
    auto holds = [&](std::size_t box, double anchor) {
        return anchor >= start[box] - g / 2 && anchor <= end[box] + g / 2;
    };
    auto set_box = [&](std::size_t i, double s) {
        start[i] = std::clamp(s, 0.0, std::max(0.0, style.width - extent(i)));
        end[i] = start[i] + extent(i);
    };
    auto holds_other = [&](std::size_t i) {
        for (std::size_t j = 0; j < n; ++j)
            if (j != i && holds(i, labels[j].anchor)) return true;
        return false;
    };
    // A box centred under its leader if no other leader is that near; else ending at its leader
    // (it then only holds leaders to its left), or, at the bar's left end or where that would
    // make two boxes hold each other's leaders, starting at it (holding leaders to its right).
    std::vector<bool> starts_at_leader(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        const Outside& o = labels[i];
        const double w = extent(i);
        set_box(i, o.anchor - w / 2);
        if (!holds_other(i)) continue;
        set_box(i, o.anchor - w);
        bool mutual = o.anchor < w;
        for (std::size_t l = 0; l < i && !mutual; ++l)
            mutual = starts_at_leader[l] && holds(i, labels[l].anchor) && holds(l, o.anchor);
        if (mutual) {
            starts_at_leader[i] = true;
            set_box(i, o.anchor);
        }
    }
    // A box that holds a leader lies deeper than that leader's label: lanes in topological order.
    std::vector<std::vector<std::size_t>> deeper(n);
    std::vector<int> waiting(n, 0);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j)
            if (i != j && holds(i, labels[j].anchor)) {
                deeper[j].push_back(i);
                ++waiting[i];
            }
    std::vector<int> lane(n, -1), least(n, 0);
    std::vector<std::vector<std::size_t>> by_lane;
    for (std::size_t placed = 0; placed < n; ++placed) {
        std::size_t next = n;
        for (std::size_t i = 0; i < n && next == n; ++i)
            if (lane[i] < 0 && waiting[i] == 0) next = i;
        // Boxes that hold each other's leaders cannot both be right: take the leftmost, deepest.
        if (next == n) {
            for (std::size_t i = 0; i < n && next == n; ++i)
                if (lane[i] < 0) next = i;
            least[next] = static_cast<int>(by_lane.size());
        }
        int k = least[next];
        for (;; ++k) {
            if (k >= static_cast<int>(by_lane.size()))
                by_lane.resize(static_cast<std::size_t>(k) + 1);
            bool clear = true;
            for (std::size_t j : by_lane[static_cast<std::size_t>(k)])
                if (start[next] < end[j] + g && start[j] < end[next] + g) clear = false;
            if (clear) break;
        }
        lane[next] = k;
        by_lane[static_cast<std::size_t>(k)].push_back(next);
        for (std::size_t i : deeper[next]) {
            --waiting[i];
            least[i] = std::max(least[i], k + 1);
        }
    }
    lanes = static_cast<int>(by_lane.size());
    // A lane is a line of text, or as tall as its longest turned label.
    std::vector<double> lane_top(by_lane.size() + 1, top);
    for (std::size_t k = 0; k < by_lane.size(); ++k) {
        double height = style.line_height;
        if (vertical) {
            height = 0.0;
            for (std::size_t i : by_lane[k]) height = std::max(height, labels[i].width);
            height += style.gap / 2;
        }
        lane_top[k + 1] = lane_top[k] + height;
    }
    bottom = lane_top.back();
    std::vector<BarLabel> out;
    for (std::size_t i = 0; i < n; ++i) {
        BarLabel label;
        label.text = labels[i].text;
        label.place = LabelPlace::below;
        label.vertical = vertical;
        label.x = start[i];
        label.y = lane_top[static_cast<std::size_t>(lane[i])];
        label.width = vertical ? upright : labels[i].width;
        label.height = vertical ? labels[i].width : style.line_height;
        label.first_segment = labels[i].first;
        label.last_segment = labels[i].last;
        label.leader_x = labels[i].anchor;
        label.lane = lane[i];
        out.push_back(std::move(label));
    }
    return out;
}

}  // namespace

std::vector<std::string_view> text_characters(std::string_view text) {
    std::vector<std::string_view> chars;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t start = i;
        const auto [base, size] = decode(text, i);
        i += size;
        // Marks combine with a printable character only, so a control or a stray byte stays alone.
        while (base >= 0x20 && base != 0x7F && i < text.size()) {
            auto [c, n] = decode(text, i);
            if (!is_combining(c)) break;
            i += n;
        }
        chars.push_back(text.substr(start, i - start));
    }
    return chars;
}

std::string shortened_text(std::string_view text, double max_width, const TextWidth& text_width) {
    if (text_width(text) <= max_width) return std::string(text);
    const double room = max_width - text_width(ellipsis);
    if (room < 0) return {};
    // Widths only grow with more characters, so the longest prefix that fits is found by halving.
    const std::vector<std::string_view> chars = text_characters(text);
    std::size_t lo = 0, hi = chars.size();
    auto prefix = [&](std::size_t n) {
        return n == 0 ? std::string_view{}
                      : text.substr(0, static_cast<std::size_t>(chars[n - 1].data() +
                                                                chars[n - 1].size() - text.data()));
    };
    while (lo < hi) {
        const std::size_t mid = (lo + hi + 1) / 2;
        if (text_width(prefix(mid)) <= room)
            lo = mid;
        else
            hi = mid - 1;
    }
    std::string out(prefix(lo));
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out.append(ellipsis);
}

Units longest_stock_cut(const Plan& plan) {
    Units longest = 0;
    for (const PlanPattern& p : plan.patterns)
        if (p.stock < plan.stock.size()) longest = std::max(longest, plan.stock[p.stock].length);
    return std::max<Units>(longest, 1);
}

std::string bar_count_text(std::int64_t times) { return "× " + std::to_string(times) + " 支"; }

std::vector<HatchLine> hatch_lines(double x0, double y0, double x1, double y1) {
    // Lines x + y = k for k on the spacing's grid, clipped to the rectangle.
    const double spacing = bar_look.hatch_spacing;
    std::vector<HatchLine> lines;
    for (double k = std::ceil((x0 + y0) / spacing) * spacing; k < x1 + y1; k += spacing) {
        const double from = std::max(x0, k - y1), to = std::min(x1, k - y0);
        if (to - from < 0.3) continue;
        lines.push_back({from, k - from, to, k - to});
    }
    return lines;
}

std::string stock_heading(const Plan& plan, std::size_t stock, std::size_t patterns) {
    const StockRow& row = plan.stock[stock];
    // Cut by lot, each lot's bars are a group of their own; an earlier lot's offcuts say whose.
    return (row.lot.empty() ? std::string() : lot_name(row.lot) + "　") + "供給尺寸 " +
           plain_decimal(row.length, plan.decimals) +
           (row.offcut_of.empty() ? std::string() : "（" + lot_name(row.offcut_of) + " 餘料）") +
           "：" + std::to_string(bars_of_stock(plan, stock)) + " 支，" + std::to_string(patterns) +
           " 種切法";
}

std::string lot_name(const std::string& lot) { return lot.empty() ? "未分批" : lot; }

std::string pattern_numbers_text(const std::vector<std::size_t>& numbers) {
    std::string text = "方案 ";
    for (std::size_t k = 0; k < numbers.size(); ++k)
        text.append(k ? "、" : "").append(std::to_string(numbers[k]));
    return text;
}

BarDrawing draw_bar(const Plan& plan, const PlanPattern& pattern, const BarStyle& style,
                    const TextWidth& text_width) {
    BarDrawing d;
    d.width = style.width;
    const double overhang = 4.0;
    d.bar_y = overhang;
    d.bar_height = style.bar_height;
    d.cut_top = d.bar_y - overhang + 1;
    d.cut_bottom = d.bar_y + d.bar_height + overhang - 1;

    // Every bar of the plan on one scale; the count column is as wide as the plan's largest count.
    const double count_width = text_width(bar_count_text(std::max<std::int64_t>(plan.bars, 1)));
    const double count_x = std::max(0.0, style.width - count_width);
    const double room = std::max(1.0, count_x - style.gap);
    const double scale = room / static_cast<double>(longest_stock(plan, pattern, style));
    const Units stock =
        pattern.stock < plan.stock.size() ? plan.stock[pattern.stock].length : Units{0};
    d.bar_width = static_cast<double>(std::max<Units>(stock, 0)) * scale;

    // Segments, in exact units first so that they add up to the stock length.
    const auto runs = runs_of(plan, pattern);
    const Units kerf = std::max<Units>(plan.kerf, 0);
    const Units end = std::max<Units>(stock, 0);
    Units at = 0;
    auto add = [&](SegmentKind kind, Units length, std::size_t order, std::int64_t count) {
        const Units from = std::clamp<Units>(at, 0, end);
        const Units to = std::clamp<Units>(at + length, from, end);
        at = to;
        d.segments.push_back({kind, static_cast<double>(from) * scale,
                              static_cast<double>(to - from) * scale, length, order, count});
    };
    struct RunSegments {
        std::size_t row = 0, first = 0, last = 0;  // segments of the run's pieces
        std::int64_t count = 0;
        double from = 0.0, to = 0.0;  // where the run's pieces lie
    };
    std::vector<RunSegments> run_segments;
    bool first_piece = true;
    bool in_block = false;  // the last segment is a block that more narrow pieces join
    for (const auto& [row, count] : runs) {
        const Units length = plan.order[row].length;
        RunSegments rs{row, 0, 0, count};
        // Pieces too narrow to tell apart, of one row or of several, are one block: cut lines that
        // close would be a smear. Saturates: the block is clamped to the bar anyway.
        const bool narrow = static_cast<double>(length + kerf) * scale < 4.0;
        if (narrow) {
            const Units step = std::max<Units>(length + kerf, 1);
            const Units inner =
                count > end / step + 1 ? end + 1 : count * length + (count - 1) * kerf;
            if (in_block) {
                BarSegment& block = d.segments.back();
                const Units from = std::clamp<Units>(at + kerf, 0, end);
                at = std::clamp<Units>(at + kerf + inner, at, end);
                rs.from = static_cast<double>(from) * scale;
                block.width = static_cast<double>(at) * scale - block.x;
                block.length += kerf + inner;
                block.count += count;
            } else {
                if (!first_piece && kerf > 0) add(SegmentKind::kerf, kerf, 0, 1);
                rs.from = static_cast<double>(at) * scale;
                add(SegmentKind::piece, inner, row, count);
            }
            rs.first = rs.last = d.segments.size() - 1;
            rs.to = static_cast<double>(at) * scale;
            first_piece = false;
            in_block = true;
            run_segments.push_back(rs);
            continue;
        }
        in_block = false;
        for (std::int64_t k = 0; k < count; ++k) {
            if (!first_piece && kerf > 0) add(SegmentKind::kerf, kerf, 0, 1);
            first_piece = false;
            if (k == 0) {
                rs.first = d.segments.size();
                rs.from = static_cast<double>(at) * scale;
            }
            rs.last = d.segments.size();
            add(SegmentKind::piece, length, row, 1);
        }
        rs.to = static_cast<double>(at) * scale;
        run_segments.push_back(rs);
    }
    if (at < end) {
        if (!runs.empty() && kerf > 0) add(SegmentKind::kerf, std::min(kerf, end - at), 0, 1);
        if (at < end) {
            add(SegmentKind::remnant, end - at, 0, 1);
            d.segments.back().length = pattern.remnant;
        }
    }
    for (std::size_t i = 0; i + 1 < d.segments.size(); ++i) {
        const BarSegment& s = d.segments[i];
        if (s.kind == SegmentKind::kerf)
            d.cuts.push_back(s.x + s.width / 2);
        else if (d.segments[i + 1].kind != SegmentKind::kerf)
            d.cuts.push_back(s.x + s.width);
    }
    if (!d.segments.empty() && d.segments.back().kind == SegmentKind::kerf)
        d.cuts.push_back(d.segments.back().x + d.segments.back().width / 2);

    const double text_y = d.bar_y + (d.bar_height - style.line_height) / 2;
    // A label centred at centre, on the bar, naming segments first to last.
    auto inside = [&](std::string text, std::size_t first, std::size_t last, double centre) {
        BarLabel label;
        label.width = text_width(text);
        label.text = std::move(text);
        label.place = LabelPlace::inside;
        label.x = centre - label.width / 2;
        label.y = text_y;
        label.height = style.line_height;
        label.first_segment = first;
        label.last_segment = last;
        d.labels.push_back(std::move(label));
    };
    auto fits = [&](const std::string& text, double width) {
        return !text.empty() && text_width(text) + 2 * style.padding <= width;
    };

    std::vector<Outside> outside;
    for (const RunSegments& rs : run_segments) {
        const OrderRow& row = plan.order[rs.row];
        const std::size_t first = rs.first, last = rs.last;
        const bool one_by_one = d.segments[first].count == 1;
        double each = d.segments[first].width;
        for (std::size_t i = first; i <= last; ++i)
            if (d.segments[i].kind == SegmentKind::piece)
                each = std::min(each, d.segments[i].width);
        const double run = rs.to - rs.from;
        const std::int64_t n = rs.count;
        auto each_inside = [&](const std::string& text) {
            for (std::size_t i = first; i <= last; ++i)
                if (d.segments[i].kind == SegmentKind::piece)
                    inside(text, i, i, d.segments[i].x + d.segments[i].width / 2);
        };
        auto shortened = [&](std::int64_t count, double width) -> std::string {
            if (row.mark.empty()) return {};
            const std::string m = shortened_mark(plan, row.length, row.mark, row.row_group, count,
                                                 width - 2 * style.padding, text_width);
            return m.empty() ? m : label_text(plan, row.length, m, row.row_group, count);
        };
        const std::string one = label_text(plan, row.length, row.mark, row.row_group, 1);
        const std::string all = label_text(plan, row.length, row.mark, row.row_group, n);
        std::string s, r;
        if (one_by_one && fits(one, each)) {
            each_inside(one);
        } else if (n > 1 && fits(all, run)) {
            inside(all, first, last, (rs.from + rs.to) / 2);
        } else if (one_by_one && fits(s = shortened(1, each), each)) {
            each_inside(s);
        } else if (n > 1 && fits(r = shortened(n, run), run)) {
            inside(r, first, last, (rs.from + rs.to) / 2);
        } else {
            const std::string m = row.mark.empty()
                                      ? std::string()
                                      : shortened_mark(plan, row.length, row.mark, row.row_group, n,
                                                       style.max_label_width, text_width);
            std::string text = label_text(plan, row.length, m, row.row_group, n);
            outside.push_back({text, text_width(text), (rs.from + rs.to) / 2, first, last});
        }
    }
    const std::size_t last_segment = d.segments.empty() ? 0 : d.segments.size() - 1;
    if (!d.segments.empty() && d.segments.back().kind == SegmentKind::remnant &&
        pattern.remnant > 0) {
        const BarSegment& r = d.segments.back();
        std::string text =
            is_offcut(plan, pattern, style.offcut)
                ? "餘料 " + plain_decimal(leftover_length(plan, pattern), plan.decimals)
                : "殘料 " + plain_decimal(pattern.remnant, plan.decimals);
        if (fits(text, r.width))
            inside(text, last_segment, last_segment, r.x + r.width / 2);
        else
            outside.push_back(
                {text, text_width(text), r.x + r.width / 2, last_segment, last_segment});
    }

    // The label of the bar's last segment may stand beside the bar, before the count.
    const double bar_end = d.bar_x + d.bar_width;
    if (!outside.empty() && outside.back().last == last_segment &&
        bar_end + 2 * style.gap + outside.back().width <= count_x) {
        const Outside& o = outside.back();
        BarLabel label;
        label.text = o.text;
        label.place = LabelPlace::beside;
        label.x = bar_end + style.gap;
        label.y = text_y;
        label.width = o.width;
        label.height = style.line_height;
        label.first_segment = o.first;
        label.last_segment = o.last;
        d.labels.push_back(std::move(label));
        outside.pop_back();
    }

    // Many labels crowded under a bar stack up in a deep staircase of lines; turned upright they
    // are narrow, and take that when it is shorter.
    const double below_top = d.bar_y + d.bar_height + style.gap;
    int lanes = 0;
    double bottom = below_top;
    std::vector<BarLabel> below = place_below(outside, style, below_top, false, lanes, bottom);
    if (lanes > 4) {
        int upright_lanes = 0;
        double upright_bottom = below_top;
        std::vector<BarLabel> upright =
            place_below(outside, style, below_top, true, upright_lanes, upright_bottom);
        if (upright_bottom < bottom) {
            below = std::move(upright);
            bottom = upright_bottom;
        }
    }
    if (bottom - below_top > style.max_below_height) {
        // Too many to point at: list them, in their order on the bar.
        below.clear();
        double x = 0.0, y = below_top;
        auto list = [&](std::string text, double width, std::size_t first, std::size_t last) {
            if (x > 0.0 && x + width > style.width) {
                x = 0.0;
                y += style.line_height;
            }
            BarLabel label;
            label.text = std::move(text);
            label.place = LabelPlace::listed;
            label.x = x;
            label.y = y;
            label.width = width;
            label.height = style.line_height;
            label.first_segment = first;
            label.last_segment = last;
            below.push_back(std::move(label));
            x += width + style.gap;
        };
        list("由左至右：", text_width("由左至右："), 0, last_segment);
        for (const Outside& o : outside) list(o.text, o.width, o.first, o.last);
        bottom = y + style.line_height;
    }
    for (BarLabel& l : below) d.labels.push_back(std::move(l));

    BarLabel count;
    count.text = bar_count_text(pattern.times);
    count.place = LabelPlace::count;
    count.width = text_width(count.text);
    count.x = count_x;
    count.y = text_y;
    count.height = style.line_height;
    count.first_segment = 0;
    count.last_segment = last_segment;
    d.labels.push_back(std::move(count));

    d.height = outside.empty() ? d.bar_y + d.bar_height + overhang : bottom + 2;
    for (BarLabel& l : d.labels) {
        if (l.place != LabelPlace::inside) continue;
        if (d.segments[l.first_segment].kind == SegmentKind::remnant)
            l.patch = LabelPatch::remnant;
        else if (l.first_segment != l.last_segment)
            l.patch = LabelPatch::piece;
    }
    return d;
}

namespace {

// A piece as a bar shows it: its length, mark and lot.
using Piece = std::tuple<Units, std::string_view, std::string_view>;

struct PieceHash {
    std::size_t operator()(const Piece& p) const {
        const std::size_t h = std::hash<Units>{}(std::get<0>(p)) * 31 +
                              std::hash<std::string_view>{}(std::get<1>(p));
        return h * 31 + std::hash<std::string_view>{}(std::get<2>(p));
    }
};

// A number for each order row, the same for rows of one length, mark and lot: the same piece
// for the shears, but not for the yard when the lots differ. The bars' keys hold these rather
// than copies of the texts.
// Nothing once out_of_time says so.
std::optional<std::vector<std::uint32_t>> piece_numbers(const Plan& plan,
                                                        const std::function<bool()>& out_of_time) {
    std::unordered_map<Piece, std::uint32_t, PieceHash> number;
    number.reserve(plan.order.size());
    std::vector<std::uint32_t> of(plan.order.size());
    for (std::size_t r = 0; r < plan.order.size(); ++r) {
        if (r % 4096 == 0 && out_of_time()) return std::nullopt;
        const OrderRow& o = plan.order[r];
        of[r] = number.emplace(Piece{o.length, o.mark, o.row_group},
                               static_cast<std::uint32_t>(number.size()))
                    .first->second;
    }
    return of;
}

}  // namespace

std::vector<DistinctBar> distinct_bars(const Plan& plan) {
    return *distinct_bars(plan, [] { return false; });
}

std::optional<std::vector<DistinctBar>> distinct_bars(const Plan& plan,
                                                      const std::function<bool()>& out_of_time) {
    // A bar is its stock row, its pieces (by the number of their length, mark and lot, in
    // cutting order, runs of one piece added up) and its remnant. At 10^6 patterns a map of
    // such keys took seconds to fill and tenths to free: the bars found keep their pieces in one
    // array, found again by an open-addressed table of their hashes.
    const std::optional<std::vector<std::uint32_t>> numbers = piece_numbers(plan, out_of_time);
    if (!numbers) return std::nullopt;
    const std::vector<std::uint32_t>& piece_number = *numbers;
    struct Found {
        std::size_t first_pattern, from, to;
        std::uint64_t hash;
    };
    std::vector<std::pair<std::uint32_t, std::int64_t>> flat;
    std::vector<Found> found;
    std::vector<std::size_t> bar_of(plan.patterns.size());
    std::size_t slots = 16;
    while (slots < 2 * plan.patterns.size()) slots *= 2;
    std::vector<std::uint32_t> table(slots, 0);  // 1 + an index of found, 0 for none
    std::vector<std::pair<std::uint32_t, std::int64_t>> pieces;
    for (std::size_t i = 0; i < plan.patterns.size(); ++i) {
        if (i % 1024 == 0 && out_of_time()) return std::nullopt;
        const PlanPattern& p = plan.patterns[i];
        pieces.clear();
        for (const auto& [row, count] : runs_of(plan, p)) {
            const std::uint32_t piece = piece_number[row];
            if (!pieces.empty() && pieces.back().first == piece)
                pieces.back().second += count;
            else
                pieces.push_back({piece, count});
        }
        std::uint64_t h = 0xCBF29CE484222325ULL;
        const auto mix = [&](std::uint64_t v) { h = (h ^ v) * 0x100000001B3ULL; };
        mix(p.stock);
        mix(static_cast<std::uint64_t>(p.remnant));
        for (const auto& [piece, count] : pieces) {
            mix(piece);
            mix(static_cast<std::uint64_t>(count));
        }
        h ^= h >> 29;
        const auto same = [&](const Found& f) {
            const PlanPattern& q = plan.patterns[f.first_pattern];
            return f.hash == h && q.stock == p.stock && q.remnant == p.remnant &&
                   std::equal(flat.begin() + static_cast<std::ptrdiff_t>(f.from),
                              flat.begin() + static_cast<std::ptrdiff_t>(f.to), pieces.begin(),
                              pieces.end());
        };
        std::size_t slot = h & (slots - 1);
        while (table[slot] != 0 && !same(found[table[slot] - 1])) slot = (slot + 1) & (slots - 1);
        if (table[slot] == 0) {
            found.push_back({i, flat.size(), flat.size() + pieces.size(), h});
            flat.insert(flat.end(), pieces.begin(), pieces.end());
            table[slot] = static_cast<std::uint32_t>(found.size());
        }
        bar_of[i] = table[slot] - 1;
    }
    std::vector<DistinctBar> bars(found.size());
    for (std::size_t k = 0; k < found.size(); ++k) {
        bars[k].pattern = plan.patterns[found[k].first_pattern];
        bars[k].pattern.times = 0;
    }
    for (std::size_t i = 0; i < plan.patterns.size(); ++i) {
        DistinctBar& bar = bars[bar_of[i]];
        bar.pattern.times += plan.patterns[i].times;
        bar.numbers.push_back(i + 1);
    }
    std::stable_sort(bars.begin(), bars.end(), [](const DistinctBar& a, const DistinctBar& b) {
        return a.pattern.stock < b.pattern.stock;
    });
    return bars;
}

std::vector<PatternPiece> in_cutting_order(const Plan& plan, std::vector<PatternPiece> pieces) {
    std::erase_if(pieces, [&](const PatternPiece& p) { return p.order >= plan.order.size(); });
    std::sort(pieces.begin(), pieces.end(),
              [](const PatternPiece& a, const PatternPiece& b) { return a.order < b.order; });
    // Each mark of a length ranks where it first comes in row order.
    std::map<std::pair<Units, std::string_view>, std::size_t> rank;
    for (const PatternPiece& p : pieces)
        rank.emplace(
            std::make_pair(plan.order[p.order].length, std::string_view(plan.order[p.order].mark)),
            rank.size());
    const auto key = [&](const PatternPiece& p) {
        const OrderRow& o = plan.order[p.order];
        return std::make_pair(-o.length, rank.at({o.length, std::string_view(o.mark)}));
    };
    std::stable_sort(pieces.begin(), pieces.end(),
                     [&](const PatternPiece& a, const PatternPiece& b) { return key(a) < key(b); });
    return pieces;
}

}  // namespace rebarcut
