#include "order/plan_input.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <system_error>

#include "files/bar_list.h"
#include "order/exact_decimal.h"
#include "order/plan_error.h"
#include "order/wide_int.h"
#include "runtime/run_error.h"

namespace rebarcut {

namespace fs = std::filesystem;

namespace {

// A cell read as a number, with where it stands.
struct NumberCell {
    ExactDecimal value;
    std::string text;
    std::string file;
    int row = 0;
    int column = 0;
};

[[noreturn]] void fail(PlanErrorKind kind, const std::string& file, int row, int column,
                       std::string_view text, std::string detail = {}) {
    PlanErrorInfo e;
    e.kind = kind;
    e.file = file;
    e.row = row;
    e.column = column;
    e.field = printable_field(trimmed(text));
    e.detail = std::move(detail);
    throw PlanError(e);
}

std::string_view cell_at(const CsvRow& row, std::size_t index) {
    return index < row.cells.size() ? trimmed(row.cells[index]) : std::string_view{};
}

NumberCell number_cell(const CsvRow& row, std::size_t index, const std::string& file,
                       const char* what) {
    const std::string_view text = cell_at(row, index);
    const int column = static_cast<int>(index) + 1;
    if (text.empty()) fail(PlanErrorKind::missing_cell, file, row.line, column, text, what);
    const std::optional<ExactDecimal> value = parse_exact_decimal(text);
    if (!value) fail(PlanErrorKind::not_a_number, file, row.line, column, text);
    return NumberCell{*value, std::string(text), file, row.line, column};
}

// A length: above 0, at most 6 decimals.
NumberCell length_cell(const CsvRow& row, std::size_t index, const std::string& file) {
    NumberCell cell = number_cell(row, index, file, "length");
    if (cell.value.negative || cell.value.digits.empty())
        fail(PlanErrorKind::not_positive_length, file, cell.row, cell.column, cell.text);
    if (decimals_needed(cell.value) > max_decimals)
        fail(PlanErrorKind::too_many_decimals, file, cell.row, cell.column, cell.text);
    return cell;
}

// A whole count from low to max_quantity.
std::int64_t count_cell(const NumberCell& cell, std::int64_t low, PlanErrorKind not_whole,
                        PlanErrorKind out_of_range) {
    if (decimals_needed(cell.value) > 0)
        fail(not_whole, cell.file, cell.row, cell.column, cell.text);
    const std::optional<Units> n = scaled_units(cell.value, 0);
    if (!n || *n < low || *n > max_quantity)
        fail(out_of_range, cell.file, cell.row, cell.column, cell.text);
    return *n;
}

Units scale(const NumberCell& cell, int decimals) {
    const std::optional<Units> units = scaled_units(cell.value, decimals);
    if (!units) fail(PlanErrorKind::too_large, cell.file, cell.row, cell.column, cell.text);
    return *units;
}

// The first row is a header when its first cell is not a number.
std::size_t first_data_row(const std::vector<CsvRow>& rows) {
    if (rows.empty()) return 0;
    return parse_exact_decimal(cell_at(rows[0], 0)) ? 0 : 1;
}

struct StockCells {
    NumberCell length;
    std::int64_t available = -1;
    std::optional<NumberCell> cost;
};

PlanInput make_input(const std::vector<CsvRow>& order, const std::string& order_name,
                     std::vector<StockCells> stock, const std::string& stock_name,
                     std::string_view kerf_text) {
    PlanInput input;
    input.order_file = order_name;
    input.stock_file = stock_name;

    std::vector<NumberCell> lengths;
    std::vector<OrderRow> rows;
    for (std::size_t r = first_data_row(order); r < order.size(); ++r) {
        const CsvRow& row = order[r];
        NumberCell length = length_cell(row, 0, order_name);
        const NumberCell quantity = number_cell(row, 1, order_name, "quantity");
        OrderRow o;
        o.quantity = count_cell(quantity, 1, PlanErrorKind::not_whole_quantity,
                                PlanErrorKind::quantity_out_of_range);
        o.mark = std::string(cell_at(row, 2));
        o.row = row.line;
        rows.push_back(std::move(o));
        lengths.push_back(std::move(length));
    }
    if (rows.empty()) {
        PlanErrorInfo e;
        e.kind = PlanErrorKind::empty_order;
        e.file = order_name;
        throw PlanError(e);
    }
    if (stock.empty()) {
        PlanErrorInfo e;
        e.kind = PlanErrorKind::no_stock;
        e.file = stock_name;
        throw PlanError(e);
    }

    const std::optional<ExactDecimal> kerf = parse_exact_decimal(kerf_text);
    if (!kerf || kerf->negative || decimals_needed(*kerf) > max_decimals)
        fail(PlanErrorKind::bad_kerf, "--kerf", 0, 0, kerf_text);

    // One power of ten for every length; another for the costs.
    long long decimals = decimals_needed(*kerf);
    for (const NumberCell& c : lengths) decimals = std::max(decimals, decimals_needed(c.value));
    bool default_cost = false;
    for (const StockCells& s : stock) {
        decimals = std::max(decimals, decimals_needed(s.length.value));
        if (!s.cost) default_cost = true;
    }
    long long cost_decimals = default_cost ? decimals : 0;
    for (const StockCells& s : stock)
        if (s.cost) cost_decimals = std::max(cost_decimals, decimals_needed(s.cost->value));
    input.decimals = static_cast<int>(decimals);
    input.cost_decimals = static_cast<int>(cost_decimals);
    {
        const std::optional<Units> k = scaled_units(*kerf, input.decimals);
        if (!k) fail(PlanErrorKind::bad_kerf, "--kerf", 0, 0, kerf_text);
        input.kerf = *k;
    }

    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i].length = scale(lengths[i], input.decimals);
    Units longest = 0;
    for (const StockCells& s : stock) {
        StockRow row;
        row.length = scale(s.length, input.decimals);
        row.available = s.available;
        row.cost = scale(s.cost ? *s.cost : s.length, input.cost_decimals);
        row.row = s.length.row;
        longest = std::max(longest, row.length);
        input.stock.push_back(row);
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].length > longest) {
            PlanErrorInfo e;
            e.kind = PlanErrorKind::piece_too_long;
            e.file = order_name;
            e.row = lengths[i].row;
            e.column = lengths[i].column;
            e.field = printable_field(lengths[i].text);
            e.mark = printable_field(rows[i].mark);
            e.longest = plain_decimal(longest, input.decimals);
            throw PlanError(e);
        }
    }
    // Every bar of a plan holds a piece, so the pieces bound the bars: with these totals below
    // 2^62 no sum a plan forms can overflow.
    Wide pieces = 0;
    for (const OrderRow& o : rows) pieces += o.quantity;
    Units widest = 0, dearest = 0;
    for (const StockRow& s : input.stock) {
        widest = std::max(widest, s.length + input.kerf);
        dearest = std::max(dearest, s.cost);
    }
    constexpr Wide limit = Wide{1} << 62;
    if (pieces * widest >= limit || pieces * dearest >= limit) {
        PlanErrorInfo e;
        e.kind = PlanErrorKind::order_too_large;
        e.file = order_name;
        throw PlanError(e);
    }
    input.order = std::move(rows);
    return input;
}

}  // namespace

