#pragma once

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

#include "plan/job.h"
#include "report/text_sink.h"
#include "runtime/encoding.h"

namespace rebarcut {

/// PLAN.CSV in long form, one line per pattern and order row, as a spreadsheet filters it: a
/// header row 號數, 樓層 (when the order names lots), 方案, 支數, 供給尺寸, 編號, 長度, 每支根數,
/// 殘料長度, then the names of the order's own columns (JobPlan::extra_columns); then, size by
/// size, pattern by pattern (numbered from 1 in each size), each order row the pattern cuts,
/// longest first: the pattern's size (empty when the order names none), the row's lot, the
/// pattern's number, bars and stock length, the row's mark, length and pieces per bar, the
/// pattern's remnant per bar, and the row's own cells. Plain decimals, RFC
/// 4180 quoting, CR LF; UTF-8 with a byte order mark, or Big5. Given to put in pieces of about a
/// megabyte. Throws PlanError cannot_encode, naming file and the text, for text that Big5 cannot
/// hold, before put is called at all. stop (may be null) is looked at before each piece and
/// pattern by pattern: a stop throws RunError stopped.
void write_plan_csv(const JobPlan& job, Encoding encoding, const std::string& file,
                    const TextSink& put, const std::atomic<bool>* stop = nullptr);

/// One line of a pattern in PLAN.CSV: an order row and its pieces per bar.
struct PlanCsvLine {
    std::size_t order = 0;  ///< index into Plan::order
    std::int64_t count = 0;
};

/// The lines of a pattern: its pieces, one per order row, longest first (the cutting order),
/// equal lengths in the order's row order.
std::vector<PlanCsvLine> plan_csv_lines(const Plan& plan, const PlanPattern& pattern);

/// What named an order row in the title of its column in the wide PLAN.CSV of earlier versions,
/// after its size and length: its mark, its row group, then the cells of its columns the reader
/// does not interpret (shape, remarks, ...) that hold something, one blank apart; empty when
/// there is none of them.
std::string plan_csv_row_name(const OrderRow& row);

/// The whole of PLAN.CSV as write_plan_csv gives it, in one string: for small plans and tests.
std::string plan_csv_text(const JobPlan& job, Encoding encoding, const std::string& file,
                          const std::atomic<bool>* stop = nullptr);

/// The text of OFFCUTS.CSV: the offcuts the plan keeps as stock rows a user may add to STOCK.CSV
/// (號數, 長度, 數量, 單價 0: paid for already), one row per size and length, longest first, in
/// the encoding of PLAN.CSV. Only the header when the plan keeps none.
std::string offcuts_csv_text(const JobPlan& job, Encoding encoding, const std::string& file);

/// The text in the encoding (UTF-8 with a byte order mark, or Big5); PlanError cannot_encode
/// naming file and the first of `texts` that Big5 cannot hold.
std::string encoded_table(const std::string& text, Encoding encoding, const std::string& file,
                          const std::vector<std::string>& texts);

}  // namespace rebarcut
