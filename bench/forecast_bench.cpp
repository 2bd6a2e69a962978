// The forecast alone: the census of every stock length of a list, as `rebarcut --forecast` takes
// it before a run. Each case reports the forecast's valid count, whether it is exact, its time and
// the peak memory. Goals: under 50 ms for lists of realistic size, under 1 s for any list.

#include <benchmark/benchmark.h>

#include <vector>

#include "bench_support.h"
#include "search/forecast.h"

namespace rebarcut::bench {
namespace {

struct ForecastCase {
    const char* name;
    std::vector<double> stocks, pieces;
};

const std::vector<ForecastCase>& cases() {
    static const std::vector<ForecastCase> list{
        // One stock of 100000 and thirty pieces 100 to 129: 3.4 × 10^54 valid patterns.
        {"forecast/thirty_pieces", {100000}, from(100, 30, 1)},
        // Seven stock lengths and twenty piece lengths as a site sends them.
        {"forecast/realistic", from(6000, 7, 1000), {2200, 1100, 2150, 1400, 1350, 1000, 3500,
                                                     1550, 2650, 2850, 3450, 1750, 2300, 3100,
                                                     1050, 1250, 1650, 1150, 3300, 1200}},
        // A piece of 1 first among 25 rebar lengths in steps of 500, in a stock of 10^7 and 10^8.
        {"forecast/piece_1_stock_1e7", {1e7}, with_first(1, from(1000, 25, 500))},
        {"forecast/piece_1_stock_1e8", {1e8}, with_first(1, from(1000, 25, 500))},
        // Fifty pieces 1000 to 5900 and the smallest at position 51, not enumerated: no
        // elimination, a table in units of 100.
        {"forecast/smallest_past_50", {1e6}, with_last(from(1000, 50, 100), 1)},
        // The same in a stock of 10^9: an estimate, its lower bound from a sub-box.
        {"forecast/past_50_stock_1e9", {1e9}, with_last(from(1000, 50, 100), 1)},
        // Thirty near-equal pieces in a stock of 10^8: beyond every exact table, an estimate.
        {"forecast/thirty_stock_1e8", {1e8}, from(100, 30, 1)},
        // Fifty pieces 1001 to 1344 in a stock of 10^6: the others' table in units of 7.
        {"forecast/fifty_stock_1e6", {1e6}, from(1001, 50, 7)},
        // About the most work an exact table takes: 49 levels over 20 MB of 512-bit counts.
        {"forecast/widest_exact", {300000}, from(100, 50, 1)},
        // Lengths with two decimals: counted in hundredths, with the rounding margin.
        {"forecast/decimal_metres", {12, 11.5, 9}, {0.37, 1.25, 2.4, 3.15, 4.05, 5.5}},
    };
    return list;
}

void forecast_case(benchmark::State& state, const ForecastCase& c) {
    double smallest = 1e20;
    for (double p : c.pieces) smallest = p < smallest ? p : smallest;
    reset_peak_memory();
    Forecast f;
    for (auto _ : state) {
        f = forecast_run(c.stocks, c.pieces, smallest, Encoding::utf8);
        benchmark::DoNotOptimize(f);
    }
    state.counters["valid"] = f.valid;
    state.counters["valid_at_least"] = f.valid_at_least;
    state.counters["exact"] = f.exact ? 1 : 0;
    state.counters["peak_MB"] = peak_memory_mb();
}

const bool registered = [] {
    for (const ForecastCase& c : cases()) {
        benchmark::RegisterBenchmark(c.name, forecast_case, c)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    }
    // The small case once in the CTest smoke run.
    benchmark::RegisterBenchmark("smoke/forecast_realistic", forecast_case, cases()[1])
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
}  // namespace rebarcut::bench
