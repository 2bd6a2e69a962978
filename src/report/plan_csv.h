#pragma once

#include <atomic>
#include <string>

#include "plan/plan.h"
#include "runtime/encoding.h"

namespace rebarcut {

/// The text of PLAN.CSV: a header row (方案, 支數, 供給尺寸, one column per order row with its
/// length and mark, 殘料長度), then one row per pattern; plain decimals, RFC 4180 quoting, CR LF.
/// UTF-8 with a byte order mark, or Big5. Throws PlanError cannot_encode for a mark that Big5
/// cannot hold; file names the plan file in that message. stop (may be null) is looked at row by
/// row: a stop throws RunError stopped.
std::string plan_csv_text(const Plan& plan, Encoding encoding, const std::string& file,
                          const std::atomic<bool>* stop = nullptr);

}  // namespace rebarcut
