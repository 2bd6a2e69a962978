// Fuzz target: a whole plan run on any bytes as the order and the stock (split at the first NUL
// byte; without one, the stock is one unlimited length of 12000). It must complete or fail with a
// PlanError; a failure leaves the old plan files as they were, and the folder never holds
// anything else. A plan must cut exactly what was ordered, less what it lists as missing; use no
// more bars of a length than are available; fit every bar; keep its bound at or below its cost
// ("proven optimal" only when equal); give a PLAN.CSV that reads back as the same patterns; and
// a report in which no text of the order is taken for markup.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "order/csv_table.h"
#include "order/plan_error.h"
#include "order/wide_int.h"
#include "report/run_plan.h"
#include "support/temp_folder.h"

using namespace rebarcut;
namespace fs = std::filesystem;

namespace {

const std::string previous = "previous plan\r\n";

void write_all(const fs::path& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) fuzzing::broken("cannot prepare a file");
}

struct Folder {
    fs::path path;
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "rebarcut-plan-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) fuzzing::broken("mkdtemp failed");
        path = pattern;
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::set<std::string> entries() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(path))
            names.insert(entry.path().filename().string());
        return names;
    }
};

// Whether the pieces fit the bar: each needs its length plus the kerf, the bar offers its
// length plus the kerf.
bool fits(const Plan& plan, const PlanPattern& p) {
    Wide used = 0;
    for (const PatternPiece& piece : p.pieces) {
        used += static_cast<Wide>(piece.count) * (plan.order[piece.order].length + plan.kerf);
    }
    return used <= plan.stock[p.stock].length + plan.kerf;
}

void check_plan(const Plan& plan) {
    std::vector<Wide> cut(plan.order.size(), 0);
    std::map<std::size_t, Wide> bars_of;
    for (const PlanPattern& p : plan.patterns) {
        if (p.times <= 0) fuzzing::broken("a pattern cut no bar");
        if (p.stock >= plan.stock.size()) fuzzing::broken("a pattern of no stock length");
        if (!fits(plan, p)) fuzzing::broken("a bar does not hold its pieces");
        std::size_t last = 0;
        for (std::size_t k = 0; k < p.pieces.size(); ++k) {
            const PatternPiece& piece = p.pieces[k];
            if (piece.order >= plan.order.size()) fuzzing::broken("a piece of no order row");
            if (piece.count <= 0) fuzzing::broken("a piece counted 0 times");
            if (k > 0 && piece.order <= last) fuzzing::broken("pieces out of order");
            last = piece.order;
            cut[piece.order] += static_cast<Wide>(piece.count) * p.times;
        }
        bars_of[p.stock] += p.times;
    }
    for (const Shortage& s : plan.shortage) {
        if (s.order >= plan.order.size() || s.missing <= 0) fuzzing::broken("a bad shortage");
        cut[s.order] += s.missing;
    }
    for (std::size_t r = 0; r < plan.order.size(); ++r) {
        if (cut[r] != plan.order[r].quantity)
            fuzzing::broken("an order row is not cut exactly (with what is missing)");
    }
    for (const auto& [stock, bars] : bars_of) {
        const std::int64_t available = plan.stock[stock].available;
        if (available >= 0 && bars > available) fuzzing::broken("more bars than are available");
    }
    if (plan.lower_bound > plan.cost) fuzzing::broken("a bound above the plan's cost");
    if (plan.optimal != (plan.lower_bound == plan.cost))
        fuzzing::broken("proven optimal does not mean bound = cost");
}

