// The printed report: laying out and writing the page of a long plan, and the label placing of a
// bar whose labels crowd (each pair of labels is compared, so it grows with their square);
// PLAN.CSV of a long order, a line per pattern and piece; and the whole plan run of an order of
// 10^5 rows, read, solved and written, beside its time limit.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "order/plan_input.h"
#include "plan/lot_job.h"
#include "report/bar_drawing.h"
#include "report/plan_csv.h"
#include "report/plan_files.h"
#include "report/plan_report.h"
#include "report/run_plan.h"
#include "report/text_width_estimate.h"
#include "support/temp_folder.h"

namespace rebarcut::bench {
namespace {

/// One stock length, order rows of the given lengths (one mark each), and patterns cutting them.
Plan report_plan(Units stock, const std::vector<Units>& lengths,
                 const std::vector<std::vector<std::int64_t>>& patterns) {
    Plan plan;
    plan.order_file = "ORDER.CSV";
    plan.stock.push_back({stock, -1, stock, 0});
    for (std::size_t i = 0; i < lengths.size(); ++i)
        plan.order.push_back({lengths[i], 0, std::string("M").append(std::to_string(i + 1)),
                              static_cast<int>(i) + 1});
    for (const auto& counts : patterns) {
        PlanPattern p{0, 3, pieces_of_counts(counts), stock};
        for (std::size_t i = 0; i < counts.size(); ++i) {
            p.remnant -= counts[i] * lengths[i];
            plan.order[i].quantity += counts[i] * p.times;
            plan.ordered += counts[i] * p.times * lengths[i];
        }
        plan.bars += p.times;
        plan.stock_used += p.times * stock;
        plan.patterns.push_back(std::move(p));
    }
    plan.waste = plan.stock_used - plan.ordered;
    plan.cost = plan.lower_bound = plan.stock_used;
    plan.optimal = true;
    return plan;
}

/// A bar cut into n pieces of n different rows, each narrow enough to be labelled below.
Plan crowded_bar(int n) {
    std::vector<Units> lengths;
    for (int i = 0; i < n; ++i) lengths.push_back(12000 / (n + 1));
    return report_plan(12000, lengths, {std::vector<std::int64_t>(lengths.size(), 1)});
}

/// patterns distinct bars, each two rows of an order of 24 lengths.
Plan long_plan(int patterns) {
    std::vector<Units> lengths;
    for (int i = 0; i < 24; ++i) lengths.push_back(900 + 150 * i);
    std::vector<std::vector<std::int64_t>> cuts;
    for (int a = 0; a < 24 && static_cast<int>(cuts.size()) < patterns; ++a)
        for (int b = a + 1; b < 24 && static_cast<int>(cuts.size()) < patterns; ++b) {
            std::vector<std::int64_t> counts(24, 0);
            counts[static_cast<std::size_t>(a)] =
                12000 / (2 * lengths[static_cast<std::size_t>(a)]);
            counts[static_cast<std::size_t>(b)] = 1;
            cuts.push_back(counts);
        }
    return report_plan(12000, lengths, cuts);
}

void draw_crowded_bar(benchmark::State& state) {
    const Plan plan = crowded_bar(static_cast<int>(state.range(0)));
    const TextWidth width = [](std::string_view t) { return estimated_text_width(t, 12.0); };
    for (auto _ : state)
        benchmark::DoNotOptimize(draw_bar(plan, plan.patterns[0], report_bar_style(), width));
    state.SetComplexityN(state.range(0));
}

void write_long_report(benchmark::State& state) {
    const JobPlan job = single_size_job(long_plan(static_cast<int>(state.range(0))));
    std::size_t bytes = 0;
    for (auto _ : state) bytes = plan_report_html(job, "2026-01-02", "DATA").size();
    state.counters["bytes"] = static_cast<double>(bytes);
}

/// PLAN.CSV of an order of n rows cut by n / 10 patterns of three rows each: three lines a
/// pattern, handed on in pieces. "piece" is the largest piece held at once.
void write_long_order_plan_csv(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    Plan plan;
    plan.stock.push_back({12000, -1, 12000, 0});
    for (std::size_t i = 0; i < n; ++i)
        plan.order.push_back({static_cast<Units>(100 + i % 5000), 3,
                              std::string("M").append(std::to_string(i + 1)),
                              static_cast<int>(i) + 2});
    for (std::size_t k = 0; k < n / 10; ++k)
        plan.patterns.push_back({0, 1, {{k, 1}, {k + n / 3, 1}, {n - 1 - k, 1}}, 0});
    const JobPlan job = single_size_job(plan);
    std::size_t bytes = 0, piece = 0;
    for (auto _ : state) {
        bytes = 0;
        write_plan_csv(job, Encoding::utf8, "PLAN.CSV", [&](std::string_view p) {
            bytes += p.size();
            piece = std::max(piece, p.size());
        });
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["piece"] = static_cast<double>(piece);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

/// The plan run of a generated order of n rows (lengths 100 to 6000, quantities 1 to 20, one
/// unlimited 12 m stock) with a time limit of 1 s, as `rebarcut plan` makes it. lots: 0 none;
/// else the order's rows over four floors (a 樓層 column), planned whole (1) or by lot (2), the
/// other way planned too for the comparison, within the one limit.
void plan_run(benchmark::State& state, int rows, int lots) {
    namespace fs = std::filesystem;
    testing::TempFolder folder(scratch_base());
    {
        std::uint64_t x = 20270103;  // a fixed order on every machine
        const auto next = [&](std::uint64_t n) {
            x = x * 6364136223846793005ULL + 1442695040888963407ULL;
            return (x >> 33) % n;
        };
        const char* floors[] = {"\u57FA\u790E", "1F", "2F", "3F"};  // 基礎
        std::ofstream order(folder.path() / "ORDER.CSV");
        order << (lots ? "\u6A13\u5C64,length,quantity,mark\n" : "length,quantity,mark\n");
        for (int r = 0; r < rows; ++r) {
            // A schedule lists a floor's rows together, floor after floor.
            if (lots)
                order << floors[static_cast<std::size_t>(r) * 4 / static_cast<std::size_t>(rows)]
                      << ',';
            order << 100 + next(5901) << ',' << 1 + next(20) << ",M" << r + 1 << '\n';
        }
        std::ofstream(folder.path() / "STOCK.CSV") << "length\n12000\n";
    }
    PlanSettings settings = plan_settings_for_data_dir(folder.path());
    settings.time_limit = 1.0;
    using Clock = std::chrono::steady_clock;
    const auto seconds = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double>(b - a).count();
    };
    double read_s = 0, solve_s = 0, files_s = 0, total_s = 0;
    JobPlan job;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const PlanInput input = read_plan_input(settings);
        const Clock::time_point read = Clock::now();
        JobOptions options;
        options.deadline = deadline_after(start, settings.time_limit);
        job = lots ? solve_job_with_lots(input, options, lots == 2) : solve_job(input, options);
        const Clock::time_point solved = Clock::now();
        write_plan_files(job, settings, "2027-01-03");
        const Clock::time_point written = Clock::now();
        read_s = seconds(start, read);
        solve_s = seconds(read, solved);
        files_s = seconds(solved, written);
        total_s = seconds(start, written);
    }
    state.counters["limit_s"] = settings.time_limit;
    state.counters["read_s"] = read_s;
    state.counters["solve_s"] = solve_s;
    state.counters["files_s"] = files_s;
    state.counters["total_s"] = total_s;
    state.counters["csv_MB"] = static_cast<double>(fs::file_size(settings.plan_path)) / 1e6;
    state.counters["html_MB"] = static_cast<double>(fs::file_size(settings.report_path)) / 1e6;
    state.counters["bars"] = static_cast<double>(totals_of(job).bars);
    if (job.lot_comparison) {
        state.counters["whole_bars"] = static_cast<double>(job.lot_comparison->whole.bars);
        state.counters["by_lot_bars"] = static_cast<double>(job.lot_comparison->by_lot.bars);
    }
}

/// The whole run of `rebarcut plan` on an order of many rows: the order read, the job solved by
/// the limit from the run's start, and PLAN.CSV and PLAN.HTML written to the scratch folder's
/// disk. Counters: each phase's seconds, the whole run's, the files' bytes.
void plan_run_of_long_order(benchmark::State& state) {
    plan_run(state, static_cast<int>(state.range(0)), 0);
}

/// The same order over four floors: planned whole (lots 1) or by lot (2), the other way too.
void plan_run_of_long_order_with_lots(benchmark::State& state) {
    plan_run(state, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
}

BENCHMARK(plan_run_of_long_order)
    ->Name("full/plan_run_rows")
    ->Arg(3000)
    ->Arg(100000)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(plan_run_of_long_order_with_lots)
    ->Name("full/plan_run_rows_lots")
    ->ArgNames({"rows", "by_lot"})
    ->Args({3000, 1})
    ->Args({3000, 2})
    ->Args({100000, 1})
    ->Args({100000, 2})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(write_long_order_plan_csv)
    ->Name("report/plan_csv_rows")
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(draw_crowded_bar)->Name("report/crowded_bar")->Arg(50)->Arg(300)->Arg(1000)->Complexity();
BENCHMARK(write_long_report)->Name("report/long_plan")->Arg(250);
BENCHMARK(draw_crowded_bar)->Name("smoke/report_crowded_bar")->Arg(50);

}  // namespace
}  // namespace rebarcut::bench
