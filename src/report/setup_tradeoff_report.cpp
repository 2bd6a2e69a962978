/*
 * Turns a size's splices and its setup trade-off into two forms: plain text rows for the summary,
 * and HTML with an SVG plot appended to the caller's string. The splice parts start from
 * spliced_pieces, which has already tallied the cuts, and look up segment lengths in the plan's
 * order rows. The trade-off parts walk the same list of points, whose order matters: the first is
 * the baseline for extra cost, the last is quoted as the fewest patterns found, and chosen is an
 * index into it.
 */
#include "report/setup_tradeoff_report.h"

#include <algorithm>
#include <cstdio>

#include "report/html_escape.h"
#include "report/splice_check.h"

namespace rebarcut {

namespace {

// One decimal is enough for plot coordinates. SVG needs a point as the decimal mark, which
// snprintf gives under the C locale.
std::string number(double x) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", x);
    return buf;
}

std::string percent(double x) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f%%", x);
    return buf;
}

double extra_percent(const SetupPoint& p, const SetupPoint& first) {
    return extra_cost_percent(p, first);
}

}  // namespace

// A first cost of 100000 and a point of 102500 give 100 * 2500 / 100000 = 2.5. The subtraction is
// done in integer units before the conversion to double. A first cost of zero or less gives 0,
// which avoids dividing by zero.
double extra_cost_percent(const SetupPoint& p, const SetupPoint& first) {
    return first.cost > 0
               ? 100.0 * static_cast<double>(p.cost - first.cost) / static_cast<double>(first.cost)
               : 0.0;
}

std::vector<SummaryRow> splice_and_setup_rows(const JobPlan& job, const JobSize& size) {
    std::vector<SummaryRow> rows;
    const Plan& plan = size.plan;
    // Lengths are stored as integer units; the plan's decimals put the point back.
    const auto length = [&](Units u) { return plain_decimal(u, plan.decimals); };
    SummaryRow splices{SummaryKind::splices, "搭接", {}, false};
    for (const SplicedPiece& p : spliced_pieces(size)) {
        std::string segments;
        // A piece's segments stand in consecutive order rows, so k steps on from p.first and all
        // of those rows must exist in plan.order.
        for (int k = 0; k < p.segments; ++k)
            segments +=
                (k ? " + " : "") + length(plan.order[p.first + static_cast<std::size_t>(k)].length);
        // The piece's own mark is kept with its first segment's splice entry, whereas the order
        // rows carry the segments' marks. An empty mark drops its leading space too.
        const std::string& mark = size.splices[p.first].piece_mark;
        splices.lines.push_back(length(p.length) + (mark.empty() ? "" : " " + mark) + "：" +
                                segments + "（搭接 " + length(p.lap) + "）");
    }
    // The row is added only if some piece gave it a line, so a size without splices shows no empty
    // heading.
    if (!splices.lines.empty()) rows.push_back(std::move(splices));
    const SetupTradeoff& t = size.setups;
    if (!t.points.empty()) {
        SummaryRow setups{SummaryKind::setups, "切法與成本", {}, false};
        // A job without prices has its cost shown as a length in mm; cost_decimals applies either
        // way.
        const std::string unit = job.priced ? " 元" : " mm";
        for (std::size_t k = 0; k < t.points.size(); ++k) {
            const SetupPoint& p = t.points[k];
            setups.lines.push_back(std::to_string(p.patterns) + " 種切法：" +
                                   plain_decimal(p.cost, job.cost_decimals) + unit + "（+" +
                                   percent(extra_percent(p, t.points.front())) + "），" +
                                   std::to_string(p.bars) + " 支" +
                                   (k == t.chosen ? "　← 本計畫" : ""));
        }
        if (t.fewest_possible > 0)
            setups.lines.push_back("任何計畫至少 " + std::to_string(t.fewest_possible) +
                                   " 種切法（每種長度至少在一種切法裡）");
        // Quotes the last point as the fewest patterns found, so the points must run towards fewer
        // patterns.
        if (t.cap_refused)
            setups.lines.push_back("切法上限無法達成：找到的計畫最少 " +
                                   std::to_string(t.points.back().patterns) + " 種切法");
        rows.push_back(std::move(setups));
    }
    return rows;
}

