/*
 * Turns the cut pieces of a job into bundles and prints a tag for each as one HTML page. Bundling
 * adds up what the patterns cut from each order row, groups like rows within a size, splits each
 * group by count and weight, then sorts the tags by lot. Page writing takes those finished tags,
 * renders each to HTML with its QR code on several threads, and joins the results in tag order
 * into sheets handed to the sink. The form's look supplies the measures to both the style sheet
 * and the tags, so the two agree. Deadline checks run through both stages: bundling returns
 * nothing when time is up, while the page ends early with a notice.
 */
#include "report/bundle_tags.h"

#include <qrencode.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <unordered_map>

#include "files/stoppable_io.h"
#include "order/exact_decimal.h"
#include "report/html_escape.h"

namespace rebarcut {

namespace {

// Integer power, so that masses with different decimals are compared exactly, without floating
// point. An n of 0 or less gives 1.
Wide power_of_ten(int n) {
    Wide p = 1;
    for (int i = 0; i < n; ++i) p *= 10;
    return p;
}

// A column of the order's own that holds the pieces' shape (their bending code).
bool is_shape_column(std::string_view name) {
    // Names are compared with ASCII letters lowered and spaces dropped, so "Shape Code" matches
    // "shapecode". The bytes of Chinese characters pass through unchanged.
    std::string folded;
    for (const char c : name)
        if (c != ' ') folded += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    // 形狀 形狀代號 彎形 加工形狀
    for (const char* known : {"\u5F62\u72C0", "\u5F62\u72C0\u4EE3\u865F", "\u5F4E\u5F62",
                              "\u52A0\u5DE5\u5F62\u72C0", "shape", "shapecode"})
        if (folded == known) return true;
    return false;
}

// How many pieces of `piece` kg a bundle of at most `max` kg holds; at least 1 (a piece heavier
// than the limit still goes, alone).
std::int64_t pieces_by_weight(const Mass& max, const Mass& piece) {
    // Both masses are brought to a common scale before dividing. For max 2000 kg {2000, 0} and a
    // piece of 7.5 kg {75, 1}: a = 2000 * 10 = 20000, b = 75 * 1 = 75, and n = 266, which weighs
    // 1995 kg.
    const Wide a = max.value * power_of_ten(piece.decimals);
    const Wide b = piece.value * power_of_ten(max.decimals);
    // A piece without a positive mass puts no weight limit on the bundle, and the division below
    // must not see a zero. The caller takes the smaller of this and its count limit, so the count
    // then decides.
    if (b <= 0) return std::numeric_limits<std::int64_t>::max();
    const Wide n = a / b;
    if (n < 1) return 1;
    return static_cast<std::int64_t>(std::min<Wide>(n, std::numeric_limits<std::int64_t>::max()));
}

// A CSS length with two decimals, 74.25 giving "74.25mm". std::to_chars ignores the locale, so the
// decimal mark stays a point, as CSS needs.
std::string mm(double x) {
    char buf[32];
    char* end = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 2).ptr;
    return std::string(buf, static_cast<std::size_t>(end - buf)) + "mm";
}

// The cast drops any fraction: type sizes come out as whole points.
std::string pt(double x) { return std::to_string(static_cast<int>(x)) + "pt"; }

// The look of a tag in each form: the cell it fills, the QR code's side, the type sizes.
struct FormLook {
    double width, height;  // mm
    double qr;             // mm
    double mark_pt, line_pt, text_pt;
    int columns, rows;  // of a sheet; 0 for one tag a page
};

// The cells of a sheet fill A4 exactly: 2 x 105 = 210 mm across, and 4 x 74.25 or 5 x 59.4 = 297
// mm down. Changing a cell's size or the number of rows means keeping these products, or the sheet
// overflows its page and is clipped. The a4_8 case leaves the switch for the return at the end,
// which also gives the function a result on every path.
FormLook look_of(TagForm form) {
    switch (form) {
        case TagForm::a4_10:
            return {105.0, 59.4, 27.0, 20.0, 13.0, 9.0, 2, 5};
        case TagForm::label:
            return {100.0, 70.0, 31.0, 24.0, 15.0, 10.0, 0, 0};
        case TagForm::a4_8:
            break;
    }
    return {105.0, 74.25, 31.0, 24.0, 15.0, 10.0, 2, 4};
}

// Builds the inline style sheet: rules common to all forms, then sizes taken from the form's look,
// then the page rules for a label or a sheet. The class names here must match those written by
// append_tag and the page writer.
std::string style_of(TagForm form) {
    const FormLook l = look_of(form);
    std::string css =
        "html { -webkit-print-color-adjust: exact; print-color-adjust: exact; }\n"
        "body { margin: 0; background: #ddd; color: #000; font-family: \"DejaVu Sans\", "
        "\"Noto Sans CJK TC\", \"Microsoft JhengHei\", \"PingFang TC\", \"AR PL UKai TW\", "
        "sans-serif; }\n"
        "@media print { body { background: none; }\n"
        "  .page { margin: 0 !important; box-shadow: none !important; } }\n"
        ".page { background: #fff; margin: 8mm auto; box-shadow: 0 0 2mm #888; overflow: hidden;\n"
        "  break-after: page; }\n"
        ".page:last-child { break-after: auto; }\n";
    // With border-box the padding and the dashed cut lines count inside the cell's width and
    // height, so they don't push the grid past the sheet.
    css += ".tag { box-sizing: border-box; width: " + mm(l.width) + "; height: " + mm(l.height) +
           "; padding: 4mm 5mm; display: flex; flex-direction: column; overflow: hidden; }\n";
    css += ".head { font-size: " + pt(l.text_pt) +
           "; border-bottom: 0.3mm solid #000; padding-bottom: 1mm; display: flex;\n"
           "  align-items: baseline; gap: 3mm; white-space: nowrap; }\n"
           ".head .title { flex: 1; min-width: 0; overflow: hidden; text-overflow: ellipsis; }\n"
           ".head .lot { font-size: " +
           pt(l.line_pt) + "; font-weight: bold; }\n";
    css +=
        ".body { flex: 1; display: flex; gap: 3mm; align-items: center; min-height: 0; }\n"
        ".fields { flex: 1; min-width: 0; }\n";
    css += ".mark { font-size: " + pt(l.mark_pt) +
           "; font-weight: bold; line-height: 1.1; white-space: nowrap; overflow: hidden;\n"
           "  text-overflow: ellipsis; }\n";
    css += ".piece { font-size: " + pt(l.line_pt) + "; font-weight: bold; white-space: nowrap; }\n";
    css += "table { border-collapse: collapse; font-size: " + pt(l.text_pt) +
           "; margin-top: 1mm; }\n"
           "th { font-weight: normal; text-align: left; padding: 0 3mm 0 0; color: #333;\n"
           "  white-space: nowrap; }\n"
           "td { padding: 0; white-space: nowrap; }\n";
    css += ".qr { width: " + mm(l.qr) + "; height: " + mm(l.qr) + "; flex: none; }\n" +
           ".qr svg { display: block; width: 100%; height: 100%; }\n";
    css += ".foot { font-size: " + pt(l.text_pt) +
           "; display: flex; justify-content: space-between; border-top: 0.3mm solid #000;\n"
           "  padding-top: 1mm; }\n"
           ".foot b { font-size: " +
           pt(l.text_pt + 3) + "; }\n";
    // Zero columns marks the form with one tag a page: the printed page is then the tag itself,
    // and no grid or cut lines are needed.
    if (l.columns == 0) {
        css += "@page { size: " + mm(l.width) + " " + mm(l.height) + "; margin: 0; }\n" +
               ".page { width: " + mm(l.width) + "; height: " + mm(l.height) + "; }\n";
    } else {
        // The cut lines: dashed between the tags of a sheet, none at its edges.
        css +=
            "@page { size: A4; margin: 0; }\n"
            ".page { width: 210mm; height: 297mm; display: grid; grid-template-columns: " +
            mm(l.width) + " " + mm(l.width) + ";\n  grid-template-rows: repeat(" +
            std::to_string(l.rows) + ", " + mm(l.height) + "); }\n" +
            ".tag:nth-child(odd) { border-right: 0.3mm dashed #777; }\n" + ".tag:nth-child(n+" +
            std::to_string(1 + l.columns) + ") { border-top: 0.3mm dashed #777; }\n";
    }
    return css;
}

// Appends one tag's markup to out. Title, date and the tag's cells are escaped here, but the QR
// code gets the raw title, since qr_code_svg escapes the text itself. It changes nothing but out,
// which lets several threads run it on separate strings.
void append_tag(std::string& out, const BundleTag& t, std::string_view title, std::string_view date,
                const FormLook& look) {
    // The lot leads, as the bundles of a floor are delivered together.
    out += "<div class=\"tag\">\n<div class=\"head\"><span class=\"title\">" + html_escaped(title) +
           "</span>";
    if (!t.lot.empty()) out += "<span class=\"lot\">" + html_escaped(t.lot) + "</span>";
    out += "</div>\n";
    // An empty mark is shown as a dash, so the large line keeps its height and is visibly blank.
    // In the QR text the field is left out instead.
    out += "<div class=\"body\"><div class=\"fields\">\n<div class=\"mark\">" +
           html_escaped(t.mark.empty() ? std::string("\u2014") : t.mark) + "</div>\n";
    out += "<div class=\"piece\">" + html_escaped(t.size.empty() ? "" : t.size + " ") +
           "L=" + html_escaped(t.length) + "</div>\n<table>";
    // A field without a value gets no table row, so a tag without a shape or weight is simply
    // shorter.
    const auto row = [&](const char* name, const std::string& value) {
        if (value.empty()) return;
        out += std::string("<tr><th>") + name + "</th><td>" + html_escaped(value) + "</td></tr>";
    };
    row("\u5F62\u72C0", t.shape);                               // 形狀
    row("\u652F\u6578", std::to_string(t.pieces) + " \u652F");  // 支數 … 支
    row("\u91CD\u91CF", t.kg.empty() ? "" : t.kg + " kg");      // 重量
    out += "</table>\n</div>\n<div class=\"qr\">" + qr_code_svg(tag_code_text(t, title), look.qr) +
           "</div></div>\n";
    // 第 N / M 捆
    out += "<div class=\"foot\"><span>\u7B2C <b>" + std::to_string(t.number) + "</b> / " +
           std::to_string(t.of) + " \u6346</span><span>" + html_escaped(date) +
           "</span></div>\n</div>\n";
}

}  // namespace