// PLAN.CSV read back: the header, then per pattern, size by size, a line per order row it cuts
// (longest first): its size, its number in the size, bars, stock length, the row's mark, length
// and pieces per bar, the remnant, and the row's own cells.
void check_plan_file(const JobPlan& job, const fs::path& path) {
    const std::vector<CsvRow> rows = read_table_file(path, "PLAN.CSV", Encoding::utf8).rows;
    std::size_t extras = job.extra_columns.size();
    for (const JobSize& s : job.sizes)
        for (const OrderRow& o : s.plan.order) extras = std::max(extras, o.extra.size());
    const std::size_t cells = 8 + extras;
    if (rows.empty() || rows[0].cells.size() != cells)
        fuzzing::broken("PLAN.CSV's header has other cells");
    std::size_t k = 1;
    for (const JobSize& s : job.sizes) {
        const Plan& plan = s.plan;
        for (std::size_t n = 0; n < plan.patterns.size(); ++n) {
            const PlanPattern& p = plan.patterns[n];
            std::map<std::size_t, std::int64_t> counts;
            for (const PatternPiece& piece : p.pieces) counts[piece.order] += piece.count;
            Units longer = std::numeric_limits<Units>::max();
            for (std::size_t line = 0; line < counts.size(); ++line, ++k) {
                if (k >= rows.size()) fuzzing::broken("PLAN.CSV has fewer lines");
                const std::vector<std::string>& c = rows[k].cells;
                if (c.size() != cells) fuzzing::broken("a PLAN.CSV line has other cells");
                if (c[0] != s.size || c[1] != std::to_string(n + 1) ||
                    c[2] != std::to_string(p.times) ||
                    c[3] != plain_decimal(plan.stock[p.stock].length, plan.decimals) ||
                    c[7] != plain_decimal(p.remnant, plan.decimals)) {
                    fuzzing::broken("a PLAN.CSV line is not its pattern");
                }
                // The order row it names, among those of the pattern not yet met.
                const auto row = std::find_if(counts.begin(), counts.end(), [&](const auto& r) {
                    const OrderRow& o = plan.order[r.first];
                    return r.second > 0 && o.mark == c[4] &&
                           plain_decimal(o.length, plan.decimals) == c[5];
                });
                if (row == counts.end()) fuzzing::broken("a PLAN.CSV line names no row it cuts");
                if (c[6] != std::to_string(row->second))
                    fuzzing::broken("a PLAN.CSV count differs");
                const Units length = plan.order[row->first].length;
                if (length > longer) fuzzing::broken("PLAN.CSV's lines are not longest first");
                longer = length;
                row->second = 0;
            }
        }
    }
    if (k != rows.size()) fuzzing::broken("PLAN.CSV has other lines");
}

// Every '<' of the report opens one of the report's own elements: text from the order (its file
// name, its marks) never reaches it as markup.
void check_report(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    static const std::set<std::string> elements = {
        "!DOCTYPE", "html",  "head", "meta", "title", "style", "body",    "h1",  "h2",
        "p",        "table", "tr",   "td",   "th",    "br",    "section", "div", "span",
        "svg",      "rect",  "line", "path", "text",  "g",     "thead", "b"};
    for (std::size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
        std::size_t name = at + 1;
        if (name < html.size() && html[name] == '/') ++name;
        std::size_t end = name;
        while (end < html.size() && (std::isalnum(static_cast<unsigned char>(html[end])) ||
                                     html[end] == '!' || html[end] == '-'))
            ++end;
        if (!elements.contains(html.substr(name, end - name)))
            fuzzing::broken("text of the order reached the report as markup");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Folder folder;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t split = bytes.find('\0');
    const std::string_view order = bytes.substr(0, split);
    const std::string_view stock =
        split == std::string_view::npos ? std::string_view("12000\n") : bytes.substr(split + 1);
    PlanSettings settings = plan_settings_for_data_dir(folder.path);
    write_all(settings.order_path, order);
    write_all(settings.stock_path, stock);
    write_all(settings.plan_path, previous);
    write_all(settings.report_path, previous);
    write_all(settings.tags_path, previous);
    write_all(settings.stock_after_path, previous);
    settings.time_limit = 0.05;
    settings.kerf = size % 3 == 0 ? "0" : (size % 3 == 1 ? "3" : "0.5");
    const std::set<std::string> files = folder.entries();

    PlanProgress progress;
    try {
        const PlanOutcome outcome = run_plan(settings, progress);
        for (const JobSize& s : outcome.job.sizes) check_plan(s.plan);
        check_plan_file(outcome.job, settings.plan_path);
        check_report(settings.report_path);
        check_report(settings.tags_path);
    } catch (const PlanError& e) {
        if (std::string(e.what()).empty()) fuzzing::broken("an empty message");
        if (e.info().kind == PlanErrorKind::cannot_write) fuzzing::broken("a file was not written");
        if (testing::read_file(settings.plan_path) != previous ||
            testing::read_file(settings.report_path) != previous ||
            testing::read_file(settings.tags_path) != previous ||
            testing::read_file(settings.stock_after_path) != previous) {
            fuzzing::broken("a failed plan changed the plan files");
        }
    }
    if (folder.entries() != files) fuzzing::broken("a plan left other files");
    return 0;
}
