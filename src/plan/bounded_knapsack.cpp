// The pricing problem of the column generation: a bounded knapsack over whole weights.
//
// Two methods, both exact in what fits (whole numbers, no epsilon):
// - Dynamic programming over the capacity, after dividing every weight and capacity by the
//   weights' greatest common divisor (floor(c / g) for a capacity: a sum of multiples of g is at
//   most c exactly when it is at most g * floor(c / g)). Each item is split into parts of 1, 2,
//   4, ... copies (binary splitting), a 0/1 table over the parts records the choices, and one
//   table answers every capacity. Used while the table stays small (bits below table_bits).
// - Otherwise a depth-first branch and bound over items in falling value per weight, with the
//   fractional (Dantzig) bound, stopped after a number of nodes or at the deadline; the
//   fractional bound of the root is then the upper bound. Its work grows with the items, not with
//   the capacity in units, so stock of 10^9 units prices as fast as stock of 10^3. The table, too,
//   gives way to it when the deadline passes while the table is filled.
//
// Floating values: the values summed are the linear program's duals. The search's sums are
// rounded, so the filling it returns may be a hair from the true best; that only matters for the
// lower bound, which takes upper_bound. Why upper_bound is safe: every stored table entry is the
// rounded sum of at most n nonnegative terms (n = parts), and by induction over the parts the
// entry for capacity c is at least (1 - u)^n times the exact best over the parts so far (u =
// 2^-53, one rounding per step). So the exact best is at most the table's best / (1 - u)^n, which
// we bound from above by best * (1 + 4 n u) for n u < 1/4. The fractional bound is a sum of at
// most n + 1 products and gets the same factor.
#include "plan/bounded_knapsack.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "plan/rounding.h"

namespace rebarcut {

namespace {

constexpr std::uint64_t table_bits = std::uint64_t{1} << 29;  // 64 MB of choices at most
constexpr Units table_capacity = Units{1} << 23;
constexpr std::uint64_t nodes_between_clock_reads = 1024;

using Clock = std::chrono::steady_clock;

double inflation(std::size_t terms) { return 1.0 + rounding_allowance(static_cast<double>(terms)); }

struct Part {
    std::size_t item;
    std::int64_t copies;
    Units weight;  // reduced
    double value;
};

// Empty when the limits end the step before the table is full.
std::vector<KnapsackFill> by_table(const std::vector<KnapsackItem>& items,
                                   const std::vector<Units>& capacities,
                                   const std::vector<Part>& parts, Units g, const Limits& limits) {
    Units top = 0;
    for (Units c : capacities) top = std::max(top, c / g);
    const std::size_t width = static_cast<std::size_t>(top) + 1;
    std::vector<double> best(width, 0.0);
    std::vector<std::uint64_t> taken((parts.size() * width + 63) / 64, 0);
    for (std::size_t p = 0; p < parts.size(); ++p) {
        limits.check_stop();
        if (limits.over()) return {};
        const std::size_t w = static_cast<std::size_t>(parts[p].weight);
        const double v = parts[p].value;
        for (std::size_t c = width - 1; c + 1 > w; --c) {
            const double with = best[c - w] + v;
            if (with > best[c]) {
                best[c] = with;
                const std::size_t bit = p * width + c;
                taken[bit / 64] |= std::uint64_t{1} << (bit % 64);
            }
        }
    }
    std::vector<KnapsackFill> fills;
    for (Units capacity : capacities) {
        KnapsackFill fill;
        fill.counts.assign(items.size(), 0);
        std::size_t c = static_cast<std::size_t>(capacity / g);
        fill.value = best[c];
        for (std::size_t p = parts.size(); p-- > 0;) {
            const std::size_t bit = p * width + c;
            if (taken[bit / 64] >> (bit % 64) & 1) {
                fill.counts[parts[p].item] += parts[p].copies;
                c -= static_cast<std::size_t>(parts[p].weight);
            }
        }
        fill.upper_bound = fill.value * inflation(parts.size());
        fills.push_back(std::move(fill));
    }
    return fills;
}

// Branch and bound for one capacity over items sorted by value per weight.
class KnapsackBranchAndBound {
public:
    KnapsackBranchAndBound(const std::vector<KnapsackItem>& items, std::vector<std::size_t> order,
                           const KnapsackLimits& limits)
        : items_(items), order_(std::move(order)), limits_(limits) {}