// Matches the name exactly, case included; any other name gives nothing.
std::optional<TagForm> tag_form_of(std::string_view name) {
    static_assert(std::size(tag_form_names) == 3, "a form here for each name");
    if (name == "a4-8") return TagForm::a4_8;
    if (name == "a4-10") return TagForm::a4_10;
    if (name == "label") return TagForm::label;
    return std::nullopt;
}

// The whole grams become a mass in kg with 3 decimals: 1500 g is {1500, 3}, that is 1.5 kg. Text
// the parser refuses gives nothing.
std::optional<Mass> parse_bundle_kg(std::string_view text) {
    const std::optional<std::int64_t> grams = parse_bundle_grams(text);
    if (!grams) return std::nullopt;
    return Mass{*grams, 3};
}

// The result can be dereferenced unchecked because the timed overload returns nothing only after
// out_of_time says true, which this one never does.
std::vector<BundleTag> bundle_tags(const JobPlan& job, const BundleLimits& limits) {
    return *bundle_tags(job, limits, [] { return false; });
}

std::optional<std::vector<BundleTag>> bundle_tags(const JobPlan& job, const BundleLimits& limits,
                                                  const std::function<bool()>& out_of_time) {
    // The first column with a known name is used; when there is none, every shape stays empty and
    // plays no part in the grouping.
    std::optional<std::size_t> shape_column;
    for (std::size_t c = 0; c < job.extra_columns.size() && !shape_column; ++c)
        if (is_shape_column(job.extra_columns[c])) shape_column = c;
    std::vector<BundleTag> tags;
    for (const JobSize& s : job.sizes) {
        const Plan& plan = s.plan;
        // Pieces cut for each order row: a pattern holding 3 pieces of a row and run 40 times adds
        // 120. Bundles follow these sums, so a row that no pattern cuts gets no tag.
        std::vector<std::int64_t> cut(plan.order.size(), 0);
        for (const PlanPattern& p : plan.patterns)
            for (const PatternPiece& piece : p.pieces) cut[piece.order] += piece.count * p.times;
        // The rows of one lot, mark, length and shape are one bundle's pieces.
        struct Group {
            BundleTag tag;
            // The length as a number, kept beside the tag's text because the weights are worked
            // out from it.
            Units length = 0;
        };
        // Groups stand in the order their first row appears. The hash map has no useful order, so
        // it holds just positions in this vector.
        std::vector<Group> groups;
        // A hash map of the four as one text: at 10^6 rows an ordered map of them took seconds.
        std::unordered_map<std::string, std::size_t> index;
        for (std::size_t r = 0; r < plan.order.size(); ++r) {
            // Row 0 passes this test too, so the time is asked at least once for each size that
            // has rows.
            if (r % 4096 == 0 && out_of_time()) return std::nullopt;
            if (cut[r] == 0) continue;
            const OrderRow& o = plan.order[r];
            // A row may have fewer extra cells than the job has columns; its shape is then empty.
            const std::string shape = shape_column && *shape_column < o.extra.size()
                                          ? o.extra[*shape_column]
                                          : std::string();
            // Each text is preceded by its size so that different rows can't give one key: lot
            // "1F" with mark "2" starts "2:1F1:2", lot "1" with mark "F2" starts "1:12:F2". Joined
            // plainly, both would read "1F2". The length can go last without a size, as the
            // shape's size tells where it begins.
            std::string key;
            for (const std::string_view part :
                 {std::string_view(o.row_group), std::string_view(o.mark), std::string_view(shape)}) {
                key += std::to_string(part.size());
                key += ':';
                key += part;
            }
            key += std::to_string(o.length);
            // When the key is already present, emplace leaves the entry alone and returns it, so
            // the row's pieces go to the existing group. For a new key, groups.size() is the
            // position the push below fills.
            const auto [at, added] = index.emplace(std::move(key), groups.size());
            if (added) {
                Group g;
                g.tag.size = s.size;
                g.tag.lot = o.row_group;
                g.tag.mark = o.mark;
                g.tag.length = plain_decimal(o.length, job.decimals);
                g.tag.shape = shape;
                g.length = o.length;
                groups.push_back(std::move(g));
            }
            groups[at->second].tag.pieces += cut[r];
        }
        for (const Group& g : groups) {
            // At least 1, whatever the limit given, because cap is the divisor below.
            std::int64_t cap = std::max<std::int64_t>(1, limits.max_pieces);
            if (s.unit_mass)
                cap = std::min(
                    cap, pieces_by_weight(limits.max_kg,
                                          mass_of_length(g.length, job.decimals, *s.unit_mass)));
            const std::int64_t total = g.tag.pieces;
            // Rounded up, then shared out: 250 pieces with a cap of 100 make (250 + 99) / 100 = 3
            // bundles. Each gets 250 / 3 = 83, and the remainder of 1 goes to the first, so they
            // hold 84, 83 and 83. Since the number of bundles is rounded up, no share exceeds the
            // cap.
            const std::int64_t bundles = (total + cap - 1) / cap;
            for (std::int64_t b = 0; b < bundles; ++b) {
                BundleTag t = g.tag;
                t.pieces = total / bundles + (b < total % bundles ? 1 : 0);
                t.number = static_cast<std::size_t>(b + 1);
                t.of = static_cast<std::size_t>(bundles);
                // Weighed from the bundle's total length, not by multiplying a piece's printed
                // weight, which would multiply its rounding too. The cast comes first so that the
                // product is formed in Wide.
                if (s.unit_mass)
                    t.kg = kg_text(mass_of_length(static_cast<Wide>(g.length) * t.pieces,
                                                  job.decimals, *s.unit_mass));
                tags.push_back(std::move(t));
            }
        }
    }
    // Lot by lot, in the order the lots first appear in the order: a floor's bundles are
    // loaded together.
    std::map<std::string, int> first_row;
    // Sizes have separate plans, so a lot can occur in several of them; the smallest row number
    // over all sizes decides its place.
    for (const JobSize& s : job.sizes)
        for (const OrderRow& o : s.plan.order) {
            const auto [at, added] = first_row.emplace(o.row_group, o.row);
            if (!added) at->second = std::min(at->second, o.row);
        }
    if (out_of_time()) return std::nullopt;
    // Each tag's lot looked up once, not at every comparison.
    std::vector<std::pair<int, std::size_t>> order(tags.size());
    // Every tag's lot came from an order row seen above, so the lookup finds an entry and never
    // adds a zero one.
    for (std::size_t k = 0; k < tags.size(); ++k) order[k] = {first_row[tags[k].lot], k};
    // Comparing just the row and sorting stably keeps the tags of a lot size by size, and the
    // bundles of a group in number order.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<BundleTag> sorted;
    sorted.reserve(tags.size());
    // Each index occurs once in order, so each tag is moved from once; tags is not read after
    // this.
    for (const auto& [row, k] : order) sorted.push_back(std::move(tags[k]));
    return sorted;
}

