#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "plan/job.h"
#include "report/text_sink.h"
#include "runtime/encoding.h"

namespace rebarcut {

/// PLAN.CSV: a header row (號數, 方案, 支數, 供給尺寸, one column per order row with
/// its size, length, mark and the cells of its columns the reader does not interpret, 殘料長度),
/// then one row per pattern, size by size, patterns numbered from 1 in each size (empty 號數 when
/// the order names none); plain decimals, RFC 4180 quoting, CR LF. UTF-8 with a byte order mark,
/// or Big5. Given to put in pieces of about a megabyte, so that memory stays with the plan
/// however wide the file grows (order rows x patterns). Throws PlanError cannot_encode, naming
/// file and the text, for text that Big5 cannot hold, before put is called at all. stop (may be
/// null) is looked at before each piece and row by row: a stop throws RunError stopped.
void write_plan_csv(const JobPlan& job, Encoding encoding, const std::string& file,
                    const TextSink& put, const std::atomic<bool>* stop = nullptr);

/// What names an order row in PLAN.CSV's header after its size and length: its mark, its row
/// group, then the cells of its columns the reader does not interpret (shape, remarks, ...) that
/// hold something, one blank apart; empty when there is none of them.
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
