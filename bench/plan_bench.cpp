// Cutting plans on public instances of the literature and on a realistic rebar order: bars cut,
// the lower bound in bars, the gap, the time and the peak memory. Each case is one solve with the
// command line's default time limit. Instances: data/u120.txt and data/hard28.txt (their sources
// are cited at their top), and Chvatal's example (V. Chvatal, Linear Programming, 1983, chapter
// 13: rolls of 100, widths 45, 36, 31, 14 wanted 97, 610, 395, 211 times; 453 rolls).

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "order/plan_input.h"
#include "plan/plan_solver.h"

namespace rebarcut::bench {
namespace {

struct PlanCase {
    std::string name;
    long long stock = 0;
    std::vector<std::pair<long long, long long>> pieces;  // length, quantity
    double goal_seconds = 0.0;
    bool goal_optimal = false;  // else: within one bar of the bound
};

PlanInput input_of(const PlanCase& c) {
    std::vector<CsvRow> order, stock;
    int line = 0;
    for (const auto& [length, quantity] : c.pieces)
        order.push_back({++line, {std::to_string(length), std::to_string(quantity)}});
    stock.push_back({1, {std::to_string(c.stock)}});
    return make_plan_input(order, "ORDER.CSV", stock, "STOCK.CSV", "0");
}

// Instances of a data file: "name capacity best: sizes", one item of each size listed.
std::vector<PlanCase> read_instances(const std::string& file, double goal_seconds, bool optimal) {
    std::ifstream in(std::string(REBARCUT_BENCH_DATA) + "/" + file);
    std::vector<PlanCase> cases;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const std::size_t colon = line.find(':');
        std::istringstream head(line.substr(0, colon)), items(line.substr(colon + 1));
        PlanCase c;
        head >> c.name >> c.stock;
        for (long long size; items >> size;) c.pieces.push_back({size, 1});
        c.goal_seconds = goal_seconds;
        c.goal_optimal = optimal;
        cases.push_back(std::move(c));
    }
    return cases;
}

void solve_case(benchmark::State& state, const PlanCase& c) {
    const PlanInput input = input_of(c);
    reset_peak_memory();
    Plan plan;
    SolveReport report;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        plan = solve_plan(input, SolveOptions{}, &report);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double cost = static_cast<double>(c.stock);
    state.counters["bars"] = static_cast<double>(plan.bars);
    state.counters["bound_bars"] = static_cast<double>(plan.lower_bound) / cost;
    state.counters["gap_bars"] = static_cast<double>(plan.cost - plan.lower_bound) / cost;
    state.counters["proven"] = plan.optimal ? 1 : 0;
    state.counters["solve_s"] = seconds / static_cast<double>(state.iterations());
    state.counters["goal_s"] = c.goal_seconds;
    state.counters["goal_optimal"] = c.goal_optimal ? 1 : 0;
    state.counters["peak_MB"] = peak_memory_mb();
    state.counters["relaxation_s"] = report.relaxation_seconds;
    state.counters["integer_s"] = report.integer_seconds;
    state.counters["patterns"] = static_cast<double>(report.patterns);
    state.counters["from_integer"] = report.from_integer_step ? 1 : 0;
}

PlanCase chvatal() {
    return {"chvatal", 100, {{45, 97}, {36, 610}, {31, 395}, {14, 211}}, 1.0, true};
}

// A floor slab's bars in millimetres, sheared from 12 m stock.
PlanCase rebar_order() {
    return {"rebar_order",
            12000,
            {{5800, 40},
             {4200, 64},
             {3650, 52},
             {2900, 80},
             {2450, 96},
             {1800, 120},
             {1250, 150},
             {850, 200}},
            0.1,
            true};
}

const bool registered = [] {
    const auto add = [](const std::string& prefix, const PlanCase& c) {
        benchmark::RegisterBenchmark((prefix + "plan_" + c.name).c_str(), solve_case, c)
            ->Iterations(1)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    };
    add("smoke/", chvatal());
    add("full/", chvatal());
    add("full/", rebar_order());
    for (const PlanCase& c : read_instances("u120.txt", 1.0, true)) add("full/", c);
    for (const PlanCase& c : read_instances("hard28.txt", 10.0, false)) add("full/", c);
    return true;
}();

}  // namespace
}  // namespace rebarcut::bench