void append_splices(std::string& out, const JobPlan& job, const JobSize& size) {
    const std::vector<SplicedPiece> pieces = spliced_pieces(size);
    if (pieces.empty()) return;
    const Plan& plan = size.plan;
    const auto length = [&](Units u) { return html_escaped(plain_decimal(u, plan.decimals)); };
    out.append("<section class=\"splices\">\n<h2>" +
               html_escaped(size.size.empty() ? std::string("搭接") : size.size + " 搭接") +
               "</h2>\n<p class=\"meta\">長於供給尺寸的鋼筋分段切下，以搭接續接。搭接長度與續接位置"
               "以設計圖為準；此處的分段是計畫的建議。</p>\n");
    out.append(
        "<table class=\"cuts\">\n<thead><tr><th>列</th><th>長度</th><th>編號</th><th>分段</th>"
        "<th>搭接</th><th>訂購</th><th>已切（各段皆切）</th></tr></thead>\n");
    for (const SplicedPiece& p : pieces) {
        const OrderRow& first = plan.order[p.first];
        // Holds finished HTML: marks and lengths are escaped as they are added and joined by br
        // tags. It goes into the cell as it is, since escaping it again would print the tags.
        std::string segments;
        for (int k = 0; k < p.segments; ++k) {
            const OrderRow& s = plan.order[p.first + static_cast<std::size_t>(k)];
            segments.append(k ? "<br>" : "").append(html_escaped(s.mark) + " " + length(s.length));
        }
        // A row is marked short when fewer whole pieces are cut than ordered. The lap cell
        // multiplies by segments - 1, the number of joints: three segments have two laps.
        out.append(std::string("<tr") + (p.cut < p.ordered ? " class=\"short\"" : "") +
                   "><td class=\"n\">" + std::to_string(first.row) + "</td><td class=\"n\">" +
                   length(p.length) + "</td><td>" + html_escaped(size.splices[p.first].piece_mark) +
                   "</td><td>" + segments + "</td><td class=\"n\">" + length(p.lap) + " × " +
                   std::to_string(p.segments - 1) + "</td><td class=\"n\">" +
                   std::to_string(p.ordered) + "</td><td class=\"n\">" + std::to_string(p.cut) +
                   "</td></tr>\n");
    }
    out.append("</table>\n</section>\n");
    (void)job;
}

// Maps the points onto a fixed 480 by 220 canvas whose margins leave a plot area of 384 by 156 for
// the axes, labels, line and circles. append_setup_tradeoff returns before calling this when there
// are no points.
std::string tradeoff_svg(const SetupTradeoff& t) {
    const double width = 480, height = 220, left = 72, right = 24, top = 24, bottom = 40;
    // fewest starts at the largest size_t so that the first point replaces it.
    std::size_t most = 0, fewest = static_cast<std::size_t>(-1);
    double highest = 0.0;
    for (const SetupPoint& p : t.points) {
        most = std::max(most, p.patterns);
        fewest = std::min(fewest, p.patterns);
        highest = std::max(highest, extra_percent(p, t.points.front()));
    }
    // When no point costs more than the first, the scale becomes 1 percent, so that y_of does not
    // divide by zero; the top label then reads +1.00%.
    if (highest <= 0.0) highest = 1.0;
    // With a single pattern count the span is 1 instead of 0, which puts the points at the left
    // margin. For counts from 3 to 7, a point of 5 lies at 72 + 2 / 4 * 384 = 264.
    const double span = most > fewest ? static_cast<double>(most - fewest) : 1.0;
    const auto x_of = [&](std::size_t n) {
        return left + (static_cast<double>(n - fewest) / span) * (width - left - right);
    };
    // SVG's y grows downwards, so the percentage is subtracted from the axis: 0 lies at 180 and
    // highest at 24, the top margin.
    const auto y_of = [&](double pct) {
        return height - bottom - pct / highest * (height - top - bottom);
    };
    std::string svg = "<svg class=\"tradeoff\" viewBox=\"0 0 " + number(width) + " " +
                      number(height) + "\" width=\"" + number(width) + "\" height=\"" +
                      number(height) + "\" role=\"img\" aria-label=\"切法種數與成本\">\n";
    // The axes, their ends labelled.
    svg += "<path d=\"M" + number(left) + " " + number(top) + "V" + number(height - bottom) + "H" +
           number(width - right) + "\" fill=\"none\" stroke=\"#000\"/>\n";
    const auto text = [&](double x, double y, const std::string& s, const char* anchor) {
        svg += "<text x=\"" + number(x) + "\" y=\"" + number(y) +
               "\" font-size=\"11\" "
               "text-anchor=\"" +
               anchor + "\">" + html_escaped(s) + "</text>\n";
    };
    text(x_of(fewest), height - bottom + 14, std::to_string(fewest), "middle");
    // With one pattern count both end labels would fall on the same spot, so the second is left
    // out.
    if (most != fewest) text(x_of(most), height - bottom + 14, std::to_string(most), "middle");
    text((left + width - right) / 2, height - 6, "切法種數", "middle");
    text(left - 6, y_of(0) + 4, "0%", "end");
    text(left - 6, y_of(highest) + 4, "+" + percent(highest), "end");
    // Written out by hand because the text helper has no rotation. The label turns about its own
    // anchor, so both places must use the same midpoint.
    svg += "<text x=\"12\" y=\"" + number((top + height - bottom) / 2) +
           "\" font-size=\"11\" text-anchor=\"middle\" transform=\"rotate(-90 12 " +
           number((top + height - bottom) / 2) + ")\">多用鋼材</text>\n";
    // The path starts with M at the first point and goes on with L, joining the points in list
    // order.
    std::string line;
    for (const SetupPoint& p : t.points)
        line += (line.empty() ? "M" : "L") + number(x_of(p.patterns)) + " " +
                number(y_of(extra_percent(p, t.points.front())));
    svg += "<path d=\"" + line + "\" fill=\"none\" stroke=\"#555\"/>\n";
    // Drawn after the path because SVG paints in document order: the white fill of the points not
    // chosen then covers the line beneath them.
    for (std::size_t k = 0; k < t.points.size(); ++k) {
        const SetupPoint& p = t.points[k];
        svg += "<circle cx=\"" + number(x_of(p.patterns)) + "\" cy=\"" +
               number(y_of(extra_percent(p, t.points.front()))) + "\" r=\"4\" fill=\"" +
               (k == t.chosen ? "#000" : "#fff") + "\" stroke=\"#000\"/>\n";
    }
    svg += "</svg>\n";
    return svg;
}

