// Lap splices: generated orders with pieces of 1.2 to 2.5 times the 12 m stock among ordinary
// ones, planned with 40d laps, the plan choosing the splits, against the same order split longest
// first by hand (the fixed rule) and planned in the same time. Counters: the cost, waste and bars
// of each, the time the choice of splits took and how many pieces it moved, and the segments cut
// exactly (1 when every long row's segments are each cut its quantity).
//
// Two sets. "Equal by the argument" (splice_12_m_*, splice_few_short_12_m_*): unlimited 12 m
// bars priced by their length, where longest first is optimal (lap_splice.cpp's top comment);
// with it, the mill-length sets on 12/9/6 m and every metre from 6 to 12 m, where the argument
// does not bind but the ordinary pieces fill the rest segment's bar as well. "A shop's day": the
// yard's offcuts of the last job at cost 0 beside the mill's 12 m bars, 12 m bars scarce in the
// stock on hand, prices per tonne with a surcharge for the 12 m length, a shop's minimum segment
// of 3 m, and pieces just over the stock (1.05 to 1.3 times) on 12/9/6 m.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "order/plan_input.h"
#include "plan/job.h"
#include "plan/lap_splice.h"
#include "plan/split_choice.h"
#include "rebar_schedule.h"
#include "report/cut_list.h"

