/*
 * Works out what the plan leaves in the yard and writes it as a new stock table. bars_taken totals
 * the bars per line of the stock file; used_up_rows and stock_after_text both compare those totals
 * with the available counts. Line numbers link the plan's stock rows to the file's rows.
 */
#include "report/stock_after.h"

#include <algorithm>
#include <map>

#include "order/table_columns.h"
#include "order/table_file.h"
#include "plan/offcut.h"

namespace rebarcut {

// Totals are summed over sizes because one line can serve several: 30 bars for one size and 12 for
// another give 42. Stock without a line in the file (row 0) is left out, and the map returns the
// lines in ascending order.
std::vector<std::pair<int, std::int64_t>> bars_taken(const JobPlan& job) {
    std::map<int, std::int64_t> taken;
    for (const JobSize& s : job.sizes)
        for (std::size_t j = 0; j < s.plan.stock.size(); ++j)
            if (const std::int64_t n = bars_of_stock(s.plan, j); n > 0 && s.plan.stock[j].row > 0)
                taken[s.plan.stock[j].row] += n;
    return {taken.begin(), taken.end()};
}

std::vector<UsedUpRow> used_up_rows(const JobPlan& job) {
    std::map<int, std::int64_t> taken;
    for (const auto& [row, n] : bars_taken(job)) taken[row] = n;
    std::map<int, UsedUpRow> used;
    // A negative available count means no limit, so such a row is never used up. Requiring a bar
    // taken keeps out rows that had 0 to begin with. Keying by line lists a shared row once.
    for (const JobSize& s : job.sizes)
        for (const StockRow& r : s.plan.stock)
            if (r.available >= 0 && r.row > 0 && taken[r.row] > 0 && taken[r.row] >= r.available)
                used[r.row] = {r.row, r.size, plain_decimal(r.length, job.decimals)};
    std::vector<UsedUpRow> out;
    for (auto& [row, u] : used) out.push_back(std::move(u));
    return out;
}

std::string stock_after_text(const JobPlan& job, const TableFile& stock, const std::string& name) {
    std::vector<std::vector<std::string>> rows;
    for (const CsvRow& r : stock.rows) rows.push_back(r.cells);
    TableLayout layout = table_layout(stock.rows, TableKind::stock, name);
    std::size_t width = 0;
    for (const auto& r : rows) width = std::max(width, r.size());
    // The columns the offcuts' rows need; added at the end when the file lacks them.
    const auto column = [&](TableColumn role, const char* title) -> std::size_t {
        if (const int at = layout.index_of(role); at >= 0) return static_cast<std::size_t>(at);
        // The heading row is padded to the full width first, so that the title lands at the index
        // returned below.
        if (layout.has_header) {
            rows[layout.header_row].resize(width);
            rows[layout.header_row].push_back(title);
        }
        return width++;
    };
    const std::size_t length_column = column(TableColumn::length, "\u9577\u5EA6");  // 長度
    const std::size_t count_column =
        column(TableColumn::available, "\u53EF\u7528\u652F\u6578");             // 可用支數
    const std::size_t cost_column = column(TableColumn::cost, "\u55AE\u50F9");  // 單價
    bool sized = false;
    for (const JobSize& s : job.sizes) sized = sized || !s.size.empty();
    // Must come after the other columns: without sizes it equals the final width, which the offcut
    // loop reads as no size column.
    const std::size_t size_column =
        sized ? column(TableColumn::size, "\u865F\u6578") : width;  // 號數

    // Each limited row less what the plan takes of it.
    std::map<int, std::int64_t> taken;
    for (const auto& [row, n] : bars_taken(job)) taken[row] = n;
    std::map<int, std::int64_t> available;
    for (const JobSize& s : job.sizes)
        for (const StockRow& r : s.plan.stock)
            if (r.row > 0) available[r.row] = r.available;
    // rows and stock.rows share indexes here. Lines the plan does not know, and unlimited ones,
    // keep their cells.
    for (std::size_t k = layout.first_data(); k < stock.rows.size(); ++k) {
        const auto at = available.find(stock.rows[k].line);
        if (at == available.end() || at->second < 0) continue;
        rows[k].resize(std::max(rows[k].size(), count_column + 1));
        // Sizes sharing a row may together take more than it has: 10 available less 7 and 5 is
        // written as 0.
        rows[k][count_column] =
            std::to_string(std::max<std::int64_t>(0, at->second - taken[at->first]));
    }

    // The offcuts kept, in the length column's unit (a heading of cm or m divides them).
    const int shift = layout.has_header ? layout.heading_of(TableColumn::length).length_shift : 0;
    for (const JobSize& s : job.sizes) {
        for (const auto& [length, count] : offcuts_kept(job, s)) {
            // width is final by now; cells not set below stay empty.
            std::vector<std::string> row(width);
            row[length_column] = plain_decimal(length, job.decimals + shift);
            row[count_column] = std::to_string(count);
            row[cost_column] = "0";
            if (size_column < width) row[size_column] = s.size;
            rows.push_back(std::move(row));
        }
    }
    // Pads short rows to a common width and never cuts one.
    for (auto& r : rows) r.resize(std::max(r.size(), width));
    return csv_table_text(rows, stock.encoding, name, stock.separator);
}

}  // namespace rebarcut
