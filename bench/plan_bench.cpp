// Cutting plans on instances of the literature, on instances generated with a known optimum, and
// on rebar orders: bars cut, the lower bound, first-fit decreasing's bars, the gap, the time and
// the peak memory. Each case is one solve with its time limit. Instances: the files of data/
// (their sources are in data/README.md), Chvatal's example (V. Chvatal, Linear Programming,
// 1983, chapter 13: rolls of 100, widths 45, 36, 31, 14 wanted 97, 610, 395, 211 times; 453
// rolls), and seeded random orders made here.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "bench_support.h"
#include "order/csv_table.h"
#include "order/plan_input.h"
#include "plan/plan_solver.h"

namespace rebarcut::bench {
namespace {

struct StockCase {
    long long length = 0;
    long long available = -1;  // -1: unlimited
};

struct PlanCase {
    std::string name;
    std::vector<StockCase> stock;
    std::vector<std::pair<long long, long long>> pieces;  // length, quantity
    long long kerf = 0;
    double seconds = 10.0;             // the time limit
    long long optimum = 0;             // bars, when known (0: not known)
    double gap = default_gap_percent;  // the gap that ends the solve, percent (0: none)
};

PlanInput input_of(const PlanCase& c) {
    std::map<long long, long long, std::greater<>> quantity;  // one row per length
    for (const auto& [length, n] : c.pieces) quantity[length] += n;
    std::vector<CsvRow> order, stock;
    int line = 0;
    for (const auto& [length, n] : quantity)
        order.push_back({++line, {std::to_string(length), std::to_string(n)}});
    line = 0;
    for (const StockCase& s : c.stock)
        stock.push_back(
            {++line,
             {std::to_string(s.length), s.available < 0 ? "" : std::to_string(s.available)}});
    return make_plan_input(order, "ORDER.CSV", stock, "STOCK.CSV", std::to_string(c.kerf));
}

// First-fit decreasing piece by piece on the first stock length, unlimited: the reference greedy.
long long first_fit_decreasing(const PlanCase& c) {
    std::vector<long long> pieces;
    for (const auto& [length, n] : c.pieces) pieces.insert(pieces.end(), n, length);
    std::sort(pieces.begin(), pieces.end(), std::greater<>());
    std::vector<long long> room;
    const long long capacity = c.stock.front().length + c.kerf;
    for (long long piece : pieces) {
        const long long width = piece + c.kerf;
        auto at = std::find_if(room.begin(), room.end(), [&](long long r) { return r >= width; });
        if (at == room.end()) {
            room.push_back(capacity);
            at = room.end() - 1;
        }
        *at -= width;
    }
    return static_cast<long long>(room.size());
}

// Instances of a data file: "name capacity optimum: sizes", one item of each size listed.
std::vector<PlanCase> read_instances(const std::string& file, double seconds) {
    std::ifstream in(std::string(REBARCUT_BENCH_DATA) + "/" + file);
    std::vector<PlanCase> cases;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const std::size_t colon = line.find(':');
        std::istringstream head(line.substr(0, colon)), items(line.substr(colon + 1));
        PlanCase c;
        long long capacity = 0;
        head >> c.name >> capacity >> c.optimum;
        c.stock.push_back({capacity, -1});
        for (long long size; items >> size;) c.pieces.push_back({size, 1});
        c.seconds = seconds;
        cases.push_back(std::move(c));
    }
    return cases;
}

void solve_case(benchmark::State& state, const PlanCase& c) {
    const PlanInput input = input_of(c);
    const bool one_stock = c.stock.size() == 1 && c.stock.front().available < 0;
    const long long ffd = one_stock ? first_fit_decreasing(c) : 0;
    reset_peak_memory();
    Plan plan;
    double seconds = 0.0;
    SolveOptions options;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        options.deadline = deadline_after(start, c.seconds);
        options.gap_goal_percent = c.gap;
        plan = solve_plan(input, options);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double bar = static_cast<double>(c.stock.front().length);
    state.counters["bars"] = static_cast<double>(plan.bars);
    state.counters["cost"] = static_cast<double>(plan.cost);
    state.counters["bound"] = static_cast<double>(plan.lower_bound);
    state.counters["bound_bars"] = one_stock ? static_cast<double>(plan.lower_bound) / bar : 0;
    state.counters["one_stock"] = one_stock ? 1 : 0;
    state.counters["ffd_bars"] = static_cast<double>(ffd);
    state.counters["optimum"] = static_cast<double>(c.optimum);
    state.counters["gap_pct"] = gap_percent(plan);
    state.counters["short"] = static_cast<double>(plan.shortage.size());
    state.counters["proven"] = plan.optimal ? 1 : 0;
    state.counters["solve_s"] = seconds / static_cast<double>(state.iterations());
    state.counters["limit_s"] = c.seconds;
    state.counters["peak_MB"] = peak_memory_mb();
}

PlanCase chvatal() {
    return {"chvatal", {{100}}, {{45, 97}, {36, 610}, {31, 395}, {14, 211}}, 0, 10, 453};
}

// A floor slab's bars in millimetres, sheared from 12 m stock.
PlanCase rebar_order() {
    return {"rebar_order",
            {{12000}},
            {{5800, 40},
             {4200, 64},
             {3650, 52},
             {2900, 80},
             {2450, 96},
             {1800, 120},
             {1250, 150},
             {850, 200}},
            0,
            10,
            0};
}

// Rows of lengths from 100 to 6000 mm, 1 to 3 pieces each, on 12 m bars.
PlanCase random_order(const std::string& name, int rows, double seconds, unsigned seed) {
    std::mt19937_64 random(seed);
    PlanCase c{name, {{12000}}, {}, 0, seconds, 0};
    for (int r = 0; r < rows; ++r)
        c.pieces.push_back({100 + static_cast<long long>(random() % 5901),
                            1 + static_cast<long long>(random() % 3)});
    return c;
}

// 800 lengths in steps of 5 mm with a kerf of 3, which breaks their common divisor.
PlanCase kerf_order() {
    std::mt19937_64 random(3);
    PlanCase c{"kerf3_800", {{12000}}, {}, 3, 10, 0};
    for (int k = 0; k < 800; ++k)
        c.pieces.push_back({1000 + 5 * k, 1 + static_cast<long long>(random() % 3)});
    return c;
}

// 35 lengths on limited 9 m and 6 m bars and unlimited 12 m ones.
PlanCase limited_stock_order() {
    std::mt19937_64 random(35);
    PlanCase c{"limited_35", {{12000}, {9000, 40}, {6000, 40}}, {}, 0, 10, 0};
    for (int k = 0; k < 35; ++k)
        c.pieces.push_back({500 + static_cast<long long>(random() % 4501),
                            5 + static_cast<long long>(random() % 26)});
    return c;
}

// Random bin packing of the usual generator's shape: n items on bins of `capacity`, each of a
// width drawn evenly from [low, high] times the capacity.
PlanCase random_bin_packing(const std::string& name, int n, long long capacity, double low,
                            double high, unsigned seed) {
    std::mt19937_64 random(seed);
    PlanCase c{name, {{capacity}}, {}, 0, 10, 0};
    const auto least = static_cast<long long>(low * static_cast<double>(capacity));
    const auto most = static_cast<long long>(high * static_cast<double>(capacity));
    for (int k = 0; k < n; ++k)
        c.pieces.push_back({least + static_cast<long long>(random() % (most - least + 1)), 1});
    return c;
}

// An instance with exactly its optimum of bars available: any plan short of pieces is false.
PlanCase exactly_enough(PlanCase c) {
    c.name += "_exact_stock";
    c.stock.front().available = c.optimum;
    return c;
}

const bool registered = [] {
    // Each full case at the default gap, and again under gap0/ with no gap (run when named).
    const auto add = [](const std::string& prefix, const PlanCase& c) {
        const auto one = [&](const std::string& at, const PlanCase& with) {
            benchmark::RegisterBenchmark((at + "plan_" + with.name).c_str(), solve_case, with)
                ->Iterations(1)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
        };
        one(prefix, c);
        if (prefix != "full/") return;
        PlanCase no_gap = c;
        no_gap.gap = 0.0;
        one("gap0/", no_gap);
    };
    add("smoke/", chvatal());
    add("full/", chvatal());
    add("full/", rebar_order());
    for (const PlanCase& c : read_instances("u120.txt", 10)) add("full/", c);
    for (const PlanCase& c : read_instances("hard28.txt", 10)) add("full/", c);
    for (const PlanCase& c : read_instances("falkenauer_t60.txt", 10)) add("full/", c);
    for (const PlanCase& c : read_instances("triplets_like.txt", 10)) add("full/", c);
    for (const PlanCase& c : read_instances("scholl3_like.txt", 10)) add("full/", c);
    for (const PlanCase& c : read_instances("planted_like.txt", 10)) add("full/", c);
    for (const PlanCase& c : read_instances("ai_like.txt", 10)) add("full/", c);
    for (const PlanCase& c : read_instances("gi_like.txt", 10)) add("full/", c);
    add("full/", exactly_enough(read_instances("falkenauer_t60.txt", 10)[2]));
    add("full/", exactly_enough(read_instances("planted_like.txt", 10)[0]));
    // Optima the plan proves at unlimited stock (its bound equals its bars): Hard28 BPP_40's 59
    // and the first Scholl-shaped order's 57; and Hard28 BPP_60's 63, BPP_13's 67 and BPP_144's
    // 73, each with exactly that many bars.
    for (const auto& [file, index, optimum] :
         {std::tuple{"hard28.txt", 2, 59}, std::tuple{"scholl3_like.txt", 0, 57},
          std::tuple{"hard28.txt", 7, 63}, std::tuple{"hard28.txt", 8, 67},
          std::tuple{"hard28.txt", 19, 73}}) {
        PlanCase c = read_instances(file, 10)[static_cast<std::size_t>(index)];
        c.optimum = optimum;
        add("full/", exactly_enough(c));
    }
    {
        PlanCase hard0 = read_instances("scholl3_like.txt", 1)[0];
        hard0.name += "_1s";
        add("full/", hard0);
    }
    add("full/", kerf_order());
    add("full/", limited_stock_order());
    add("full/", random_order("random_1000", 1000, 10, 1000));
    add("full/", random_order("random_3000", 3000, 10, 3000));
    add("full/", random_order("random_10000_1s", 10000, 1, 10000));
    add("huge/", random_order("random_100000_1s", 100000, 1, 100000));
    // The same cases at 1, 10 and 60 s (run when named): a longer limit must end with no worse
    // a plan, and a proof no later, than a shorter one.
    {
        std::vector<PlanCase> anytime;
        const std::vector<PlanCase> hard28 = read_instances("hard28.txt", 10);
        for (const PlanCase& c : hard28)
            if (c.name == "BPP_178" || c.name == "BPP_485" || c.name == "BPP_832")
                anytime.push_back(c);
        anytime.push_back(read_instances("scholl3_like.txt", 10)[0]);
        anytime.push_back(random_bin_packing("bpp_750_500_0.1_0.8", 750, 500, 0.1, 0.8, 750));
        for (const PlanCase& c : anytime)
            for (const int seconds : {1, 10, 60}) {
                PlanCase at = c;
                at.seconds = seconds;
                at.name += "_at_" + std::to_string(seconds) + "s";
                add("anytime/", at);
            }
    }
    return true;
}();

}  // namespace
}  // namespace rebarcut::bench