// Joins the fields that have a value as name, space, value, with a full-width semicolon between
// them, as in "編號 B2；長度 600；支數 84；捆 1/3". The separator is added before a field and only when text
// is already there, so skipped fields leave no stray one.
std::string tag_code_text(const BundleTag& t, std::string_view title) {
    std::string text;
    const auto field = [&](const char* name, const std::string& value) {
        if (value.empty()) return;
        if (!text.empty()) text += "\uFF1B";  // ；
        text += name;
        text += ' ';
        text += value;
    };
    field("\u5DE5\u7A0B", std::string(title));                               // 工程
    field("\u6A13\u5C64", t.lot);                                            // 樓層
    field("\u7DE8\u865F", t.mark);                                           // 編號
    field("\u865F\u6578", t.size);                                           // 號數
    field("\u9577\u5EA6", t.length);                                         // 長度
    field("\u5F62\u72C0", t.shape);                                          // 形狀
    field("\u652F\u6578", std::to_string(t.pieces));                         // 支數
    field("\u91CD\u91CF", t.kg.empty() ? std::string() : t.kg + " kg");      // 重量
    field("\u6346", std::to_string(t.number) + "/" + std::to_string(t.of));  // 捆
    // One line: a line break typed in a cell would end the scanner's field.
    for (char& c : text)
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    return text;
}

