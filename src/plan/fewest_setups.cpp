#include "plan/fewest_setups.h"

#include <algorithm>
#include <vector>

#include "plan/column_generation.h"
#include "plan/pattern_set.h"
#include "plan/plan_as_model.h"

namespace rebarcut {

namespace {

using Clock = std::chrono::steady_clock;

// The bins a packing of the widths (one each) into bars of the capacity needs at least: the
// larger of the widths' sum over the capacity and Martello and Toth's L2, which counts the
// widths above half a bar, that no two share, and the room the others leave them.
std::size_t bins_needed_at_least(std::vector<Units> widths, Units capacity) {
    std::sort(widths.begin(), widths.end());
    const auto over = [&](Wide sum) {
        return static_cast<std::size_t>((sum + capacity - 1) / capacity);
    };
    Wide all = 0;
    for (Units w : widths) all += w;
    std::size_t best = over(all);
    std::vector<Units> thresholds{0};
    for (Units w : widths)
        if (2 * w <= capacity) thresholds.push_back(w);
    thresholds.erase(std::unique(thresholds.begin(), thresholds.end()), thresholds.end());
    for (Units k : thresholds) {
        std::size_t alone = 0;   // above capacity - k: nothing of k or more fits beside them
        std::size_t halves = 0;  // above half a bar
        Wide room = 0, small = 0;
        for (Units w : widths) {
            if (w > capacity - k)
                ++alone;
            else if (2 * w > capacity) {
                ++halves;
                room += capacity - w;
            } else if (w >= k) {
                small += w;
            }
        }
        best = std::max(best, alone + halves + (small > room ? over(small - room) : 0));
    }
    return best;
}

}  // namespace

std::size_t fewest_setups_possible(const Plan& plan, Clock::time_point deadline,
                                   const std::atomic<bool>* stop) {
    const ModelOfPlan m = model_of_plan(plan);
    Units widest = 0;
    for (const StockLength& s : m.model.stocks)
        if (s.available != 0) widest = std::max(widest, s.capacity);
    std::vector<Units> widths;
    for (const Demand& d : m.model.demands)
        if (d.pieces > 0) widths.push_back(d.width);
    if (widths.empty()) return 0;
    if (widest == 0) return widths.size();
    std::size_t fewest = bins_needed_at_least(widths, widest);
    // The packing's relaxation (Gilmore and Gomory's bound, rarely below the packing's optimum
    // by more than one bin): each length once, bars of the widest stock at 1 each.
    CuttingModel packing;
    for (Units w : widths)
        if (w <= widest) packing.demands.push_back({w, w, 1});
    packing.stocks.push_back({widest, -1, 1});
    if (packing.demands.size() == widths.size()) {
        RelaxationLimits limits;
        limits.deadline = deadline;
        limits.stop = stop;
        PatternSet columns;
        const Relaxation r = solve_relaxation(packing, {}, limits, columns);
        fewest = std::max(fewest, static_cast<std::size_t>(integer_bound(r.bound, 1)));
    }
    return fewest;
}

}  // namespace rebarcut