// Writes the heading and explanation, the table, the note on a refused cap and then the plot into
// one section. The early return also guards the later uses of front() and back().
void append_setup_tradeoff(std::string& out, const JobPlan& job, const JobSize& size) {
    const SetupTradeoff& t = size.setups;
    if (t.points.empty()) return;
    // Follows the unit rule of splice_and_setup_rows, with the result escaped for HTML.
    const auto money = [&](Units u) {
        return html_escaped(plain_decimal(u, job.cost_decimals) + (job.priced ? " 元" : " mm"));
    };
    out.append("<section class=\"tradeoff\">\n<h2>" +
               html_escaped(size.size.empty() ? std::string("切法種數與成本")
                                              : size.size + " 切法種數與成本") +
               "</h2>\n<p "
               "class=\"meta\">"
               "每種切法要設定一次剪斷機（長度相同、只是編號不同的切法算一種）。下表自最省料的計畫"
               "起，列出切法較少的"
               "計畫與其成本，每一個都切足訂單。不計切法時，任何計畫的成本至少 " +
               money(t.lower_bound) + "。" +
               (t.fewest_possible > 0
                    ? "不論用料多少，任何計畫至少要 " + std::to_string(t.fewest_possible) +
                          " 種切法：每種長度至少要在一種切法裡。"
                    : std::string()) +
               "</p>\n");
    out.append(
        "<table class=\"cuts\">\n<thead><tr><th>切法種數</th><th>成本</th><th>比最省料多</th>"
        "<th>支數</th><th></th></tr></thead>\n");
    for (std::size_t k = 0; k < t.points.size(); ++k) {
        const SetupPoint& p = t.points[k];
        out.append("<tr><td class=\"n\">" + std::to_string(p.patterns) + "</td><td class=\"n\">" +
                   money(p.cost) + "</td><td class=\"n\">+" +
                   percent(extra_percent(p, t.points.front())) + "</td><td class=\"n\">" +
                   std::to_string(p.bars) + "</td><td>" + (k == t.chosen ? "本計畫" : "") +
                   "</td></tr>\n");
    }
    out.append("</table>\n");
    if (t.cap_refused)
        out.append("<p class=\"shortage\">切法種數上限無法達成：找到的計畫最少 " +
                   std::to_string(t.points.back().patterns) + " 種切法；本計畫為最省料者。</p>\n");
    out.append(tradeoff_svg(t));
    out.append("</section>\n");
}

}  // namespace rebarcut