namespace rebarcut::bench {
namespace {

using Clock = std::chrono::steady_clock;

// A stock row: per_mille is the price per metre against the 12 m bar's (1000: the same); 0 is
// an offcut of the yard, paid for by the job before.
struct Bar {
    Units length;
    std::int64_t available = -1;
    Units per_mille = 1000;
};

struct SpliceCase {
    int rows = 40;           // ordinary pieces, 500 to 6,000 mm
    int long_rows = 6;       // pieces longer than the stock
    Units long_low = 14400;  // the long pieces' lengths, mm
    Units long_high = 30000;
    std::vector<Bar> stock;
    std::string min_segment;  // as --min-segment; empty: the default
    std::uint64_t seed = 1;
};

PlanInput spliced_order(const SpliceCase& c) {
    Random random{c.seed};
    PlanInput input;
    input.order_file = "ORDER.CSV";
    input.stock_file = "STOCK.CSV";
    int line = 2;
    for (int r = 0; r < c.rows + c.long_rows; ++r) {
        OrderRow o;
        o.size = "D25";
        const bool long_piece = r < c.long_rows;
        o.length = long_piece ? random.between(c.long_low / 10, c.long_high / 10) * 10
                              : random.between(50, 600) * 10;
        o.quantity = long_piece ? random.between(2, 40) : random.between(1, 60);
        o.mark = (long_piece ? "L" : "M") + std::to_string(r + 1);
        o.row = line++;
        input.order.push_back(std::move(o));
    }
    for (const Bar& b : c.stock) {
        StockRow s;
        s.size = "D25";
        s.length = b.length;
        s.available = b.available;
        s.cost = b.length * b.per_mille / 1000;
        s.row = static_cast<int>(input.stock.size()) + 2;
        input.stock.push_back(s);
    }
    return input;
}

// The yard after a job: offcuts of 1.5 to 11.5 m, one to four of each, at cost 0.
std::vector<Bar> yard(std::uint64_t seed, int rows) {
    Random random{seed * 7919};
    std::vector<Bar> out;
    for (int i = 0; i < rows; ++i)
        out.push_back({random.between(150, 1150) * 10, random.between(1, 4), 0});
    return out;
}

bool segments_cut_exactly(const JobPlan& job) {
    for (const JobSize& s : job.sizes) {
        const CutList list = cut_list(s.plan, 0);
        for (std::size_t r = 0; r < s.plan.order.size(); ++r)
            if (list.check[r].cut != s.plan.order[r].quantity) return false;
    }
    return true;
}

std::int64_t missing_pieces(const JobPlan& job) {
    std::int64_t missing = 0;
    for (const JobSize& s : job.sizes)
        for (const Shortage& m : s.plan.shortage) missing += m.missing;
    return missing;
}

double waste_pct(const PlanTotals& t) {
    return 100.0 * static_cast<double>(t.waste) /
           static_cast<double>(std::max<Units>(t.stock_used, 1));
}

int moved_pieces(const SplicedInput& a, const SplicedInput& b) {
    int moved = 0;
    std::size_t last = static_cast<std::size_t>(-1);
    for (std::size_t r = 0; r < a.input.order.size() && r < b.input.order.size(); ++r)
        if (a.splices[r].segment > 0 && a.input.order[r].length != b.input.order[r].length &&
            a.splices[r].piece_order != last) {
            ++moved;
            last = a.splices[r].piece_order;
        }
    return moved;
}

void splice_case(benchmark::State& state, const SpliceCase& c) {
    const PlanInput input = spliced_order(c);
    JobOptions options;
    options.threads = 1;
    options.splices.lap = "40d";
    options.splices.min_segment = c.min_segment;
    // The fixed rule: split longest first as given, planned with the same time.
    const SplicedInput by_rule = splice_long_pieces(input, options.splices);
    JobOptions plain = options;
    plain.splices = {};
    JobPlan chosen, fixed;
    double choose_s = 0;
    int moved = 0;
    for (auto _ : state) {
        options.deadline = deadline_after(Clock::now(), 4);
        chosen = solve_job(input, options);
        plain.deadline = deadline_after(Clock::now(), 4);
        fixed = solve_job(by_rule.input, plain);
        // The choice alone, with the quarter of the time the job gives it.
        const Clock::time_point start = Clock::now();
        const SplicedInput choice = choose_splits(by_rule, start + std::chrono::seconds(1));
        choose_s = std::chrono::duration<double>(Clock::now() - start).count();
        moved = moved_pieces(choice, by_rule);
    }
    const PlanTotals a = totals_of(chosen), b = totals_of(fixed);
    state.counters["long_rows"] = c.long_rows;
    state.counters["waste_pct"] = waste_pct(a);
    state.counters["rule_waste_pct"] = waste_pct(b);
    state.counters["bars"] = static_cast<double>(a.bars);
    state.counters["rule_bars"] = static_cast<double>(b.bars);
    state.counters["waste"] = static_cast<double>(a.waste);
    state.counters["rule_waste"] = static_cast<double>(b.waste);
    state.counters["cost"] = static_cast<double>(a.cost);
    state.counters["rule_cost"] = static_cast<double>(b.cost);
    state.counters["choose_s"] = choose_s;
    state.counters["by_argument"] = longest_first_is_optimal(by_rule) ? 1 : 0;
    state.counters["moved"] = moved;
    state.counters["missing"] = static_cast<double>(missing_pieces(chosen));
    state.counters["rule_missing"] = static_cast<double>(missing_pieces(fixed));
    state.counters["exact"] = segments_cut_exactly(chosen) && !a.short_of_stock ? 1 : 0;
}

const bool registered = [] {
    const auto add = [](const std::string& name, SpliceCase c) {
        benchmark::RegisterBenchmark(name.c_str(), splice_case, c)
            ->Iterations(1)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    };
    const std::vector<Bar> twelve = {{12000}}, three = {{12000}, {9000}, {6000}},
                           metres = {{12000}, {11000}, {10000}, {9000}, {8000}, {7000}, {6000}};
    for (std::uint64_t seed = 1; seed <= 3; ++seed) {
        const std::string n = std::to_string(seed);
        // Equal by the argument, and the mill lengths: many short pieces to pair with the
        // segments, or few (a schedule of columns and footings).
        add("full/splice_12_m_" + n, {40, 6, 14400, 30000, twelve, "", seed});
        add("full/splice_12_9_6_m_" + n, {40, 10, 14400, 30000, three, "", seed + 100});
        add("full/splice_few_short_12_m_" + n, {8, 8, 14400, 30000, twelve, "", seed + 300});
        add("full/splice_few_short_12_9_6_m_" + n, {8, 8, 14400, 30000, three, "", seed + 200});
        add("full/splice_few_short_6_to_12_m_" + n, {8, 8, 14400, 30000, metres, "", seed + 500});
        // A shop's day. The 12 m bars 5% dearer per tonne than the 9 and 6 m ones.
        add("full/splice_12_m_dearer_" + n,
            {20, 8, 14400, 30000, {{12000, -1, 1050}, {9000}, {6000}}, "", seed + 600});
        // The yard's offcuts of the last job (STOCK-AFTER) at cost 0 beside the mill's 12 m, for
        // a schedule of columns and footings (few short pieces to use the offcuts up).
        std::vector<Bar> with_yard = yard(seed, 16);
        with_yard.insert(with_yard.begin(), Bar{12000});
        add("full/splice_yard_" + n, {8, 8, 14400, 30000, with_yard, "", seed + 700});
        // Stock on hand: 60 bars of 12 m, fewer than a bar for each long piece, the 9 and 6 m
        // plentiful; the long pieces up to 17 m, which two 9 m segments can make.
        add("full/splice_few_12_m_" + n,
            {20, 8, 13000, 16900, {{12000, 60}, {9000}, {6000}}, "", seed + 800});
        // Pieces just over the stock, a shop's minimum segment of 3 m, on 12/9/6 m.
        add("full/splice_just_over_" + n, {20, 8, 12600, 15600, three, "3000", seed + 900});
    }
    add("smoke/splice_10_rows", {10, 3, 14400, 30000, twelve, "", 7});
    return true;
}();

}  // namespace
}  // namespace rebarcut::bench
