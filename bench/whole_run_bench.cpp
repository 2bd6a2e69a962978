// The whole plan run as `rebarcut plan` makes it, on orders of 10^5 and 10^6 rows: ORDER.CSV and
// STOCK.CSV read from a scratch folder, every size solved, and all of the plan's files (PLAN.CSV,
// PLAN.HTML, TAGS.HTML, STOCK-AFTER.CSV, with --offcut OFFCUTS.CSV) written and put in place.
// The order is the job cases' schedule (lengths 200 to 11,900 mm, quantities 1 to 200, stock of
// 12, 9 and 6 m a size) over one size or eight. Counters: the limit, the run's seconds and those
// of its phases (reading, solving, files), the slowest answer to a stop asked for at a tenth, a
// half and nine tenths of the run, the pages cut short, and the peak memory.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "order/plan_error.h"
#include "rebar_schedule.h"
#include "report/run_plan.h"
#include "support/temp_folder.h"

namespace rebarcut::bench {
namespace {

using Clock = std::chrono::steady_clock;

double seconds_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// The schedule as the shop's files hold it.
void write_schedule(const std::filesystem::path& folder, int rows, int sizes) {
    const std::vector<std::string> all = {"D10", "D13", "D16", "D19", "D22", "D25", "D29", "D32"};
    const std::vector<std::string> chosen(all.begin(), all.begin() + sizes);
    const PlanInput input = rebar_schedule(rows, chosen, 20270103);
    std::ofstream order(folder / "ORDER.CSV");
    order << "length,quantity,mark,size\n";
    for (const OrderRow& o : input.order)
        order << o.length << ',' << o.quantity << ',' << o.mark << ',' << o.size << '\n';
    std::ofstream stock(folder / "STOCK.CSV");
    stock << "length,available,price,size\n";
    for (const StockRow& s : input.stock)
        stock << s.length << ',' << (s.available < 0 ? "" : std::to_string(s.available)) << ','
              << s.cost << ',' << s.size << '\n';
}

/// One run, timed by phase: a watcher notes when the run starts solving and writing.
struct TimedRun {
    double read_s = 0, solve_s = 0, files_s = 0, total_s = 0;
    std::size_t cut_short = 0;
    bool stopped = false;
};

TimedRun timed_run(const PlanSettings& settings, PlanProgress& progress) {
    TimedRun t;
    std::atomic<bool> over{false};
    const Clock::time_point start = Clock::now();
    Clock::time_point solving = start, writing = start;
    std::thread watcher([&] {
        bool seen_solving = false, seen_writing = false;
        while (!over.load()) {
            const PlanPhase phase = progress.phase.load();
            if (!seen_solving && phase != PlanPhase::reading) {
                solving = Clock::now();
                seen_solving = true;
            }
            if (!seen_writing && (phase == PlanPhase::writing || phase == PlanPhase::done)) {
                writing = Clock::now();
                seen_writing = true;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    try {
        t.cut_short = run_plan(settings, progress).cut_short.size();
    } catch (const PlanError& e) {
        t.stopped = e.info().kind == PlanErrorKind::stopped;
        if (!t.stopped) {
            over.store(true);
            watcher.join();
            throw;
        }
    }
    const Clock::time_point end = Clock::now();
    over.store(true);
    watcher.join();
    t.read_s = seconds_between(start, std::max(start, solving));
    t.solve_s = seconds_between(std::max(start, solving), std::max(solving, writing));
    t.files_s = seconds_between(std::max(solving, writing), end);
    t.total_s = seconds_between(start, end);
    return t;
}

void whole_run_case(benchmark::State& state, int rows, int sizes, bool offcut, double limit) {
    testing::TempFolder folder(scratch_base());
    write_schedule(folder.path(), rows, sizes);
    PlanSettings settings = plan_settings_for_data_dir(folder.path());
    settings.time_limit = limit;
    if (offcut) settings.offcut = "1000";
    reset_peak_memory();
    TimedRun run;
    double slowest_stop = 0.0;
    for (auto _ : state) {
        PlanProgress progress;
        try {
            run = timed_run(settings, progress);
        } catch (const PlanError& e) {
            state.SkipWithError(e.what());
            return;
        }
        for (const double at : {0.1, 0.5, 0.9}) {
            PlanProgress stopped;
            std::atomic<std::int64_t> asked{0};  // steady_clock ticks, 0 until the stop
            std::thread stopper([&] {
                std::this_thread::sleep_for(std::chrono::duration<double>(at * run.total_s));
                stopped.stop_requested.store(true);
                asked.store(Clock::now().time_since_epoch().count());
            });
            timed_run(settings, stopped);
            const auto ended = Clock::now().time_since_epoch().count();
            stopper.join();
            // Ended before the stop came: nothing to answer.
            if (asked.load() != 0 && ended > asked.load())
                slowest_stop = std::max(
                    slowest_stop,
                    std::chrono::duration<double>(Clock::duration(ended - asked.load())).count());
        }
    }
    state.counters["rows"] = rows;
    state.counters["sizes"] = sizes;
    state.counters["offcut"] = offcut ? 1 : 0;
    state.counters["limit_s"] = limit;
    state.counters["read_s"] = run.read_s;
    state.counters["solve_s"] = run.solve_s;
    state.counters["files_s"] = run.files_s;
    state.counters["run_s"] = run.total_s;
    state.counters["stop_s"] = slowest_stop;
    state.counters["cut_pages"] = static_cast<double>(run.cut_short);
    state.counters["peak_MB"] = peak_memory_mb();
}

const bool registered = [] {
    struct Case {
        int rows;
        int sizes;
        bool offcut;
        double limit;
    };
    for (const Case c : {Case{100000, 1, false, 1}, Case{100000, 1, true, 1},
                         Case{100000, 8, false, 1}, Case{100000, 8, true, 1},
                         Case{1000000, 1, false, 3}, Case{1000000, 1, true, 3},
                         Case{1000000, 8, false, 3}, Case{1000000, 8, true, 3}}) {
        const std::string name = "full/whole_run_" + std::to_string(c.rows) + "_rows_" +
                                 std::to_string(c.sizes) + (c.sizes == 1 ? "_size" : "_sizes") +
                                 (c.offcut ? "_offcut" : "");
        benchmark::RegisterBenchmark(name.c_str(), whole_run_case, c.rows, c.sizes, c.offcut,
                                     c.limit)
            ->Iterations(1)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    }
    // A small one for the smoke run of the suite.
    benchmark::RegisterBenchmark("smoke/whole_run_300_rows_3_sizes_offcut", whole_run_case, 300,
                                 3, true, 0.5)
        ->Iterations(1)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
}  // namespace rebarcut::bench
