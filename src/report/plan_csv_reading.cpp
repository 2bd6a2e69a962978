#include "report/plan_csv_reading.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <tuple>

#include "order/csv_table.h"
#include "order/exact_decimal.h"
#include "order/plan_error.h"
#include "order/wide_int.h"
#include "plan/bar_mass.h"
#include "report/plan_csv.h"
#include "runtime/run_error.h"

namespace rebarcut {

namespace {

const std::string size_title = "\u865F\u6578";                                    // 號數
const std::vector<std::string> pattern_titles = {"\u65B9\u6848", "\u652F\u6578",  // 方案 支數
                                                 "\u4F9B\u7D66\u5C3A\u5BF8"};     // 供給尺寸
const std::string remnant_title = "\u6B98\u6599\u9577\u5EA6";                     // 殘料長度
const std::string lot_title = "\u6A13\u5C64";                                     // 樓層
// The long form's titles after 號數 (and 樓層): 方案 支數 供給尺寸 編號 長度 每支根數 殘料長度.
const std::vector<std::string> line_titles = {
    "\u65B9\u6848", "\u652F\u6578", "\u4F9B\u7D66\u5C3A\u5BF8",
    "\u7DE8\u865F", "\u9577\u5EA6", "\u6BCF\u652F\u6839\u6578",
    remnant_title};

// A decimal as PLAN.CSV writes lengths: plain, not negative.
std::optional<ExactDecimal> length_of(std::string_view text) {
    std::optional<ExactDecimal> d = parse_exact_decimal(text);
    if (!d || (d->negative && !d->digits.empty())) return std::nullopt;
    return d;
}

std::optional<std::int64_t> whole_of(std::string_view text) {
    const std::optional<ExactDecimal> d = length_of(text);
    if (!d || decimals_needed(*d) > 0) return std::nullopt;
    const std::optional<Units> u = scaled_units(*d, 0);
    return u ? std::optional<std::int64_t>(*u) : std::nullopt;
}

// A column's title split at its blanks.
std::vector<std::string_view> words_of(std::string_view title) {
    std::vector<std::string_view> words;
    while (!title.empty()) {
        const std::size_t blank = title.find(' ');
        words.push_back(title.substr(0, blank));
        if (blank == std::string_view::npos) break;
        title.remove_prefix(blank + 1);
    }
    return words;
}

// A column's size, length and mark from its title "[size ]length[ mark]", the size known from
// the patterns that cut it where they do (a size may look like a number).
struct ColumnText {
    std::string size;
    std::string length;
    std::string mark;
    std::vector<std::string> extra;
    std::string row_group;
};
std::optional<ColumnText> column_of(std::string_view title, const std::set<std::string>& sizes,
                                    const std::optional<std::string>& size_cut) {
    const auto rest_after = [&](std::size_t prefix) -> std::optional<ColumnText> {
        std::string_view rest = title.substr(prefix);
        const std::size_t blank = rest.find(' ');
        ColumnText c;
        c.size = std::string(title.substr(0, prefix == 0 ? 0 : prefix - 1));
        c.length = std::string(rest.substr(0, blank));
        if (blank != std::string_view::npos) c.mark = std::string(rest.substr(blank + 1));
        if (!length_of(c.length)) return std::nullopt;
        return c;
    };
    if (size_cut) {
        if (size_cut->empty()) return rest_after(0);
        if (title.substr(0, size_cut->size() + 1) != *size_cut + " ") return std::nullopt;
        return rest_after(size_cut->size() + 1);
    }
    // No pattern cuts it: the longest size of the file that starts it, else none.
    std::optional<ColumnText> best;
    for (const std::string& s : sizes) {
        if (s.empty() || title.substr(0, s.size() + 1) != s + " ") continue;
        if (auto c = rest_after(s.size() + 1); c && (!best || s.size() > best->size.size()))
            best = c;
    }
    if (best) return best;
    if (const std::vector<std::string_view> words = words_of(title);
        !words.empty() && !length_of(words[0]) && words.size() >= 2) {
        return rest_after(words[0].size() + 1);  // a size no pattern of the file has
    }
    return rest_after(0);
}

// The pieces of one bar of a pattern, and their length.
std::pair<Wide, Wide> pieces_of(const PlanCsv& plan, const PlanCsv::Pattern& p) {
    Wide pieces = 0, used = 0;
    for (const PatternPiece& piece : p.pieces) {
        pieces += piece.count;
        used += static_cast<Wide>(plan.columns[piece.order].length) * piece.count;
    }
    return {pieces, used};
}

// The kerfs a bar's remnant agrees with. Each piece takes its length and one kerf, the last
// cut separating the remnant; a remnant of 0 may hide a bar whose last piece ends at the bar's
// end (no cut after it) or a rest shorter than a kerf, which that cut consumes.
std::pair<Units, Units> kerf_range(const PlanCsv& plan, const PlanCsv::Pattern& p) {
    const auto [pieces, used] = pieces_of(plan, p);
    const Wide cuts = static_cast<Wide>(p.stock) - used - p.remnant;  // what the cuts took
    if (cuts < 0 || pieces == 0) return {1, 0};                       // none
    if (p.remnant > 0) {
        if (cuts % pieces != 0) return {1, 0};
        const Units k = static_cast<Units>(cuts / pieces);
        return {k, k};
    }
    // (pieces - 1) × kerf <= cuts <= pieces × kerf
    const Units lo = static_cast<Units>((cuts + pieces - 1) / pieces);
    const Units hi = pieces > 1 ? static_cast<Units>(cuts / (pieces - 1)) : max_units;
    return {lo, hi};
}

// Whether every bar's remnant agrees with this kerf.
bool kerf_fits(const PlanCsv& plan, Units kerf) {
    for (const PlanCsv::Pattern& p : plan.patterns) {
        const auto [lo, hi] = kerf_range(plan, p);
        if (kerf < lo || kerf > hi) return false;
    }
    return true;
}

// A plan's numbers as the file writes them, before the one power of ten that makes them whole
// is known.
struct PatternText {
    std::string size, stock, remnant;
    std::int64_t times = 0;
    std::vector<std::pair<std::size_t, std::int64_t>> pieces;  // column text, count per bar
};
struct PlanText {
    bool wide = false;
    std::vector<std::string> extra_columns;
    std::vector<ColumnText> columns;  // wide: one per column; long: one per line
    std::vector<PatternText> patterns;
};

// The wide form: a column per order row, a row per pattern.
std::optional<PlanText> wide_text_of_rows(const std::vector<CsvRow>& rows) {
    const std::vector<std::string>& header = rows[0].cells;
    const bool sized = !header.empty() && header[0] == size_title;
    const std::size_t first = sized ? 1 : 0;
    if (header.size() < first + pattern_titles.size() + 1 || header.back() != remnant_title)
        return std::nullopt;
    for (std::size_t k = 0; k < pattern_titles.size(); ++k)
        if (header[first + k] != pattern_titles[k]) return std::nullopt;
    const std::size_t column_start = first + pattern_titles.size();
    const std::size_t columns = header.size() - 1 - column_start;

    PlanText plan;
    plan.wide = true;
    std::set<std::string> sizes;
    std::vector<std::optional<std::string>> size_cut(columns);  // the size of a column's patterns
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const std::vector<std::string>& cells = rows[r].cells;
        if (cells.size() != header.size()) return std::nullopt;
        PatternText p;
        p.size = sized ? std::string(trimmed(cells[0])) : std::string();
        const std::optional<std::int64_t> times = whole_of(cells[first + 1]);
        if (!times || *times < 1) return std::nullopt;
        p.times = *times;
        p.stock = std::string(trimmed(cells[first + 2]));
        p.remnant = std::string(trimmed(cells.back()));
        for (std::size_t c = 0; c < columns; ++c) {
            const std::optional<std::int64_t> count = whole_of(cells[column_start + c]);
            if (!count) return std::nullopt;
            if (*count == 0) continue;
            p.pieces.emplace_back(c, *count);
            if (size_cut[c] && *size_cut[c] != p.size) return std::nullopt;  // sizes never mix
            size_cut[c] = p.size;
        }
        sizes.insert(p.size);
        plan.patterns.push_back(std::move(p));
    }
    for (std::size_t c = 0; c < columns; ++c) {
        const std::optional<ColumnText> t = column_of(header[column_start + c], sizes, size_cut[c]);
        if (!t || (!sized && !t->size.empty())) return std::nullopt;
        plan.columns.push_back(*t);
    }
    return plan;
}

// The long form: a line per pattern and order row. A pattern is its size and number, wherever
// its lines stand (a spreadsheet may have sorted them), and its lines agree on its bars, stock
// and remnant.
std::optional<PlanText> long_text_of_rows(const std::vector<CsvRow>& rows) {
    const std::vector<std::string>& header = rows[0].cells;
    if (header.empty() || header[0] != size_title) return std::nullopt;
    const std::size_t first = header.size() > 1 && header[1] == lot_title ? 2 : 1;
    if (header.size() < first + line_titles.size()) return std::nullopt;
    for (std::size_t k = 0; k < line_titles.size(); ++k)
        if (header[first + k] != line_titles[k]) return std::nullopt;
    const std::size_t extra_start = first + line_titles.size();
    PlanText plan;
    plan.extra_columns.assign(header.begin() + static_cast<std::ptrdiff_t>(extra_start),
                              header.end());
    std::map<std::pair<std::string, std::int64_t>, std::size_t> pattern_of;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const std::vector<std::string>& cells = rows[r].cells;
        if (cells.size() != header.size()) return std::nullopt;
        const auto cell = [&](std::size_t k) -> const std::string& { return cells[first + k]; };
        const std::string size(trimmed(cells[0]));
        const std::optional<std::int64_t> number = whole_of(cell(0));
        const std::optional<std::int64_t> times = whole_of(cell(1));
        const std::optional<std::int64_t> count = whole_of(cell(5));
        if (!number || !times || !count || *number < 1 || *times < 1 || *count < 1)
            return std::nullopt;
        ColumnText column;
        column.size = size;
        column.mark = cell(3);
        column.length = std::string(trimmed(cell(4)));
        column.extra.assign(cells.begin() + static_cast<std::ptrdiff_t>(extra_start), cells.end());
        if (first == 2) column.row_group = std::string(trimmed(cells[1]));
        PatternText line;
        line.size = size;
        line.times = *times;
        line.stock = std::string(trimmed(cell(2)));
        line.remnant = std::string(trimmed(cell(6)));
        const auto [at, added] = pattern_of.emplace(std::pair(size, *number), plan.patterns.size());
        if (added) {
            plan.patterns.push_back(line);
        } else {
            const PatternText& p = plan.patterns[at->second];
            if (p.times != line.times || p.stock != line.stock || p.remnant != line.remnant)
                return std::nullopt;
        }
        plan.patterns[at->second].pieces.emplace_back(plan.columns.size(), *count);
        plan.columns.push_back(std::move(column));
    }
    return plan;
}