    KnapsackFill run(Units capacity) {
        KnapsackFill fill;
        fill.counts.assign(items_.size(), 0);
        current_.assign(items_.size(), 0);
        best_counts_ = fill.counts;
        best_ = 0.0;
        nodes_ = 0;
        limits_.check_stop();
        gave_up_ = limits_.over();
        const double root = fractional(0, capacity);
        if (!gave_up_) descend(0, capacity, 0.0);
        fill.counts = best_counts_;
        fill.value = best_;
        fill.exact = !gave_up_;
        fill.upper_bound = (fill.exact ? best_ : std::max(root, best_)) * inflation(items_.size());
        return fill;
    }

private:
    double fractional(std::size_t k, Units room) const {
        double bound = 0.0;
        for (; k < order_.size() && room > 0; ++k) {
            const KnapsackItem& it = items_[order_[k]];
            const std::int64_t take = std::min<std::int64_t>(it.bound, room / it.weight);
            bound += static_cast<double>(take) * it.value;
            room -= take * it.weight;
            if (take < it.bound && room > 0) {
                bound += it.value * static_cast<double>(room) / static_cast<double>(it.weight);
                break;
            }
        }
        return bound;
    }

    void descend(std::size_t k, Units room, double value) {
        if (gave_up_ || ++nodes_ >= limits_.nodes ||
            (nodes_ % nodes_between_clock_reads == 0 && limits_.over())) {
            gave_up_ = true;
            return;
        }
        if (value > best_) {
            best_ = value;
            best_counts_ = current_;
        }
        if (k == order_.size() || room == 0) return;
        if (value + fractional(k, room) <= best_) return;
        const std::size_t i = order_[k];
        const KnapsackItem& it = items_[i];
        const std::int64_t most = std::min<std::int64_t>(it.bound, room / it.weight);
        for (std::int64_t n = most; n >= 0; --n) {
            current_[i] = n;
            descend(k + 1, room - n * it.weight, value + static_cast<double>(n) * it.value);
            if (gave_up_) break;
        }
        current_[i] = 0;
    }

    const std::vector<KnapsackItem>& items_;
    std::vector<std::size_t> order_;
    const KnapsackLimits& limits_;
    std::vector<std::int64_t> current_, best_counts_;
    double best_ = 0.0;
    std::uint64_t nodes_ = 0;
    bool gave_up_ = false;
};

}  // namespace

std::vector<KnapsackFill> solve_bounded_knapsack(const std::vector<KnapsackItem>& items,
                                                 const std::vector<Units>& capacities,
                                                 const KnapsackLimits& limits) {
    Units top = 0;
    for (Units c : capacities) top = std::max(top, c);
    // Items worth nothing, or that fit nowhere, never help.
    std::vector<std::size_t> useful;
    Units g = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].value > 0.0 && items[i].bound > 0 && items[i].weight <= top) {
            useful.push_back(i);
            g = std::gcd(g, items[i].weight);
        }
    }
    if (useful.empty()) {
        std::vector<KnapsackFill> fills(capacities.size());
        for (KnapsackFill& f : fills) f.counts.assign(items.size(), 0);
        return fills;
    }
    std::vector<Part> parts;
    for (std::size_t i : useful) {
        const Units w = items[i].weight / g;
        std::int64_t copies_to_split =
            std::min<std::int64_t>(items[i].bound, top / items[i].weight);
        for (std::int64_t copies = 1; copies_to_split > 0; copies *= 2) {
            const std::int64_t n = std::min(copies, copies_to_split);
            parts.push_back({i, n, w * n, items[i].value * static_cast<double>(n)});
            copies_to_split -= n;
        }
    }
    if (limits.table && top / g < table_capacity &&
        static_cast<std::uint64_t>(top / g + 1) * parts.size() <= table_bits) {
        std::vector<KnapsackFill> fills = by_table(items, capacities, parts, g, limits);
        if (!fills.empty()) return fills;
    }

    std::sort(useful.begin(), useful.end(), [&](std::size_t a, std::size_t b) {
        return items[a].value / static_cast<double>(items[a].weight) >
               items[b].value / static_cast<double>(items[b].weight);
    });
    KnapsackBranchAndBound search(items, useful, limits);
    std::vector<KnapsackFill> fills;
    for (Units c : capacities) fills.push_back(search.run(c));
    return fills;
}

std::vector<KnapsackFill> solve_coarse_knapsack(const std::vector<KnapsackItem>& items,
                                                const std::vector<Units>& capacities, Units scale,
                                                const KnapsackLimits& limits) {
    // sum ceil(w / s) <= floor(c / s) gives sum w <= s * sum ceil(w / s) <= c.
    std::vector<KnapsackItem> coarse = items;
    for (KnapsackItem& it : coarse) it.weight = (it.weight + scale - 1) / scale;
    std::vector<Units> room;
    for (Units c : capacities) room.push_back(c / scale);
    std::vector<KnapsackFill> fills = solve_bounded_knapsack(coarse, room, limits);
    for (KnapsackFill& f : fills) {
        f.exact = false;
        f.upper_bound = f.value;
    }
    return fills;
}

}  // namespace rebarcut
