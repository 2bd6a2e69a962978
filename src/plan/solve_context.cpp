// What every phase of a solve shares: the penalties of pieces left out, the bounds that hold
// before any relaxation, and what a round of the first relaxation took.
#include "plan/solve_context.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <numeric>
#include <optional>
#include <thread>

#include "order/plan_error.h"
#include "order/wide_int.h"
#include "plan/arc_flow.h"
#include "plan/bar_removal_search.h"
#include "plan/cbc_mip.h"
#include "plan/column_generation.h"
#include "plan/deadline.h"
#include "plan/greedy_fill.h"
#include "plan/model_solution.h"
#include "plan/pattern_set.h"
#include "plan/reduced_cost_search.h"
#include "plan/search_aside.h"

namespace rebarcut {

// Works out figures that the phases of a solve read from the model, the options and the report.
// The penalties and the two bounds come from the cutting model alone, so they can be had before
// any relaxation has run. The pass budgets cut the time limit into growing passes that share one
// start. Only the note of a failed step changes the solve's context, through its report.
std::vector<double> penalties(const CuttingModel& m) {
    if (!has_limited_stock(m)) return {};
    Units dearest = 0, longest = 0;
    for (const StockLength& s : m.stocks) dearest = std::max(dearest, s.cost);
    for (const Demand& d : m.demands) longest = std::max(longest, d.length);
    std::vector<double> p;
    // The factor runs from just above 1 to 2: with the dearest bar at 100, the longest piece costs
    // 202 and one half as long 151.5.
    for (const Demand& d : m.demands)
        p.push_back((static_cast<double>(dearest) + 1.0) *
                    (1.0 + static_cast<double>(d.length) / static_cast<double>(longest)));
    return p;
}

double length_bound(const CuttingModel& m) {
    Units widest = 0;
    for (const StockLength& s : m.stocks) widest = std::max(widest, s.capacity);
    Wide total = 0;
    for (const Demand& d : m.demands) {
        // A demand of no pieces must not reach the width test, where a too wide one would drop the
        // bound to 0.
        if (d.pieces == 0) continue;
        if (d.width > widest) return 0.0;
        total += static_cast<Wide>(d.width) * d.pieces;
    }
    // ceil(min_j total * cost_j / capacity_j), exactly.
    Wide least = -1;
    // Each stock is tried as if it alone cut everything: a total width of 25000 on bars of 12000
    // at cost 10 gives 20.83, so 21. Stock with none available is passed over, and -1 marks that
    // no stock has counted yet.
    for (const StockLength& s : m.stocks) {
        if (s.capacity <= 0 || s.available == 0) continue;
        const Wide product = total * static_cast<Wide>(s.cost);
        const Wide bound = (product + s.capacity - 1) / s.capacity;
        if (least < 0 || bound < least) least = bound;
    }
    if (least < 0) return 0.0;
    double out = static_cast<double>(least);
    // A double holds whole numbers exactly only up to 2^53; beyond that the conversion may land
    // above the true bound, which would then claim too much.
    if (static_cast<Wide>(out) > least) out = std::nextafter(out, 0.0);  // never rounded up
    return out;
}

std::int64_t fewest_bars(const CuttingModel& m) {
    Wide total = 0;
    for (const Demand& d : m.demands) total += static_cast<Wide>(d.width) * d.pieces;
    Units longest = 0;
    for (const StockLength& s : m.stocks)
        if (s.available != 0) longest = std::max(longest, s.capacity);
    // Rounded up: 25000 over bars of 12000 needs 3. With no stock available it is 0.
    return longest > 0 ? static_cast<std::int64_t>((total + longest - 1) / longest) : 0;
}

double seconds_a_round(const SolveReport& report) {
    return report.rounds > 0 ? report.relaxation_seconds / report.rounds : 0.0;
}

// An empty text means nothing failed; a failure met again, as in a later pass, is listed once.
void note_left_out(SolveContext& c, const std::string& failure) {
    std::vector<std::string>& left_out = c.report.steps_left_out;
    if (!failure.empty() && std::find(left_out.begin(), left_out.end(), failure) == left_out.end())
        left_out.push_back(failure);
}

std::vector<Budget> pass_budgets(const SolveOptions& options, Clock::time_point start,
                                 std::size_t rows) {
    const Budget whole = budget_of(options, start, rows);
    std::vector<Budget> passes;
    const double limit = std::chrono::duration<double>(options.deadline - start).count();
    // A limit of 30 s gives passes ending at 1, 10 and 30 s from the same start; 15 s gives 1 and
    // 15; under 2 s only the whole remains.
    for (double seconds = Budget::first_pass_seconds; 2.0 * seconds <= limit;
         seconds *= Budget::pass_growth)
        passes.push_back(budget_of(deadline_after(start, seconds), start, rows));
    passes.push_back(whole);
    return passes;
}

}  // namespace rebarcut