// The plan of the text: every number made whole by one power of ten, the long form's lines of
// one order row made one column, and the kerf found.
std::optional<PlanCsv> plan_of_text(const PlanText& text) {
    PlanCsv plan;
    plan.wide = text.wide;
    plan.extra_columns = text.extra_columns;
    long long decimals = 0;
    const auto note = [&](const std::string& t) -> bool {
        const std::optional<ExactDecimal> d = length_of(t);
        if (!d) return false;
        decimals = std::max(decimals, decimals_needed(*d));
        return true;
    };
    for (const ColumnText& c : text.columns)
        if (!note(c.length)) return std::nullopt;
    for (const PatternText& p : text.patterns)
        if (!note(p.stock) || !note(p.remnant)) return std::nullopt;
    if (decimals > 6) return std::nullopt;
    plan.decimals = static_cast<int>(decimals);
    const auto units = [&](const std::string& t) {
        return scaled_units(*length_of(t), plan.decimals);
    };
    // Where each column text went: the wide form's columns stay apart, as they were order rows.
    std::vector<std::size_t> column_of_text;
    std::map<std::tuple<std::string, std::string, Units, std::string, std::vector<std::string>>,
             std::size_t>
        named;
    for (const ColumnText& c : text.columns) {
        const std::optional<Units> length = units(c.length);
        if (!length || *length <= 0) return std::nullopt;
        if (!text.wide) {
            const auto [at, added] = named.emplace(
                std::tuple(c.size, c.row_group, *length, c.mark, c.extra), plan.columns.size());
            column_of_text.push_back(at->second);
            if (!added) continue;
        } else {
            column_of_text.push_back(plan.columns.size());
        }
        plan.columns.push_back({c.size, *length, c.mark, c.extra, c.row_group});
    }
    for (const PatternText& t : text.patterns) {
        PlanCsv::Pattern p;
        p.size = t.size;
        p.times = t.times;
        const std::optional<Units> stock = units(t.stock), remnant = units(t.remnant);
        if (!stock || !remnant || *stock <= 0) return std::nullopt;
        p.stock = *stock;
        p.remnant = *remnant;
        for (const auto& [column, count] : t.pieces)
            p.pieces.push_back({column_of_text[column], count});
        std::sort(p.pieces.begin(), p.pieces.end(),
                  [](const PatternPiece& a, const PatternPiece& b) { return a.order < b.order; });
        std::vector<PatternPiece> merged;
        Wide used = 0;
        for (const PatternPiece& piece : p.pieces) {
            used += static_cast<Wide>(plan.columns[piece.order].length) * piece.count;
            if (used > p.stock) return std::nullopt;  // so no sum here can overflow
            if (!merged.empty() && merged.back().order == piece.order)
                merged.back().count += piece.count;
            else
                merged.push_back(piece);
        }
        if (merged.empty()) return std::nullopt;
        p.pieces = std::move(merged);
        plan.patterns.push_back(std::move(p));
    }
    // The kerf: the least that every bar's remnant agrees with (each remnant is exact when above
    // 0); known when one bar pins it down.
    Units low = 0, high = max_units;
    bool pinned = false;
    for (const PlanCsv::Pattern& p : plan.patterns) {
        const auto [lo, hi] = kerf_range(plan, p);
        low = std::max(low, lo);
        high = std::min(high, hi);
        pinned = pinned || lo == hi;
    }
    if (low > high || !kerf_fits(plan, low)) return std::nullopt;
    plan.kerf = low;
    plan.kerf_known = pinned;
    return plan;
}

