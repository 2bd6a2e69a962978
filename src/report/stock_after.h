#pragma once

// The yard after the job, STOCK-AFTER.CSV: the stock file as it was, less the bars the plan takes
// from its limited rows, with the offcuts the plan keeps added as rows paid for already, so that
// the next job's STOCK.CSV is this file.

#include <string>
#include <vector>

#include "order/csv_table.h"
#include "plan/job.h"

namespace rebarcut {

/// A limited stock row the plan takes every bar of.
struct UsedUpRow {
    int row = 0;  ///< 1-based line of the stock file
    std::string size;
    std::string length;  ///< plain decimal, in the order's unit
};

/// The bars the job takes from each line of the stock file (StockRow::row), by line.
std::vector<std::pair<int, std::int64_t>> bars_taken(const JobPlan& job);

/// The limited stock rows the job uses up, in the stock file's order.
std::vector<UsedUpRow> used_up_rows(const JobPlan& job);

/// The text of STOCK-AFTER.CSV from the stock file as read (its rows, columns, separator and
/// encoding): each row as it was but for the 可用支數 of a limited row, less the bars the job
/// takes from it (a row of no size that serves several sizes, less all they take, at least 0);
/// then a row per size and length of the offcuts the job keeps, in the file's own columns
/// (號數, 長度 in the length column's unit, 可用支數, 單價 0), columns the file lacks for them
/// added at its end. name is how errors refer to the file. Throws PlanError cannot_encode.
std::string stock_after_text(const JobPlan& job, const TableFile& stock, const std::string& name);

}  // namespace rebarcut
