#pragma once

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

#include "order/csv_table.h"
#include "order/order.h"
#include "order/plan_settings.h"

namespace rebarcut {

/// The order, the stock and the kerf of a plan, every length made whole by one power of ten.
struct PlanInput {
    std::string order_file;
    std::string stock_file;
    int decimals = 0;
    int cost_decimals = 0;
    Units kerf = 0;
    std::vector<OrderRow> order;
    std::vector<StockRow> stock;
    /// The stock gives prices (元), so costs are money; otherwise each bar costs its length.
    bool priced = false;
    /// The names of the order's columns that OrderRow::extra holds, as the header wrote them.
    std::vector<std::string> extra_columns;
    /// The files read as Big5 because they are not UTF-8 (no encoding was given for them).
    std::vector<std::string> read_as_big5;
};

/// Most decimals a length, kerf or cost may have.
inline constexpr int max_decimals = 6;

/// Most pieces of one row, and most bars of one stock length.
inline constexpr std::int64_t max_quantity = 1000000000;

/// A stock row as the bar list gives it: a length where the bar list holds it.
struct BarListStock {
    std::string text;  ///< the shortest decimal of the bar list's double
    int line = 0;
    int column = 0;
};

/// How the reader takes an order.
struct ReadOptions {
    /// Plan lengths that look like metres among millimetres as typed, instead of refusing them.
    bool mixed_units = false;
};

/// Makes the plan's input from the order and stock tables (rows as read, header included) and the
/// kerf as typed. Columns are found by the header's names (table_layout). Throws PlanError naming
/// the file, row and cell of the first problem.
PlanInput make_plan_input(const std::vector<CsvRow>& order, const std::string& order_name,
                          const std::vector<CsvRow>& stock, const std::string& stock_name,
                          std::string_view kerf, ReadOptions options = {});

/// The same with the stock lengths of a bar list, unlimited, each costing its length.
PlanInput make_plan_input(const std::vector<CsvRow>& order, const std::string& order_name,
                          const std::vector<BarListStock>& stock, const std::string& bars_name,
                          std::string_view kerf, ReadOptions options = {});

/// The stock lengths of the bar list that settings name. Throws PlanError bar_list (stopped on
/// a stop, which stop may give; it may be null).
std::vector<BarListStock> read_bar_list_stock(const PlanSettings& settings,
                                              const std::atomic<bool>* stop = nullptr);

/// Whether the plan reads the stock file that settings name (else the bar list's lengths).
bool stock_file_used(const PlanSettings& settings);

/// Reads the files that settings name: the order, then the stock file, or the bar list when the
/// stock file is optional and absent. Every wait answers stop (may be null). Throws PlanError.
PlanInput read_plan_input(const PlanSettings& settings, const std::atomic<bool>* stop = nullptr);

}  // namespace rebarcut