std::string qr_code_svg(std::string_view text, double size_mm) {
    const std::string data(text);
    // The pointer frees the symbol through libqrencode's own function, also when building the
    // string below throws. A version argument of 0 lets the library pick the smallest symbol that
    // holds the data.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(static_cast<int>(data.size()),
                          reinterpret_cast<const unsigned char*>(data.data()), 0, QR_ECLEVEL_M),
        &QRcode_free);
    if (!code) throw std::bad_alloc();  // its only failure with a text this short
    // The view box is counted in modules, quiet zone included: a symbol 21 modules wide gives a
    // side of 29. The width and height in millimetres then scale it, so a longer text gives
    // smaller modules, not a larger code.
    const int width = code->width, quiet = 4, side = width + 2 * quiet;
    std::string path;
    for (int y = 0; y < width; ++y) {
        for (int x = 0; x < width;) {
            // The library stores one byte for each module, row by row, and the lowest bit says
            // whether it is dark; the other bits are flags to be masked off.
            if (!(code->data[y * width + x] & 1)) {
                ++x;
                continue;
            }
            // Neighbouring dark modules of a row become one rectangle, which keeps the path short.
            // The top left finder pattern begins with 7 dark modules, so the path starts "M4
            // 4h7v1h-7z", shifted by the quiet zone of 4.
            int run = 1;
            while (x + run < width && (code->data[y * width + x + run] & 1)) ++run;
            const std::string r = std::to_string(run);
            path.append("M").append(std::to_string(x + quiet)).append(" ");
            path.append(std::to_string(y + quiet)).append("h").append(r);
            path.append("v1h-").append(r).append("z");
            x += run;
        }
    }
    const std::string s = std::to_string(side);
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + s + " " + s +
           "\" width=\"" + mm(size_mm) + "\" height=\"" + mm(size_mm) +
           "\" shape-rendering=\"crispEdges\"><title>" + html_escaped(text) +
           "</title><rect width=\"" + s + "\" height=\"" + s + "\" fill=\"#fff\"/><path d=\"" +
           path + "\" fill=\"#000\"/></svg>";
}

