#pragma once

#include <atomic>
#include <string>

#include "plan/job.h"
#include "runtime/encoding.h"

namespace rebarcut {

/// The text of PLAN.CSV: a header row (號數, 方案, 支數, 供給尺寸, one column per order row with
/// its size, length, mark and the cells of its columns the reader does not interpret, 殘料長度),
/// then one row per pattern, size by size, patterns numbered from 1 in each size (empty 號數 when
/// the order names none); plain decimals, RFC 4180 quoting, CR LF. UTF-8 with a byte order mark,
/// or Big5. Throws PlanError cannot_encode for text that Big5 cannot hold; file names the plan
/// file in that message. stop (may be null) is looked at row by row: a stop throws RunError
/// stopped.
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