// The plan in the rows of a PLAN.CSV, as the table reader gives them.
std::optional<PlanCsv> plan_of_rows(const std::vector<CsvRow>& rows) {
    if (rows.empty()) return std::nullopt;
    std::optional<PlanText> text = long_text_of_rows(rows);
    if (!text) text = wide_text_of_rows(rows);
    return text ? plan_of_text(*text) : std::nullopt;
}

}  // namespace

std::optional<PlanCsv> parse_plan_csv(std::string_view text) {
    const std::string_view bom = "\xEF\xBB\xBF";
    if (text.substr(0, bom.size()) == bom) text.remove_prefix(bom.size());
    try {
        return plan_of_rows(parse_csv_table(text, "PLAN.CSV"));
    } catch (const PlanError&) {
        return std::nullopt;
    }
}

std::optional<PlanCsv> read_plan_csv(const std::filesystem::path& path, const std::string& name) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    if (const std::uintmax_t size = std::filesystem::file_size(path, ec);
        ec || size > max_plan_csv_bytes)
        return std::nullopt;
    try {
        return plan_of_rows(read_table_file(path, name, std::nullopt).rows);
    } catch (const PlanError&) {
        return std::nullopt;
    }
}

std::optional<Plan> size_plan_of_plan_csv(const PlanCsv& read, const std::string& size,
                                          std::vector<std::size_t>* columns) {
    Plan plan;
    plan.decimals = plan.cost_decimals = read.decimals;
    plan.kerf = read.kerf;
    std::vector<std::size_t> order_of_column(read.columns.size(), 0);
    if (columns) columns->clear();
    for (std::size_t c = 0; c < read.columns.size(); ++c) {
        const PlanCsv::Column& column = read.columns[c];
        if (column.size != size) continue;
        OrderRow row;
        row.length = column.length;
        row.mark = column.mark;
        row.size = column.size;
        row.extra = column.extra;
        row.row_group = column.row_group;
        order_of_column[c] = plan.order.size();
        plan.order.push_back(row);
        if (columns) columns->push_back(c);
    }
    // Sums in 128 bits: a file edited by hand must not overflow them.
    constexpr Wide most = std::numeric_limits<std::int64_t>::max();
    std::vector<Wide> quantity(plan.order.size(), 0);
    Wide bars = 0, used = 0, ordered = 0;
    for (const PlanCsv::Pattern& p : read.patterns) {
        if (p.size != size) continue;
        PlanPattern pattern;
        const auto stock = std::find_if(plan.stock.begin(), plan.stock.end(),
                                        [&](const StockRow& s) { return s.length == p.stock; });
        pattern.stock = static_cast<std::size_t>(stock - plan.stock.begin());
        if (stock == plan.stock.end()) {
            StockRow s;
            s.length = s.cost = p.stock;
            s.size = size;
            plan.stock.push_back(s);
        }
        pattern.times = p.times;
        pattern.remnant = p.remnant;
        for (const PatternPiece& piece : p.pieces) {
            // parse_plan_csv keeps a column's pieces in the patterns of its size.
            const std::size_t c = piece.order;
            pattern.pieces.push_back({order_of_column[c], piece.count});
            const Wide pieces = static_cast<Wide>(piece.count) * p.times;
            quantity[order_of_column[c]] += pieces;
            ordered += pieces * read.columns[c].length;
        }
        bars += p.times;
        used += static_cast<Wide>(p.stock) * p.times;
        if (bars > most || used > most || ordered > most) return std::nullopt;
        plan.patterns.push_back(std::move(pattern));
    }
    for (std::size_t i = 0; i < plan.order.size(); ++i)
        plan.order[i].quantity = static_cast<std::int64_t>(quantity[i]);
    // Grouped by stock, as a plan's patterns are.
    std::stable_sort(plan.patterns.begin(), plan.patterns.end(),
                     [](const PlanPattern& a, const PlanPattern& b) { return a.stock < b.stock; });
    plan.bars = static_cast<std::int64_t>(bars);
    plan.stock_used = plan.cost = static_cast<Units>(used);
    plan.ordered = static_cast<Units>(ordered);
    plan.waste = plan.stock_used - plan.ordered;
    return plan;
}

