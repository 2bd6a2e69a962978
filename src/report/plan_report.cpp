#include "report/plan_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "files/replacing_file.h"
#include "files/stoppable_io.h"
#include "report/html_escape.h"
#include "report/text_width_estimate.h"

namespace rebarcut {

namespace {

// A4 is 210 mm wide; 15 mm margins leave 180 mm, 680 CSS pixels.
constexpr std::string_view style_sheet = R"(
@page { size: A4; margin: 14mm 15mm; }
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
section.stock + section.stock { break-before: page; }
h2 { font-size: 16px; margin: 18px 0 8px; padding-bottom: 2px; border-bottom: 1px solid #000;
     break-after: avoid; }
div.pattern { break-inside: avoid; margin: 0 0 8px; }
div.pattern p { font-size: 12px; color: #333; margin: 0 0 1px; }
svg { display: block; max-width: 100%; height: auto; overflow: visible; }
svg text { font-size: 12px; dominant-baseline: central; text-anchor: middle; fill: #000; }
svg .piece, svg .patch { fill: #cfe2f3; }
svg .kerf { fill: #333; }
svg .remnant { fill: #fff; }
svg .hatch { stroke: #777; stroke-width: 1.2; }
svg .outline { fill: none; stroke: #000; stroke-width: 1; }
svg .cut { stroke: #000; stroke-width: 1; shape-rendering: crispEdges; }
svg .leader { stroke: #555; stroke-width: 0.8; }
svg text.count { text-anchor: start; }
)";

/// A coordinate with at most two decimals, no trailing zeros.
std::string coordinate(double x) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", x);
    std::string s = buf;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
}

std::string percent(double p) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f%%", p);
    return buf;
}

std::string length(const Plan& plan, Units units) { return plain_decimal(units, plan.decimals); }

void row(std::string& out, std::string_view title, const std::string& value_html) {
    out.append("<tr><th>")
        .append(title)
        .append("</th><td>")
        .append(value_html)
        .append("</td></tr>\n");
}

/// Hatches a rectangle with lines at 45 degrees. Drawn as lines, not an SVG pattern: Chromium
/// prints a pattern as an image for every use, which makes a long plan's PDF slow and heavy.
void append_hatch(std::string& out, double x0, double y0, double x1, double y1) {
    constexpr double spacing = 6.0;
    std::string path;
    for (double k = std::ceil((x0 + y0) / spacing) * spacing; k < x1 + y1; k += spacing) {
        const double from = std::max(x0, k - y1), to = std::min(x1, k - y0);
        if (to - from < 0.3) continue;
        path.append("M").append(coordinate(from)).append(" ").append(coordinate(k - from));
        path.append("L").append(coordinate(to)).append(" ").append(coordinate(k - to));
    }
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
        const bool on_remnant = l.place == LabelPlace::inside &&
                                d.segments[l.first_segment].kind == SegmentKind::remnant;
        if (on_remnant || (l.place == LabelPlace::inside && l.first_segment != l.last_segment))
            out.append(std::string("<rect class=\"") + (on_remnant ? "remnant" : "patch") +
                       "\" x=\"" + coordinate(l.x - 2) + "\" y=\"" + coordinate(l.y + 1) +
                       "\" width=\"" + coordinate(l.width + 4) + "\" height=\"" +
                       coordinate(l.height - 2) + "\"/>\n");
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
    style.width = 680.0;
    return style;
}

std::string plan_report_html(const Plan& plan, std::string_view date,
                             const std::atomic<bool>* stop) {
    const std::string order_file = html_escaped(plan.order_file);
    const std::string day = html_escaped(date);
    std::string out;
    out.append("<!DOCTYPE html>\n<html lang=\"zh-Hant\">\n<head>\n<meta charset=\"utf-8\">\n");
    out.append("<title>鋼筋下料計畫 " + order_file + " " + day + "</title>\n<style>");
    out.append(style_sheet);
    out.append("</style>\n</head>\n<body>\n");
    out.append("<h1>鋼筋下料計畫</h1>\n");
    out.append("<p class=\"meta\">訂單 " + order_file + "　日期 " + day + "</p>\n");

    // The summary.
    out.append("<table class=\"summary\">\n");
    std::string bought;
    for (std::size_t s = 0; s < plan.stock.size(); ++s) {
        const std::int64_t bars = bars_of_stock(plan, s);
        if (bars == 0) continue;
        if (!bought.empty()) bought.append("<br>");
        bought.append(html_escaped(length(plan, plan.stock[s].length)) + " × " +
                      std::to_string(bars) + " 支");
    }
    row(out, "購買鋼筋", bought.empty() ? "無" : bought);
    row(out, "總支數", std::to_string(plan.bars) + " 支");
    row(out, "使用總長", length(plan, plan.stock_used));
    row(out, "訂購總長", length(plan, plan.ordered));
    row(out, "殘料", length(plan, plan.waste) + "（" + percent(waste_percent(plan)) + "）");
    if (plan.kerf > 0) row(out, "鋸縫", length(plan, plan.kerf));
    row(out, "成本", plain_decimal(plan.cost, plan.cost_decimals));
    row(out, "下限", plain_decimal(plan.lower_bound, plan.cost_decimals));
    row(out, "品質",
        plan.optimal ? "<span class=\"optimal\">已證明最佳</span>"
                     : "與下限差距 " + percent(gap_percent(plan)));
    if (!plan.shortage.empty()) {
        std::string missing;
        for (const Shortage& s : plan.shortage) {
            if (s.order >= plan.order.size()) continue;
            const OrderRow& r = plan.order[s.order];
            if (!missing.empty()) missing.append("<br>");
            missing.append(html_escaped(length(plan, r.length)));
            if (!r.mark.empty()) missing.append(" ").append(html_escaped(r.mark));
            missing.append("：缺 " + std::to_string(s.missing) + " 支");
        }
        row(out, "缺料", "<span class=\"shortage\">" + missing + "</span>");
    }
    out.append("</table>\n");

    // The bars, one section per stock length.
    const BarStyle style = report_bar_style();
    const TextWidth text_width = [](std::string_view text) {
        return estimated_text_width(text, report_label_font_size);
    };
    const std::vector<DistinctBar> bars = distinct_bars(plan);
    for (std::size_t i = 0; i < bars.size();) {
        const std::size_t stock = bars[i].pattern.stock;
        std::size_t end = i;
        while (end < bars.size() && bars[end].pattern.stock == stock) ++end;
        out.append("<section class=\"stock\">\n<h2>供給尺寸 " +
                   html_escaped(length(plan, plan.stock[stock].length)) + "：" +
                   std::to_string(bars_of_stock(plan, stock)) + " 支，" + std::to_string(end - i) +
                   " 種切法</h2>\n");
        for (; i < end; ++i) {
            throw_if_stopped(stop);
            out.append("<div class=\"pattern\">\n<p>方案 ");
            for (std::size_t k = 0; k < bars[i].numbers.size(); ++k)
                out.append(k ? "、" : "").append(std::to_string(bars[i].numbers[k]));
            out.append("</p>\n");
            append_svg(out, draw_bar(plan, bars[i].pattern, style, text_width), plan);
            out.append("</div>\n");
        }
        out.append("</section>\n");
    }
    if (bars.empty()) out.append("<p>沒有要切的鋼筋。</p>\n");
    out.append("</body>\n</html>\n");
    return out;
}

void write_plan_report(const Plan& plan, const std::filesystem::path& target,
                       const std::string& name, std::string_view date) {
    const std::string html = plan_report_html(plan, date);
    ReplacingFile file(target, name);
    file.write(html.data(), html.size());
    file.commit();
}

std::string report_date() {
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
    char* end = nullptr;
    const long long fixed = epoch ? std::strtoll(epoch, &end, 10) : 0;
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
