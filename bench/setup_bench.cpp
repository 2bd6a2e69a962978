// Fewer setups: the job cases' schedules (300 rows over 4 sizes, 3000 over 8) planned with the
// trade-off of patterns against steel asked for, in the job's default 10 s. Per size the table
// of points is printed on standard error; counters: the sizes, the sizes whose trade-off has a
// plan with at most half the patterns for at most 0.5% more steel (cost), the sizes where the
// data allow halving at all (the fewest patterns any plan needs, fewest_setups_possible, is at
// most half the plan's), the patterns of the fewest-waste plans summed, of the plans within
// 0.5%, and the fewest possible summed, and the time.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "plan/job.h"
#include "rebar_schedule.h"

namespace rebarcut::bench {
namespace {

void setup_case(benchmark::State& state, int rows, std::vector<std::string> sizes,
                std::size_t max_patterns) {
    const PlanInput input = rebar_schedule(rows, sizes, 20261219);
    JobOptions options;
    options.setups.tradeoff = true;
    options.setups.max_patterns = max_patterns;
    JobPlan job;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        options.deadline = deadline_after(start, default_time_limit);
        job = solve_job(input, options);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    int halved = 0, refused = 0, capped = 0, halvable = 0;
    double first_patterns = 0, halved_patterns = 0, fewest_patterns = 0;
    for (const JobSize& s : job.sizes) {
        const SetupTradeoff& t = s.setups;
        if (t.points.empty()) continue;
        const SetupPoint& first = t.points.front();
        first_patterns += static_cast<double>(first.patterns);
        std::size_t best = first.patterns;
        const bool possible = 2 * t.fewest_possible <= first.patterns;
        halvable += possible ? 1 : 0;
        fewest_patterns += static_cast<double>(t.fewest_possible);
        std::fprintf(stderr, "%d rows %s: bound %lld; no plan below %zu patterns (halving %s);",
                     rows, s.size.c_str(), static_cast<long long>(t.lower_bound),
                     t.fewest_possible, possible ? "not ruled out" : "impossible");
        for (const SetupPoint& p : t.points) {
            std::fprintf(
                stderr, " %zu patterns %lld (+%.3f%%, %s);", p.patterns,
                static_cast<long long>(p.cost),
                100.0 * static_cast<double>(p.cost - first.cost) / static_cast<double>(first.cost),
                p.method.c_str());
            if (static_cast<double>(p.cost) <= 1.005 * static_cast<double>(first.cost))
                best = std::min(best, p.patterns);
        }
        std::fprintf(stderr, "\n");
        if (2 * best <= first.patterns) ++halved;
        halved_patterns += static_cast<double>(best);
        refused += t.cap_refused ? 1 : 0;
        if (max_patterns > 0 && !t.cap_refused) capped += setups_of(s.plan) <= max_patterns;
    }
    state.counters["sizes"] = static_cast<double>(job.sizes.size());
    state.counters["halved_sizes"] = halved;
    state.counters["halvable_sizes"] = halvable;
    state.counters["fewest_possible"] = fewest_patterns;
    state.counters["patterns"] = first_patterns;
    state.counters["patterns_at_0.5pct"] = halved_patterns;
    state.counters["cap_kept"] = capped;
    state.counters["cap_refused"] = refused;
    state.counters["solve_s"] = seconds / static_cast<double>(state.iterations());
}

const bool registered = [] {
    const std::vector<std::string> eight = {"D10", "D13", "D16", "D19", "D22", "D25", "D29", "D32"};
    const std::vector<std::string> four = {"D10", "D13", "D16", "D25"};
    const auto add = [](const std::string& name, int rows, std::vector<std::string> sizes,
                        std::size_t cap) {
        benchmark::RegisterBenchmark(name.c_str(), setup_case, rows, std::move(sizes), cap)
            ->Iterations(1)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    };
    add("full/setups_300_rows_4_sizes", 300, four, 0);
    add("full/setups_3000_rows_8_sizes", 3000, eight, 0);
    add("full/setups_300_rows_cap_20", 300, four, 20);
    add("smoke/setups_40_rows", 40, {"D10", "D13", "D25"}, 0);
    return true;
}();

}  // namespace
}  // namespace rebarcut::bench