std::optional<Plan> plan_of_plan_csv(const PlanCsv& read) {
    for (const PlanCsv::Column& c : read.columns)
        if (!c.size.empty()) return std::nullopt;
    for (const PlanCsv::Pattern& p : read.patterns)
        if (!p.size.empty()) return std::nullopt;
    return size_plan_of_plan_csv(read, "", nullptr);
}

std::optional<JobPlan> job_of_plan_csv(const PlanCsv& read, Units offcut, const PlanInput* stock) {
    JobPlan job;
    job.decimals = job.cost_decimals = read.decimals;
    job.kerf = read.kerf;
    job.offcut = offcut;
    job.extra_columns = read.extra_columns;
    // The sizes in the order the order's rows name them, then any only the patterns name.
    std::vector<std::string> sizes;
    const auto note = [&](const std::string& size) {
        if (std::find(sizes.begin(), sizes.end(), size) == sizes.end()) sizes.push_back(size);
    };
    for (const PlanCsv::Column& c : read.columns) note(c.size);
    for (const PlanCsv::Pattern& p : read.patterns) note(p.size);
    std::stable_sort(sizes.begin(), sizes.end(), size_before);
    for (const std::string& size : sizes) {
        JobSize s;
        s.size = size;
        std::optional<Plan> plan = size_plan_of_plan_csv(read, size, &s.order_rows);
        if (!plan) return std::nullopt;
        s.plan = std::move(*plan);
        s.unit_mass = stock ? size_unit_mass(size, *stock) : nominal_unit_mass(size);
        add_size(job, std::move(s));
    }
    return job;
}