namespace {

// Opens the document and leaves body open: both writers must close body and html themselves.
std::string tags_page_head(std::string_view title, std::string_view date, TagForm form) {
    // 鋼筋捆標籤
    return "<!DOCTYPE html>\n<html lang=\"zh-Hant\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
           html_escaped(title) + " \u9262\u7B4B\u6346\u6A19\u7C64 " + html_escaped(date) +
           "</title>\n<style>\n" + style_of(form) + "</style>\n</head>\n<body>\n";
}

}  // namespace

void write_no_tags_in_time_html(std::string_view title, std::string_view date, TagForm form,
                                const TextSink& put) {
    // 時間已到，來不及排出鋼筋捆與標籤，標籤都未印出。完整計畫在計畫檔；給較長的時間限制可印出全部標籤。
    put(tags_page_head(title, date, form) +
        "<p class=\"cut-short\" style=\"font-weight:bold;margin:6mm 8mm\">\u6642\u9593\u5DF2\u5230\uFF0C"
        "\u4F86\u4E0D\u53CA\u6392\u51FA\u92FC\u7B4B\u6346\u8207\u6A19\u7C64\uFF0C\u6A19\u7C64"
        "\u90FD\u672A\u5370\u51FA\u3002\u5B8C\u6574\u8A08\u756B\u5728\u8A08\u756B\u6A94\uFF1B"
        "\u7D66\u8F03\u9577\u7684\u6642\u9593\u9650\u5236\u53EF\u5370\u51FA\u5168\u90E8"
        "\u6A19\u7C64\u3002</p>\n</body>\n</html>\n");
}

