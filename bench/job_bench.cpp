// Whole jobs: a generated bar bending schedule over several bar sizes, planned with the command
// line's default time limit for the whole job. Lengths 200 to 11,900 mm in steps of 10,
// quantities 1 to 200, each size with stock of 12, 9 and 6 m, the 6 m bars of every other size
// limited. Counters: sizes, rows, bars, waste %, offcuts (remnants of 1000 or more), the largest
// gap of a size to its own bound, the time and the peak memory; and PLAN.CSV of the plan: its
// lines, kilobytes and the time to make it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "order/plan_error.h"
#include "order/plan_input.h"
#include "plan/job.h"
#include "plan/lot_job.h"
#include "plan/offcut.h"
#include "rebar_schedule.h"
#include "report/plan_csv.h"

namespace rebarcut::bench {
namespace {

void solve_job_case(benchmark::State& state, int rows, std::vector<std::string> sizes, double gap) {
    const PlanInput input = rebar_schedule(rows, sizes, 20261219);
    JobOptions options;
    options.offcut = 1000;
    reset_peak_memory();
    JobPlan job;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        options.deadline = deadline_after(start, default_time_limit);
        options.gap_goal_percent = gap;
        job = solve_job(input, options);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    double worst_gap = 0.0;
    std::int64_t offcuts = 0;
    Units scrap = 0;
    for (const JobSize& s : job.sizes) {
        const Plan& p = s.plan;
        const double gap = p.lower_bound > 0 ? 100.0 * static_cast<double>(p.cost - p.lower_bound) /
                                                   static_cast<double>(p.lower_bound)
                                             : 100.0;
        worst_gap = std::max(worst_gap, gap);
        state.counters["gap_" + s.size] = gap;
        const RemnantTotals r = remnant_totals(p, options.offcut);
        offcuts += r.offcuts;
        scrap += r.scrap;
    }
    state.counters["sizes"] = static_cast<double>(job.sizes.size());
    state.counters["rows"] = rows;
    state.counters["bars"] = static_cast<double>(totals_of(job).bars);
    state.counters["waste_pct"] =
        100.0 * static_cast<double>(scrap) /
        static_cast<double>(std::max<Units>(totals_of(job).stock_used, 1));
    state.counters["offcuts"] = static_cast<double>(offcuts);
    state.counters["worst_gap_pct"] = worst_gap;
    state.counters["solve_s"] = seconds / static_cast<double>(state.iterations());
    state.counters["peak_MB"] = peak_memory_mb();

    std::size_t bytes = 0, lines = 0;
    const auto start = std::chrono::steady_clock::now();
    write_plan_csv(job, Encoding::utf8, "PLAN.CSV", [&](std::string_view piece) {
        bytes += piece.size();
        lines += static_cast<std::size_t>(std::count(piece.begin(), piece.end(), '\n'));
    });
    state.counters["csv_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    state.counters["csv_KB"] = static_cast<double>(bytes) / 1e3;
    state.counters["csv_lines"] = static_cast<double>(lines);
}

// A job with an offcut limit at a time limit, and how soon it answers a stop: the limit and the
// stop bind every step, the less-scrap step included (on an order of 10^5 rows its pairs of
// patterns alone took minutes). The stop is asked for at a tenth, a third, a half, two thirds
// and nine tenths of the time the job took; stop_s is the slowest answer.
void limited_job_case(benchmark::State& state, int rows, double limit) {
    const PlanInput input = rebar_schedule(rows, {"D13"}, 20270103);
    JobOptions options;
    options.offcut = 1000;
    reset_peak_memory();
    double seconds = 0.0, slowest_stop = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        options.deadline = deadline_after(start, limit);
        solve_job(input, options);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        for (const double at : {0.1, 0.33, 0.5, 0.67, 0.9}) {
            PlanProgress progress;
            JobOptions stopped = options;
            stopped.progress = &progress;
            std::atomic<std::int64_t> asked{0};  // steady_clock ticks, 0 until the stop
            const auto began = std::chrono::steady_clock::now();
            stopped.deadline = deadline_after(began, limit);
            std::thread stopper([&] {
                std::this_thread::sleep_for(std::chrono::duration<double>(at * seconds));
                progress.stop_requested.store(true);
                asked.store(std::chrono::steady_clock::now().time_since_epoch().count());
            });
            try {
                solve_job(input, stopped);
            } catch (const PlanError&) {
            }
            const auto ended = std::chrono::steady_clock::now().time_since_epoch().count();
            stopper.join();
            // Ended before the stop came: nothing to answer.
            if (asked.load() != 0 && ended > asked.load())
                slowest_stop = std::max(
                    slowest_stop, std::chrono::duration<double>(
                                      std::chrono::steady_clock::duration(ended - asked.load()))
                                      .count());
        }
    }
    state.counters["sizes"] = 1;
    state.counters["rows"] = rows;
    state.counters["limit_s"] = limit;
    state.counters["solve_s"] = seconds;
    state.counters["stop_s"] = slowest_stop;
    state.counters["peak_MB"] = peak_memory_mb();
}

// The same job over four floors (each a quarter of the rows in turn), planned whole or by lot
// with the default time limit, the other way planned too: what cutting by lot costs, and the
// bars that mix floors when it is not asked for.
void lots_job_case(benchmark::State& state, int rows, std::vector<std::string> sizes, bool by_lot) {
    PlanInput input = rebar_schedule(rows, sizes, 20261219);
    const char* floors[] = {"\u57FA\u790E", "1F", "2F", "3F"};  // 基礎
    for (std::size_t r = 0; r < input.order.size(); ++r)
        input.order[r].row_group = floors[r * 4 / input.order.size()];
    JobOptions options;
    options.offcut = 1000;
    options.gap_goal_percent = default_gap_percent;
    JobPlan job;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        options.deadline = deadline_after(start, default_time_limit);
        job = solve_job_with_lots(input, options, by_lot);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["rows"] = rows;
    state.counters["bars"] = static_cast<double>(totals_of(job).bars);
    state.counters["cost"] = static_cast<double>(totals_of(job).cost);
    state.counters["bound"] = static_cast<double>(totals_of(job).lower_bound);
    state.counters["mixing_bars"] = static_cast<double>(bars_mixing_lots(job));
    state.counters["solve_s"] = seconds;
    if (job.lot_comparison) {
        const PlanTotals& whole = job.lot_comparison->whole;
        const PlanTotals& lots = job.lot_comparison->by_lot;
        state.counters["whole_bars"] = static_cast<double>(whole.bars);
        state.counters["by_lot_bars"] = static_cast<double>(lots.bars);
        state.counters["by_lot_more_pct"] = 100.0 * static_cast<double>(lots.cost - whole.cost) /
                                            static_cast<double>(std::max<Units>(whole.cost, 1));
    }
}

const bool registered = [] {
    const std::vector<std::string> eight = {"D10", "D13", "D16", "D19", "D22", "D25", "D29", "D32"};
    const std::vector<std::string> four = {"D10", "D13", "D16", "D25"};
    // At the default gap, and under gap0/ with none (run when named).
    const auto add = [](const std::string& prefix, const std::string& name, int rows,
                        std::vector<std::string> sizes) {
        benchmark::RegisterBenchmark((prefix + name).c_str(), solve_job_case, rows, sizes,
                                     default_gap_percent)
            ->Iterations(1)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        if (prefix != "full/") return;
        benchmark::RegisterBenchmark(("gap0/" + name).c_str(), solve_job_case, rows, sizes, 0.0)
            ->Iterations(1)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    };
    add("full/", "job_3000_rows_8_sizes", 3000, eight);
    add("full/", "job_300_rows_4_sizes", 300, four);
    for (const bool by_lot : {false, true})
        benchmark::RegisterBenchmark(by_lot ? "full/job_3000_rows_8_sizes_lots/by_lot"
                                            : "full/job_3000_rows_8_sizes_lots/whole",
                                     lots_job_case, 3000, eight, by_lot)
            ->Iterations(1)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    add("smoke/", "job_40_rows_3_sizes", 40, {"D10", "D13", "D25"});
    const auto limited = [](const std::string& name, int rows, double limit) {
        benchmark::RegisterBenchmark(name.c_str(), limited_job_case, rows, limit)
            ->Iterations(1)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    };
    limited("full/limited_job_offcut_10000_rows_3_s", 10000, 3.0);
    limited("full/limited_job_offcut_10000_rows_0_s", 10000, 0.0);
    limited("full/limited_job_offcut_100000_rows_3_s", 100000, 3.0);
    limited("huge/limited_job_offcut_1000000_rows_3_s", 1000000, 3.0);
    return true;
}();

}  // namespace
}  // namespace rebarcut::bench
