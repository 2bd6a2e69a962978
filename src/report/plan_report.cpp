#include "report/plan_report.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>

#include "files/replacing_file.h"
#include "files/stoppable_io.h"
#include "report/cut_list.h"
#include "report/html_escape.h"
#include "report/job_summary.h"
#include "report/setup_tradeoff_report.h"
#include "report/text_width_estimate.h"
#include "report/tonnage.h"

namespace rebarcut {

namespace {

// A4 is 210 mm wide; 15 mm margins leave 180 mm, 680 CSS pixels. The page's margins hold the
// job's title and the page number on every page.
constexpr std::string_view style_sheet = R"(
html { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
body { font-family: "DejaVu Sans", "Noto Sans CJK TC", "Microsoft JhengHei", "PingFang TC",
       "AR PL UKai TW", sans-serif; font-size: 13px; color: #000; background: #fff;
       max-width: 680px; margin: 0 auto; padding: 12px 8px; }
@media print { body { max-width: none; padding: 0; } }
h1 { font-size: 20px; margin: 0 0 2px; }
p.meta { margin: 0 0 12px; color: #333; }
table.summary { border-collapse: collapse; margin: 0 0 8px; }
table.summary th { text-align: left; font-weight: normal; color: #333; padding: 2px 18px 2px 0;
                   vertical-align: top; white-space: nowrap; }
table.summary td { padding: 2px 0; }
.optimal { font-weight: bold; }
.shortage { color: #b00000; font-weight: bold; }
section.size { break-before: page; }
h2.size { font-size: 18px; margin: 0 0 8px; }
h2 { font-size: 16px; margin: 18px 0 8px; padding-bottom: 2px; border-bottom: 1px solid #000;
     break-after: avoid; }
div.pattern { break-inside: avoid; margin: 0 0 8px; }
div.pattern p { font-size: 12px; color: #333; margin: 0 0 1px; }
section.cuts { break-before: page; }
/* A right border on the margin's very edge falls between pixels on screen and looks cut. */
table.cuts { border-collapse: separate; border-spacing: 0; width: calc(100% - 1px);
             margin: 0 0 12px; font-size: 12px; border-top: 1px solid #999; border-left: 1px solid #999; }
table.cuts th, table.cuts td { border-right: 1px solid #999; border-bottom: 1px solid #999;
                               padding: 2px 5px; text-align: left; vertical-align: top; }
table.cuts th { background: #eee; font-weight: normal; }
table.cuts tr { break-inside: avoid; }
table.cuts tr.many { break-inside: auto; }
table.cuts td.many { column-count: 3; column-gap: 14px; }
table.cuts td.n { text-align: right; white-space: nowrap; }
table.cuts td.kept { font-weight: bold; }
tr.short td { color: #b00000; font-weight: bold; }
svg { display: block; max-width: 100%; height: auto; overflow: visible; }
svg text { font-size: 12px; dominant-baseline: central; text-anchor: middle; fill: #000; }
svg text.count { text-anchor: start; }
)";

// A CSS string of UTF-8 text: quotes, backslashes and line ends escaped, and "<" too, so that
// the text cannot end the style element.
std::string css_string(std::string_view text) {
    // Bytes are read as unsigned so that those of a multi-byte UTF-8 character, which are 0x80 or
    // more, fail the test for control characters and pass through unchanged.
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\' || c == '<' || c < 0x20 || c == 0x7f) {
            char buf[8];
            // The space after the digits ends the escape. Without it CSS would take following hex
            // digits into the number: a quote before "A" must give \22 A, as \22A names another
            // character. CSS swallows the space, so it does not print.
            std::snprintf(buf, sizeof buf, "\\%x ", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// The page box: A4, the title at the top left, the date at the top right, the page number
// at the bottom.
std::string page_css(std::string_view title, std::string_view date) {
    // Title and date must arrive here unescaped and go through css_string only. A style element
    // does not decode HTML entities, so a title escaped for HTML would print its entities in the
    // page margin.
    return "@page { size: A4; margin: 14mm 15mm;\n"
           "  @top-left { content: " +
           css_string(title) +
           "; font-size: 9pt; color: #333; }\n"
           "  @top-right { content: " +
           css_string(std::string("鋼筋下料計畫 ") + std::string(date)) +
           "; font-size: 9pt; color: #333; }\n"
           "  @bottom-center { content: \"第 \" counter(page) \" 頁，共 \" counter(pages) \" 頁\";"
           " font-size: 9pt; color: #333; }\n}\n";
}

/// A coordinate with at most two decimals, no trailing zeros. to_chars rounds as printf's "%.2f"
/// does, at a fraction of its cost: a long plan's report writes millions of them.
std::string coordinate(double x) {
    char buf[400];  // any double in fixed notation
    std::string s(buf, std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 2).ptr);
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
}

// The bar's look in CSS, from the one look the window paints too.
std::string bar_look_css() {
    const auto colour = [](unsigned rgb) {
        char buf[16];
        // The zero padding matters: 0xff has to come out as #0000ff, because #ff is not a CSS
        // colour.
        std::snprintf(buf, sizeof buf, "#%06x", rgb);
        return std::string(buf);
    };
    const BarLook& l = bar_look;
    // The patch behind a label shares the piece's fill, so that on a piece it blends in while
    // covering the lines under the text.
    return "svg .piece, svg .patch { fill: " + colour(l.piece) + "; }\n" +
           "svg .kerf { fill: " + colour(l.kerf) + "; }\n" +
           "svg .remnant { fill: " + colour(l.remnant) + "; }\n" +
           "svg .hatch { stroke: " + colour(l.hatch) +
           "; stroke-width: " + coordinate(l.hatch_width) + "; }\n" +
           "svg .outline { fill: none; stroke: " + colour(l.line) + "; stroke-width: 1; }\n" +
           "svg .cut { stroke: " + colour(l.line) + "; stroke-width: " + coordinate(l.cut_width) +
           "; shape-rendering: crispEdges; }\n" + "svg .leader { stroke: " + colour(l.leader) +
           "; stroke-width: " + coordinate(l.leader_width) + "; }\n";
}

// Takes the decimals from the plan, so a length in a drawing's tooltip reads the same as in that
// plan's cut list. The result is not HTML escaped.
std::string length(const Plan& plan, Units units) { return plain_decimal(units, plan.decimals); }

void append_summary(std::string& out, const std::vector<SummaryRow>& rows) {
    out.append("<table class=\"summary\">\n");
    for (const SummaryRow& r : rows) {
        std::string value;
        // Each line is escaped before it is joined. Escaping the joined value instead would turn
        // the break tags into visible text.
        for (const std::string& line : r.lines)
            value.append(value.empty() ? "" : "<br>").append(html_escaped(line));
        // The styling spans go round text that is already escaped, so they have to come after the
        // loop above. A quality row is set in bold only when it is marked as proven.
        if (r.kind == SummaryKind::quality && r.proven)
            value = "<span class=\"optimal\">" + value + "</span>";
        if (r.kind == SummaryKind::shortage)
            value = "<span class=\"shortage\">" + value + "</span>";
        out.append("<tr><th>" + html_escaped(r.title) + "</th><td>" + value + "</td></tr>\n");
    }
    out.append("</table>\n");
}

/// Hatches a rectangle. Drawn as lines, not an SVG pattern: Chromium prints a pattern as an image
/// for every use, which makes a long plan's PDF slow and heavy.
void append_hatch(std::string& out, double x0, double y0, double x1, double y1) {
    std::string path;
    for (const HatchLine& l : hatch_lines(x0, y0, x1, y1)) {
        // All the lines go into one path, each as a move and a draw: a line from (0, 5) to (5, 0)
        // adds "M0 5L5 0".
        path.append("M").append(coordinate(l.x0)).append(" ").append(coordinate(l.y0));
        path.append("L").append(coordinate(l.x1)).append(" ").append(coordinate(l.y1));
    }
    // A rectangle that gets no hatch lines adds no element at all, rather than an empty path.
    if (!path.empty()) out.append("<path class=\"hatch\" d=\"" + path + "\"/>\n");
}

/// Draws one bar as SVG.
void append_svg(std::string& out, const BarDrawing& d, const Plan& plan) {
    const std::string w = coordinate(d.width), h = coordinate(d.height);
    out.append("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h +
               "\" viewBox=\"0 0 " + w + " " + h + "\">\n");
    const std::string y = coordinate(d.bar_y), bh = coordinate(d.bar_height);
    for (const BarSegment& s : d.segments) {
        out.append("<rect x=\"" + coordinate(s.x) + "\" y=\"" + y + "\" width=\"" +
                   coordinate(s.width) + "\" height=\"" + bh + "\"");
        if (s.kind == SegmentKind::piece) out.append(" class=\"piece\"");
        if (s.kind == SegmentKind::kerf) out.append(" class=\"kerf\"");
        if (s.kind == SegmentKind::remnant) out.append(" class=\"remnant\"");
        out.append("><title>");
        if (s.kind == SegmentKind::piece) {
            out.append(html_escaped(length(plan, plan.order[s.order].length)));
            if (!plan.order[s.order].mark.empty())
                out.append(" ").append(html_escaped(plan.order[s.order].mark));
            if (!plan.order[s.order].row_group.empty())
                out.append("（").append(html_escaped(plan.order[s.order].row_group)).append("）");
            if (s.count > 1) out.append(" ×").append(std::to_string(s.count));
        } else if (s.kind == SegmentKind::kerf) {
            out.append("鋸縫 ").append(length(plan, s.length));
        } else {
            out.append("殘料 ").append(length(plan, s.length));
        }
        out.append("</title></rect>\n");
        if (s.kind == SegmentKind::remnant)
            append_hatch(out, s.x, d.bar_y, s.x + s.width, d.bar_y + d.bar_height);
    }
    for (double x : d.cuts)
        out.append("<line class=\"cut\" x1=\"" + coordinate(x) + "\" x2=\"" + coordinate(x) +
                   "\" y1=\"" + coordinate(d.cut_top) + "\" y2=\"" + coordinate(d.cut_bottom) +
                   "\"/>\n");
    out.append("<rect class=\"outline\" x=\"" + coordinate(d.bar_x) + "\" y=\"" + y +
               "\" width=\"" + coordinate(d.bar_width) + "\" height=\"" + bh + "\"/>\n");
    const std::string bottom = coordinate(d.bar_y + d.bar_height);
    for (const BarLabel& l : d.labels)
        if (l.place == LabelPlace::below)
            out.append("<line class=\"leader\" x1=\"" + coordinate(l.leader_x) + "\" x2=\"" +
                       coordinate(l.leader_x) + "\" y1=\"" + bottom + "\" y2=\"" +
                       coordinate(l.y + 1) + "\"/>\n");
    for (const BarLabel& l : d.labels) {
        const bool count = l.place == LabelPlace::count;
        if (l.patch != LabelPatch::none)
            out.append(std::string("<rect class=\"") +
                       (l.patch == LabelPatch::remnant ? "remnant" : "patch") + "\" x=\"" +
                       coordinate(l.x - 2) + "\" y=\"" + coordinate(l.y + 1) + "\" width=\"" +
                       coordinate(l.width + 4) + "\" height=\"" + coordinate(l.height - 2) +
                       "\"/>\n");
        out.append("<text");
        if (count) out.append(" class=\"count\"");
        const std::string tx = coordinate(count ? l.x : l.x + l.width / 2);
        const std::string ty = coordinate(l.y + l.height / 2);
        if (l.vertical) out.append(" transform=\"rotate(-90 " + tx + " " + ty + ")\"");
        out.append(" x=\"" + tx + "\" y=\"" + ty + "\">" + html_escaped(l.text) + "</text>\n");
    }
    out.append("</svg>\n");
}

}  // namespace

BarStyle report_bar_style() {
    BarStyle style;
    // Keep this equal to the body's max-width in style_sheet. A drawing wider than the page would
    // be scaled down by the svg rule there, its label text included.
    style.width = 680.0;
    return style;
}

namespace {

/// Hands the text made so far on once it is long enough, and empties it.
using Spill = std::function<void(std::string&)>;

// Where the report ends when its time runs out (page_limits.h): the first thing it leaves out.
struct ReportEnd {
    const PageLimits& limits;
    bool cut = false;
    std::string first_left_out;

    /// Whether the report ends before what `what` names, which it then names as the first left
    /// out. Throws RunError stopped on a stop.
    bool before(const std::function<std::string()>& what) {
        if (!cut && limits.out_of_time()) {
            cut = true;
            first_left_out = what();
        }
        return cut;
    }
    /// Ends the report before what `what` names, unless it has ended already.
    void cut_before(std::string what) {
        if (cut) return;
        cut = true;
        first_left_out = std::move(what);
    }
};

// "D13 " or nothing: a size's name before what the report names in it.
std::string size_prefix(const JobSize& size) {
    return size.size.empty() ? std::string() : size.size + " ";
}

// A piece of the report is handed on once it holds this much: a long plan's report is hundreds
// of megabytes, which need not be held at once.
constexpr std::size_t report_piece_bytes = 1 << 20;

// The bars of one size, one section per stock length.
void append_bars(std::string& out, const JobPlan& job, const JobSize& size,
                 const std::vector<DistinctBar>& bars, const Spill& spill, ReportEnd& report_end) {
    const Plan& plan = size.plan;
    BarStyle style = report_bar_style();
    style.offcut = job.offcut;
    style.scale_length = longest_stock_cut(plan);
    const TextWidth text_width = [](std::string_view text) {
        return estimated_text_width(text, report_label_font_size);
    };
    for (std::size_t i = 0; i < bars.size();) {
        const std::size_t stock = bars[i].pattern.stock;
        std::size_t end = i;
        while (end < bars.size() && bars[end].pattern.stock == stock) ++end;
        // The groups of a size flow on from page to page; the heading goes in its first bar's
        // block, which no page break splits, so it is never left alone at a page's foot.
        const std::string heading =
            "<h2>" + html_escaped(stock_heading(plan, stock, end - i)) + "</h2>\n";
        out.append("<section class=\"stock\">\n");
        for (const std::size_t first = i; i < end; ++i) {
            // 鋼筋圖第 N 張
            if (report_end.before([&] {
                    return size_prefix(size) + "鋼筋圖第 " + std::to_string(i + 1) + " 張";
                })) {
                out.append("</section>\n");
                return;
            }
            out.append("<div class=\"pattern\">\n" + (i == first ? heading : "") + "<p>" +
                       html_escaped(pattern_numbers_text(bars[i].numbers)) + "</p>\n");
            append_svg(out, draw_bar(plan, bars[i].pattern, style, text_width), plan);
            out.append("</div>\n");
            spill(out);
        }
        out.append("</section>\n");
    }
    if (bars.empty()) out.append("<p>沒有要切的鋼筋。</p>\n");
}

// "1、4": the patterns a cut-list entry stands for.
std::string numbers_text(const std::vector<std::size_t>& numbers) {
    std::string text;
    for (std::size_t k = 0; k < numbers.size(); ++k)
        text.append(k ? "、" : "").append(std::to_string(numbers[k]));
    return text;
}

// Pieces of one bar beyond which the cut list sets them in columns.
constexpr std::size_t many_pieces = 15;

// The cut list of one size: each pattern's pieces in cutting order with their stops, then the
// order check.
void append_cut_list(std::string& out, const JobPlan& job, const JobSize& size,
                     const std::vector<DistinctBar>& bars, const Spill& spill, ReportEnd& end) {
    const Plan& plan = size.plan;
    const auto length = [&](Units u) { return html_escaped(plain_decimal(u, plan.decimals)); };
    const std::optional<CutList> made =
        cut_list(plan, job.offcut, bars, [&] { return end.limits.out_of_time(); });
    if (!made) {
        end.cut_before(size_prefix(size) + "切料單第 1 列");
        return;
    }
    const CutList& list = *made;
    out.append("<section class=\"cuts\">\n<h2>" +
               html_escaped(size.size.empty() ? std::string("切料單") : size.size + " 切料單") +
               "</h2>\n");
    out.append(
        "<table class=\"cuts\">\n<thead><tr><th>方案</th><th>供給尺寸</th><th>支數</th>"
        "<th>依序切下（長度 編號 → 切點，自端點起）</th><th>剩餘</th></tr></thead>\n");
    for (std::size_t n = 0; n < list.patterns.size(); ++n) {
        if (end.before([&] {
                return size_prefix(size) + "切料單第 " + std::to_string(n + 1) + " 列";
            })) {
            out.append("</table>\n</section>\n");
            return;
        }
        const CutListPattern& c = list.patterns[n];
        std::string pieces;
        for (std::size_t i = 0; i < c.pieces.size(); ++i) {
            const OrderRow& o = plan.order[c.pieces[i].order];
            if (i > 0) pieces.append("<br>");
            pieces.append(std::to_string(i + 1) + ". " + length(o.length));
            if (!o.mark.empty()) pieces.append(" ").append(html_escaped(o.mark));
            if (!o.row_group.empty())
                pieces.append("（").append(html_escaped(o.row_group)).append("）");
            pieces.append(" → ").append(length(c.pieces[i].stop));
        }
        const std::string left = c.leftover == 0 ? std::string("0")
                                 : c.offcut      ? "餘料 " + length(c.leftover)
                                                 : "殘料 " + length(c.leftover);
        // A bar of many pieces lists them in three columns, and may run over a page.
        const bool many = c.pieces.size() > many_pieces;
        out.append(std::string(many ? "<tr class=\"many\">" : "<tr>") + "<td class=\"n\">" +
                   numbers_text(c.numbers) + "</td><td class=\"n\">" +
                   length(plan.stock[c.stock].length) + "</td><td class=\"n\">" +
                   std::to_string(c.bars) + "</td><td" + (many ? " class=\"many\"" : "") + ">" +
                   pieces + "</td><td" + (c.offcut ? " class=\"kept\"" : "") + ">" + left +
                   "</td></tr>\n");
        spill(out);
    }
    out.append("</table>\n<h2>" +
               html_escaped(size.size.empty() ? std::string("訂單核對") : size.size + " 訂單核對") +
               "</h2>\n<table class=\"cuts\">\n<thead><tr><th>列</th><th>長度</th><th>編號</th>"
               "<th>訂購</th><th>已切</th><th>方案</th></tr></thead>\n");
    for (std::size_t n = 0; n < list.check.size(); ++n) {
        if (end.before([&] {
                return size_prefix(size) + "訂單核對第 " + std::to_string(n + 1) + " 列";
            })) {
            out.append("</table>\n</section>\n");
            return;
        }
        const OrderCheck& c = list.check[n];
        const OrderRow& o = plan.order[c.order];
        std::string patterns;
        for (std::size_t i = 0; i < c.patterns.size(); ++i)
            patterns.append(i ? "、" : "").append(std::to_string(c.patterns[i]));
        out.append(std::string("<tr") + (c.cut < c.ordered ? " class=\"short\"" : "") +
                   "><td class=\"n\">" + std::to_string(o.row) + "</td><td class=\"n\">" +
                   length(o.length) + "</td><td>" +
                   html_escaped(o.row_group.empty() ? o.mark : o.mark + "（" + o.row_group + "）") +
                   "</td><td class=\"n\">" + std::to_string(c.ordered) + "</td><td class=\"n\">" +
                   std::to_string(c.cut) + "</td><td>" + patterns + "</td></tr>\n");
        spill(out);
    }
    out.append("</table>\n</section>\n");
}

}  // namespace

namespace {

// The ordered weight per size, per lot and per mark prefix, in tonnes as a shop reports them.
void append_tonnage(std::string& out, const JobPlan& job) {
    const Tonnage t = tonnage(job);
    if (t.sizes.empty()) return;
    const auto line = [](const std::vector<TonnageRow>& rows) {
        std::string text;
        for (const TonnageRow& r : rows)
            text += (text.empty() ? "" : "　") +
                    (r.name.empty() ? std::string("（未標）") : r.name) + " " +
                    kg_text(Mass{r.kg.value, r.kg.decimals + 3}, 3) + " t";
        return html_escaped(text);
    };
    out += "<table class=\"summary\">\n<tr><th>訂購重量（號數）</th><td>" + line(t.sizes) +
           "</td></tr>\n";
    if (!t.lots.empty()) out += "<tr><th>訂購重量（樓層）</th><td>" + line(t.lots) + "</td></tr>\n";
    out += "<tr><th>訂購重量（編號字首）</th><td>" + line(t.prefixes) + "</td></tr>\n</table>\n";
}

}  // namespace

bool write_plan_report_html(const JobPlan& job, std::string_view date, std::string_view title,
                            const TextSink& put, const PageLimits& limits) {
    const Spill spill = [&](std::string& text) {
        if (text.size() < report_piece_bytes) return;
        put(text);
        text.clear();
    };
    const std::string heading = html_escaped(title);
    const std::string order_file = html_escaped(job.order_file);
    const std::string day = html_escaped(date);
    std::string out;
    out.append("<!DOCTYPE html>\n<html lang=\"zh-Hant\">\n<head>\n<meta charset=\"utf-8\">\n");
    out.append("<title>" + heading + " 鋼筋下料計畫 " + day + "</title>\n<style>");
    out.append(page_css(title, date));
    out.append(style_sheet);
    out.append(bar_look_css());
    out.append("</style>\n</head>\n<body>\n");
    out.append("<h1>" + heading + " 鋼筋下料計畫</h1>\n");
    // The order's title lines after its first, as the schedule wrote them (date, drawing, ...).
    for (std::size_t i = 1; i < job.title_lines.size(); ++i)
        out.append("<p class=\"meta\">" + html_escaped(job.title_lines[i]) + "</p>\n");
    out.append("<p class=\"meta\">訂單 " + order_file + "　日期 " + day + "</p>\n");

    // An order that names no size is the one plan it was; one of several sizes is the job's
    // totals first, then a section for each size, each from a page of its own.
    const bool by_size = shown_by_size(job);
    ReportEnd end{limits};
    if (by_size) {
        std::string sizes;
        for (const JobSize& s : job.sizes) sizes.append(sizes.empty() ? "" : "、").append(s.size);
        out.append("<p class=\"meta\">號數 " + html_escaped(sizes) + "</p>\n");
        append_summary(out, job_summary(job));
        append_tonnage(out, job);
    }
    for (const JobSize& s : job.sizes) {
        if (by_size)
            out.append("<section class=\"size\">\n<h2 class=\"size\">" +
                       html_escaped(size_title(s)) + "</h2>\n");
        append_summary(out, size_summary(job, s));
        if (const std::vector<SummaryRow> lots = lot_summary(job); !by_size && !lots.empty())
            append_summary(out, lots);
        // The bars are gathered before the first is drawn: at 10^6 patterns that takes a while,
        // and the time may run out in it.
        const std::string first_bar = size_prefix(s) + "鋼筋圖第 1 張";
        std::optional<std::vector<DistinctBar>> bars;
        if (!end.before([&] { return first_bar; }))
            bars = distinct_bars(s.plan, [&] { return limits.out_of_time(); });
        if (!bars) end.cut_before(first_bar);
        if (!end.cut) append_bars(out, job, s, *bars, spill, end);
        if (!end.cut) append_cut_list(out, job, s, *bars, spill, end);
        if (!end.cut) {
            append_splices(out, job, s);
            append_setup_tradeoff(out, job, s);
        }
        if (by_size) out.append("</section>\n");
        if (end.cut) break;
    }
    if (job.sizes.empty()) out.append("<p>沒有要切的鋼筋。</p>\n");
    if (end.cut)
        out.append("<p class=\"cut-short\" style=\"font-weight:bold\">時間已到，報表只印到這裡：自 " +
                   html_escaped(end.first_left_out) +
                   " 起，其後的鋼筋圖、切料單與訂單核對都未印出。完整計畫在計畫檔；"
                   "給較長的時間限制可印出完整報表。</p>\n");
    out.append("</body>\n</html>\n");
    put(out);
    return end.cut;
}

std::string plan_report_html(const JobPlan& job, std::string_view date, std::string_view title,
                             const std::atomic<bool>* stop) {
    std::string html;
    write_plan_report_html(
        job, date, title, [&](std::string_view piece) { html.append(piece); }, {.stop = stop});
    return html;
}

void write_plan_report(const JobPlan& job, const std::filesystem::path& target,
                       const std::string& name, std::string_view date, std::string_view title) {
    // The report is made in full before the file is opened, so an error while making it happens
    // before the target is involved. No stop flag is passed, so this call runs to its end.
    const std::string html = plan_report_html(job, date, title);
    ReplacingFile file(target, name);
    file.write(html.data(), html.size());
    // Must come last: if the write throws, the commit is not reached and the old report is not
    // replaced.
    file.commit();
}

std::string report_date() {
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
    char* end = nullptr;
    // strtoll sets end to the first character it did not use, which the test below needs to tell a
    // whole number from a partly read one.
    const long long fixed = epoch ? std::strtoll(epoch, &end, 10) : 0;
    // The value counts only if it is set, not empty and a number to its last character. "86400"
    // gives 1970-01-02 in UTC, while "" or "12x" is ignored and today's local date is used.
    if (epoch && *epoch && end && *end == '\0') {
        now = static_cast<std::time_t>(fixed);
        gmtime_r(&now, &parts);
    } else {
        localtime_r(&now, &parts);
    }
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &parts);
    return buf;
}

}  // namespace rebarcut
