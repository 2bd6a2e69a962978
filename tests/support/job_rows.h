#pragma once
// The rows of an order and a stock as a test writes them, and a job's input made of them: the
// reader's work done by hand, so that a test of the job states only the lengths it is about.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "order/plan_input.h"

namespace rebarcut::testing {

/// An order row of that size, length, quantity and mark, read from that row of ORDER.CSV.
inline OrderRow piece(const std::string& size, Units length, std::int64_t quantity,
                      std::string mark, int row) {
    OrderRow o;
    o.size = size;
    o.length = length;
    o.quantity = quantity;
    o.mark = std::move(mark);
    o.row = row;
    return o;
}

/// A stock row of that size and length; available -1 is without limit, cost -1 is its length.
inline StockRow bar(const std::string& size, Units length, std::int64_t available = -1,
                    Units cost = -1, std::string unit_mass = {}) {
    StockRow s;
    s.size = size;
    s.length = length;
    s.available = available;
    s.cost = cost < 0 ? length : cost;
    s.unit_mass = std::move(unit_mass);
    return s;
}

/// A stock row of no size, as a table without the column gives it, costing its length.
inline StockRow bar(Units length) { return bar({}, length); }

inline PlanInput input_of(std::vector<OrderRow> order, std::vector<StockRow> stock) {
    PlanInput input;
    input.order_file = "ORDER.CSV";
    input.stock_file = "STOCK.CSV";
    input.order = std::move(order);
    input.stock = std::move(stock);
    return input;
}

}  // namespace rebarcut::testing