// Renders a block of tags on threads, then joins it in order on the calling thread, which alone
// calls put. Page divisions depend on a tag's index in the whole list, not in its block, so a
// sheet may run from one block into the next.
bool write_bundle_tags_html(const std::vector<BundleTag>& tags, std::string_view title,
                            std::string_view date, TagForm form, const TextSink& put,
                            const PageLimits& limits) {
    const FormLook look = look_of(form);
    std::string out = tags_page_head(title, date, form);
    const std::size_t per_page =
        look.columns == 0 ? 1 : static_cast<std::size_t>(look.columns * look.rows);
    // A QR code takes a tenth of a millisecond or more (libqrencode weighs all eight masks): a
    // long order's tens of thousands of tags are made on threads, a block at a time.
    constexpr std::size_t block = 512;
    // hardware_concurrency may return 0 when the number is unknown; the clamp turns that into 1,
    // which keeps the step in make from being zero.
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    // Reused for every block. Each thread writes its own elements, so the strings need no lock,
    // and the block is read after the threads are joined.
    std::vector<std::string> made(block);
    std::size_t from = 0;
    for (; from < tags.size() && !limits.out_of_time(); from += block) {
        const std::size_t n = std::min(block, tags.size() - from);
        const auto make = [&](std::size_t first, std::size_t step) {
            for (std::size_t k = first; k < n; k += step) {
                made[k].clear();
                append_tag(made[k], tags[from + k], title, date, look);
            }
        };
        std::vector<std::thread> pool;
        // An exception leaving a thread's function would end the program, so the first one is kept
        // here under the lock and thrown again after all threads are joined.
        std::exception_ptr failure;
        std::mutex failure_lock;
        const auto make_or_keep_failure = [&](std::size_t first) {
            try {
                make(first, threads);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(failure_lock);
                if (!failure) failure = std::current_exception();
            }
        };
        try {
            // Stops at n as well, since a thread starting at or past the end of a short last block
            // would have nothing to make.
            for (unsigned t = 1; t < threads && t < n; ++t)
                pool.emplace_back(make_or_keep_failure, t);
        } catch (...) {
            // fewer threads: the tags they would have made are made here
        }
        // Thread t makes the tags k with k % threads == t; this one makes its own and those of
        // any thread that did not start.
        make_or_keep_failure(0);
        // With 8 shares and just threads 1 to 3 started, this makes shares 4 to 7. For a short
        // block the shares beyond n are empty and cost nothing.
        for (std::size_t t = pool.size() + 1; t < threads; ++t) make_or_keep_failure(t);
        // All threads must be joined before the rethrow: they use this block's locals, and
        // destroying a joinable std::thread ends the program.
        for (std::thread& t : pool) t.join();
        if (failure) std::rethrow_exception(failure);
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t i = from + k;
            // With 10 tags a sheet, tag 0 opens a page, tag 9 closes it and tag 10 opens the next.
            // The last tag of all closes its page even when the sheet isn't full.
            if (i % per_page == 0) out += "<div class=\"page\">\n";
            out += made[k];
            if (i % per_page == per_page - 1 || i + 1 == tags.size()) out += "</div>\n";
            // Full output is handed on at about a megabyte, so memory does not grow with the whole
            // page.
            if (out.size() >= (1u << 20)) {
                put(out);
                out.clear();
            }
        }
    }
    if (tags.empty()) out += "<p>\u6C92\u6709\u8981\u7DB7\u7684\u9262\u7B4B\u3002</p>\n";
    // from moves by whole blocks and can pass the end: 700 tags finish with from at 1024, and the
    // minimum brings it back to 700.
    const std::size_t shown = std::min(from, tags.size());
    const bool cut_short = shown < tags.size();
    // Stopping after 512 tags leaves a sheet of 10 open, as 512 % 10 = 2, while for sheets of 8
    // the remainder is 0 and the page is already closed.
    if (cut_short && shown % per_page != 0) out += "</div>\n";  // the sheet of the last tag made
    if (cut_short)
        // 時間已到，標籤只印到這裡：第 N 張起的 M 張未印出（共 T 張）。完整計畫在計畫檔；給較長的時間限制可印出全部標籤。
        out += "<p class=\"cut-short\" style=\"font-weight:bold;margin:6mm 8mm\">\u6642\u9593\u5DF2\u5230\uFF0C\u6A19\u7C64\u53EA\u5370"
               "\u5230\u9019\u88E1\uFF1A\u7B2C " +
               std::to_string(shown + 1) + " \u5F35\u8D77\u7684 " +
               std::to_string(tags.size() - shown) + " \u5F35\u672A\u5370\u51FA\uFF08\u5171 " +
               std::to_string(tags.size()) +
               " \u5F35\uFF09\u3002\u5B8C\u6574\u8A08\u756B\u5728\u8A08\u756B\u6A94\uFF1B"
               "\u7D66\u8F03\u9577\u7684\u6642\u9593\u9650\u5236\u53EF\u5370\u51FA\u5168\u90E8"
               "\u6A19\u7C64\u3002</p>\n";
    out += "</body>\n</html>\n";
    // Sends what is left, at least the closing tags, so put is called even for an empty list.
    put(out);
    return cut_short;
}

}  // namespace rebarcut
