/*
 * Builds a job's input in memory, reading no file: order rows drawn from one seeded generator,
 * then three stock lengths for each size, which use no draws.
 */
#include "rebar_schedule.h"

namespace rebarcut::bench {

PlanInput rebar_schedule(int rows, const std::vector<std::string>& sizes, std::uint64_t seed) {
    Random random{seed};
    PlanInput input;
    input.order_file = "ORDER.CSV";
    input.stock_file = "STOCK.CSV";
    for (int r = 0; r < rows; ++r) {
        OrderRow o;
        // Size, length and quantity are drawn in this order from one state, so moving or adding a
        // draw changes the whole schedule for a seed. With rows to make, sizes must not be empty,
        // or the remainder in between() is by zero.
        o.size = sizes[static_cast<std::size_t>(random.between(0, sizes.size() - 1))];
        o.length = random.between(20, 1190) * 10;
        o.quantity = random.between(1, 200);
        o.mark = std::to_string(r + 1);
        o.mark.insert(0, 1, 'M');
        o.row = r + 2;
        input.order.push_back(std::move(o));
    }
    int line = 2;
    for (std::size_t s = 0; s < sizes.size(); ++s)
        for (Units length : {12000, 9000, 6000}) {
            StockRow stock;
            stock.size = sizes[s];
            stock.length = length;
            stock.cost = length;
            // For D10, D13, D16, D25 the odd positions are D13 and D25: their 6000 bars get 40,
            // all other stock -1, unlimited.
            stock.available = length == 6000 && s % 2 == 1 ? 40 : -1;
            stock.row = line++;
            input.stock.push_back(stock);
        }
    return input;
}

}  // namespace rebarcut::bench
