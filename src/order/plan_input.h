#pragma once

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

#include "order/csv_table.h"
#include "order/order.h"
#include "order/plan_error.h"
#include "order/plan_settings.h"

namespace rebarcut {

/// What the reader did that the user is told of, though nothing is wrong: never silently.
enum class ReadNoteKind {
    title_lines,       ///< lines above the header read as the job's title and notes (texts)
    section_headings,  ///< rows of one text cell read as the row group of the rows below (texts)
    total_rows,        ///< rows of 合計, 小計, 總計 or total skipped (count, the first at row)
    total_disagrees,   ///< a total row's cell (written) is not what its rows add up to (summed)
    columns_not_read,  ///< columns kept but read by no rule (texts: their names)
    encoding_ambiguous,  ///< read as UTF-8, though the whole file reads as Big5 too
};

struct ReadNote {
    ReadNoteKind kind = ReadNoteKind::title_lines;
    std::string file;
    int row = 0;     ///< total_rows: the first; total_disagrees: the total's row
    int column = 0;  ///< total_disagrees: the cell
    int count = 0;   ///< total_rows: how many
    std::vector<std::string> texts;  ///< each on one line, printable
    TableColumn column_role = TableColumn::none;  ///< total_disagrees: quantity or length
    std::string written;  ///< total_disagrees: the total's cell as typed
    std::string summed;   ///< total_disagrees: the sum of the rows above it, plain decimal
};

/// The English line of a note, as standard error says it ("ORDER.CSV: columns kept but not
/// read: 形狀, 備註").
std::string english_note(const ReadNote& note);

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
    /// The order's lines above its header: the job's title, then its notes.
    std::vector<std::string> title_lines;
    /// What the reader did that the user hears of: titles, headings, totals, columns not read.
    std::vector<ReadNote> notes;
    /// The 1-based columns of the order's length and size, for messages about a piece; 0: none.
    int order_length_column = 1;
    int order_size_column = 0;
};

/// Most characters a mark may have.
inline constexpr std::size_t max_mark_characters = 1000;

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
    /// A lap is set for the job: pieces longer than the stock are spliced, not refused here.
    bool laps = false;
    /// Looked at every 4096 order rows (may be null): PlanError stopped.
    const std::atomic<bool>* stop = nullptr;
};

/// Makes the plan's input from the order and stock tables (rows as read, header included) and the
/// kerf as typed. Columns are found by the header's names (table_layout); lines above the header
/// are the job's title, rows of one text cell (in the first column or the row group's) section
/// headings naming the row group of the rows below, rows that start with 合計, 小計, 總計 or total
/// are skipped and checked (notes say each). Throws PlanError listing every problem found
/// (PlanError::problems), each naming its file, row and cell.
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