namespace {

// How PLAN.CSV tells order rows apart: size, lot, length as written, mark, and the row's own
// cells (the wide form wrote the lot and the cells into the mark: plan_csv_row_name; trailing
// empty cells are none).
using RowName =
    std::tuple<std::string, std::string, std::string, std::string, std::vector<std::string>>;

RowName row_name(const std::string& size, const std::string& lot, Units length, int decimals,
                 std::string mark, std::vector<std::string> extra) {
    while (!extra.empty() && extra.back().empty()) extra.pop_back();
    return {size_key(size), lot, plain_decimal(length, decimals), std::move(mark),
            std::move(extra)};
}

// An order row's name as a PLAN.CSV of this form names it.
RowName row_name(const OrderRow& row, int decimals, bool wide) {
    if (wide) return row_name(row.size, "", row.length, decimals, plan_csv_row_name(row), {});
    return row_name(row.size, row.row_group, row.length, decimals, row.mark, row.extra);
}

}  // namespace

bool plan_csv_follows(const PlanCsv& plan, const PlanInput& input) {
    const auto same_length = [&](Units read, Units given) {
        return plain_decimal(read, plan.decimals) == plain_decimal(given, input.decimals);
    };
    std::vector<Wide> cut(plan.columns.size(), 0);
    // A plan cut by lot cuts bars of no stock length from the offcuts its earlier lots leave:
    // each such length of a size needs as many bars of the plan leaving it.
    std::map<std::pair<std::string, Units>, Wide> offcuts_cut, left;
    for (const PlanCsv::Pattern& p : plan.patterns) {
        for (const PatternPiece& piece : p.pieces)
            cut[piece.order] += static_cast<Wide>(p.times) * piece.count;
        if (p.remnant > 0) left[{size_key(p.size), p.remnant}] += p.times;
        bool stocked = false;
        for (const StockRow& s : input.stock)
            stocked = stocked || ((s.size.empty() || size_key(s.size) == size_key(p.size)) &&
                                  same_length(p.stock, s.length));
        if (!stocked) offcuts_cut[{size_key(p.size), p.stock}] += p.times;
    }
    for (const auto& [at, bars] : offcuts_cut)
        if (left[at] < bars) return false;
    // The input's kerf in the plan's units, where they can hold it.
    const std::optional<ExactDecimal> kerf =
        parse_exact_decimal(plain_decimal(input.kerf, input.decimals));
    const std::optional<Units> kerf_units =
        kerf ? scaled_units(*kerf, plan.decimals) : std::nullopt;
    if (!kerf_units || !kerf_fits(plan, *kerf_units)) return false;
    // Each order row, rows named alike taken together, cut exactly its quantity.
    std::map<RowName, Wide> ordered, cuts;
    for (const OrderRow& row : input.order)
        ordered[row_name(row, input.decimals, plan.wide)] += row.quantity;
    for (std::size_t c = 0; c < plan.columns.size(); ++c) {
        const PlanCsv::Column& column = plan.columns[c];
        cuts[row_name(column.size, column.row_group, column.length, plan.decimals, column.mark,
                      column.extra)] += cut[c];
    }
    return ordered == cuts;
}

}  // namespace rebarcut