PlanInput make_plan_input(const std::vector<CsvRow>& order, const std::string& order_name,
                          const std::vector<CsvRow>& stock, const std::string& stock_name,
                          std::string_view kerf) {
    std::vector<StockCells> cells;
    for (std::size_t r = first_data_row(stock); r < stock.size(); ++r) {
        const CsvRow& row = stock[r];
        StockCells s{length_cell(row, 0, stock_name), -1, std::nullopt};
        if (!cell_at(row, 1).empty()) {
            s.available = count_cell(number_cell(row, 1, stock_name, "available count"), 0,
                                     PlanErrorKind::not_whole_available,
                                     PlanErrorKind::available_out_of_range);
        }
        if (!cell_at(row, 2).empty()) {
            NumberCell cost = number_cell(row, 2, stock_name, "cost");
            // A cost of 0 is an offcut already paid for, which the plan uses first.
            if (cost.value.negative)
                fail(PlanErrorKind::not_positive_cost, stock_name, cost.row, cost.column,
                     cost.text);
            if (decimals_needed(cost.value) > max_decimals)
                fail(PlanErrorKind::too_many_decimals, stock_name, cost.row, cost.column,
                     cost.text);
            s.cost = std::move(cost);
        }
        cells.push_back(std::move(s));
    }
    return make_input(order, order_name, std::move(cells), stock_name, kerf);
}

PlanInput make_plan_input(const std::vector<CsvRow>& order, const std::string& order_name,
                          const std::vector<BarListStock>& stock, const std::string& bars_name,
                          std::string_view kerf) {
    std::vector<StockCells> cells;
    for (const BarListStock& b : stock) {
        CsvRow row;
        row.line = b.line;
        row.cells = {b.text};
        StockCells s{length_cell(row, 0, bars_name), -1, std::nullopt};
        s.length.column = b.column;
        // The same length twice in the bar list is one unlimited stock.
        bool seen = false;
        for (const StockCells& other : cells) seen = seen || other.length.text == s.length.text;
        if (!seen) cells.push_back(std::move(s));
    }
    return make_input(order, order_name, std::move(cells), bars_name, kerf);
}

std::vector<BarListStock> read_bar_list_stock(const PlanSettings& settings) {
    BarList bars;
    try {
        bars = read_bar_list(settings.bars_path, settings.bars_name);
    } catch (const RunError& error) {
        PlanErrorInfo e;
        e.kind = PlanErrorKind::bar_list;
        e.file = settings.bars_name;
        e.bar_list = error.info();
        throw PlanError(e);
    }
    std::vector<BarListStock> stock;
    for (std::size_t i = 0; i < bars.stocks.size(); ++i) {
        char buf[64];
        const auto end = std::to_chars(buf, buf + sizeof buf, bars.stocks[i]).ptr;
        stock.push_back(
            {std::string(buf, end), bars.stock_places[i].line, bars.stock_places[i].column});
    }
    return stock;
}

PlanInput read_plan_input(const PlanSettings& settings) {
    const std::vector<CsvRow> order =
        read_csv_table(settings.order_path, settings.order_name, settings.encoding);
    std::error_code ec;
    if (settings.stock_required || fs::exists(settings.stock_path, ec) ||
        fs::is_symlink(settings.stock_path, ec)) {
        const std::vector<CsvRow> stock =
            read_csv_table(settings.stock_path, settings.stock_name, settings.encoding);
        return make_plan_input(order, settings.order_name, stock, settings.stock_name,
                               settings.kerf);
    }
    const std::vector<BarListStock> stock = read_bar_list_stock(settings);
    return make_plan_input(order, settings.order_name, stock, settings.bars_name, settings.kerf);
}

}  // namespace rebarcut
