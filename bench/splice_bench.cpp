// Lap splices: generated orders with pieces of 1.2 to 2.5 times the 12 m stock among ordinary
// ones, planned with 40d laps, the plan choosing the splits, against the same order split longest
// first by hand (the fixed rule) and planned in the same time. Counters: the waste of each, in
// percent of the stock bought, and the segments cut exactly (1 when every long row's segments
// are each cut its quantity).

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "order/plan_input.h"
#include "plan/job.h"
#include "plan/lap_splice.h"
#include "rebar_schedule.h"
#include "report/cut_list.h"

namespace rebarcut::bench {
namespace {

// rows ordinary pieces (500 to 6,000 mm) and long ones of 1.2 to 2.5 times 12 m, one size.
PlanInput spliced_order(int rows, int long_rows, const std::string& size, std::uint64_t seed,
                        const std::vector<Units>& stock, Units premium_per_mille = 0) {
    Random random{seed};
    PlanInput input;
    input.order_file = "ORDER.CSV";
    input.stock_file = "STOCK.CSV";
    int line = 2;
    for (int r = 0; r < rows + long_rows; ++r) {
        OrderRow o;
        o.size = size;
        o.length = r < long_rows ? random.between(1440, 3000) * 10 : random.between(50, 600) * 10;
        o.quantity = r < long_rows ? random.between(2, 40) : random.between(1, 60);
        o.mark = (r < long_rows ? "L" : "M") + std::to_string(r + 1);
        o.row = line++;
        input.order.push_back(std::move(o));
    }
    for (Units length : stock) {
        StockRow s;
        s.size = size;
        s.length = length;
        // A surcharge on the longest bars, as mills charge for length.
        s.cost = length == stock.front() ? length + length * premium_per_mille / 1000 : length;
        s.row = static_cast<int>(input.stock.size()) + 2;
        input.stock.push_back(s);
    }
    return input;
}

bool segments_cut_exactly(const JobPlan& job) {
    for (const JobSize& s : job.sizes) {
        const CutList list = cut_list(s.plan, 0);
        for (std::size_t r = 0; r < s.plan.order.size(); ++r)
            if (list.check[r].cut != s.plan.order[r].quantity) return false;
    }
    return true;
}

double waste_pct(const PlanTotals& t) {
    return 100.0 * static_cast<double>(t.waste) /
           static_cast<double>(std::max<Units>(t.stock_used, 1));
}

void splice_case(benchmark::State& state, int rows, int long_rows, std::uint64_t seed,
                 std::vector<Units> stock, Units premium) {
    const PlanInput input = spliced_order(rows, long_rows, "D25", seed, stock, premium);
    JobOptions options;
    options.threads = 1;
    options.splices.lap = "40d";
    // The fixed rule: split longest first as given, planned with the same time.
    const PlanInput by_rule = splice_long_pieces(input, options.splices).input;
    JobOptions plain = options;
    plain.splices = {};
    JobPlan chosen, fixed;
    for (auto _ : state) {
        options.deadline = deadline_after(std::chrono::steady_clock::now(), 4);
        chosen = solve_job(input, options);
        plain.deadline = deadline_after(std::chrono::steady_clock::now(), 4);
        fixed = solve_job(by_rule, plain);
    }
    const PlanTotals a = totals_of(chosen), b = totals_of(fixed);
    state.counters["long_rows"] = long_rows;
    state.counters["waste_pct"] = waste_pct(a);
    state.counters["rule_waste_pct"] = waste_pct(b);
    state.counters["bars"] = static_cast<double>(a.bars);
    state.counters["rule_bars"] = static_cast<double>(b.bars);
    state.counters["waste"] = static_cast<double>(a.waste);
    state.counters["rule_waste"] = static_cast<double>(b.waste);
    state.counters["cost"] = static_cast<double>(a.cost);
    state.counters["rule_cost"] = static_cast<double>(b.cost);
    state.counters["exact"] = segments_cut_exactly(chosen) && !a.short_of_stock ? 1 : 0;
}

const bool registered = [] {
    const auto add = [](const std::string& name, int rows, int long_rows, std::uint64_t seed,
                        std::vector<Units> stock, Units premium = 0) {
        benchmark::RegisterBenchmark(name.c_str(), splice_case, rows, long_rows, seed,
                                     std::move(stock), premium)
            ->Iterations(1)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    };
    // One size's schedule: its long rows among ordinary ones, on 12 m stock alone, on 12, 9 and
    // 6 m, or on every whole metre from 6 to 12 m as a mill sells them; with many short pieces
    // to pair with the segments, or few (a schedule of columns and footings).
    const std::vector<Units> twelve = {12000}, three = {12000, 9000, 6000},
                             metres = {12000, 11000, 10000, 9000, 8000, 7000, 6000};
    for (std::uint64_t seed = 1; seed <= 3; ++seed) {
        const std::string n = std::to_string(seed);
        add("full/splice_12_m_" + n, 40, 6, seed, twelve);
        add("full/splice_12_9_6_m_" + n, 40, 10, seed + 100, three);
        add("full/splice_few_short_12_m_" + n, 8, 8, seed + 300, twelve);
        add("full/splice_few_short_12_9_6_m_" + n, 8, 8, seed + 200, three);
        add("full/splice_few_short_6_to_12_m_" + n, 8, 8, seed + 500, metres);
        // 12 m bars 5% dearer per metre than the 9 and 6 m ones.
        add("full/splice_12_m_dearer_" + n, 20, 8, seed + 600, three, 50);
    }
    add("smoke/splice_10_rows", 10, 3, 7, twelve);
    return true;
}();

}  // namespace
}  // namespace rebarcut::bench
