#include "plan/greedy_fill.h"

#include <algorithm>
#include <limits>
#include <numeric>

#include "plan/bounded_knapsack.h"

namespace rebarcut {

namespace {

// Bars cut alike so far: their stock, the room each has left and their pieces.
struct BarGroup {
    std::size_t stock = 0;
    Units room = 0;
    std::vector<PieceCount> pieces;  // by demand, as the demands come longest first
    std::int64_t times = 0;
};

// Puts pieces of demand i into the bars of a group, as many as fit in each, until `missing`
// runs out; a group whose bars get different numbers splits (new groups at the end).
void place(std::vector<BarGroup>& groups, std::size_t g, std::size_t i, Units width,
           std::int64_t& missing) {
    const std::int64_t per = groups[g].room / width;
    if (missing >= per * groups[g].times) {
        groups[g].pieces.push_back({i, per});
        groups[g].room -= per * width;
        missing -= per * groups[g].times;
        return;
    }
    const std::int64_t full = missing / per, rest = missing % per;
    BarGroup untouched = groups[g];
    untouched.times -= full + (rest > 0 ? 1 : 0);
    if (full > 0) {
        BarGroup part = groups[g];
        part.times = full;
        part.pieces.push_back({i, per});
        part.room -= per * width;
        groups.push_back(std::move(part));
    }
    if (rest > 0) {
        BarGroup part = groups[g];
        part.times = 1;
        part.pieces.push_back({i, rest});
        part.room -= rest * width;
        groups.push_back(std::move(part));
    }
    groups[g] = std::move(untouched);
    missing = 0;
}

// Each group moves, as far as bars are left, to the cheapest stock that holds its pieces.
void move_to_cheapest(const CuttingModel& model, std::vector<BarGroup>& groups,
                      std::vector<std::int64_t>& bars_left) {
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const std::size_t from = groups[g].stock;
        const Units used = model.stocks[from].capacity - groups[g].room;
        std::size_t to = from;
        for (std::size_t j = 0; j < model.stocks.size(); ++j)
            if (bars_left[j] != 0 && model.stocks[j].capacity >= used &&
                model.stocks[j].cost < model.stocks[to].cost)
                to = j;
        if (to == from) continue;
        const std::int64_t moved =
            bars_left[to] < 0 ? groups[g].times : std::min(groups[g].times, bars_left[to]);
        if (moved < groups[g].times) {
            BarGroup stays = groups[g];
            stays.times -= moved;
            groups.push_back(std::move(stays));  // looked at again later: another stock may do
        }
        groups[g].stock = to;
        groups[g].times = moved;
        groups[g].room = model.stocks[to].capacity - used;
        if (bars_left[to] > 0) bars_left[to] -= moved;
        if (bars_left[from] >= 0) bars_left[from] += moved;
    }
}

}  // namespace

std::vector<std::size_t> cheapest_per_length(const CuttingModel& model) {
    std::vector<std::size_t> ranking(model.stocks.size());
    std::iota(ranking.begin(), ranking.end(), 0);
    std::stable_sort(ranking.begin(), ranking.end(), [&](std::size_t a, std::size_t b) {
        const StockLength &x = model.stocks[a], &y = model.stocks[b];
        const Wide ax = static_cast<Wide>(x.cost) * y.capacity;
        const Wide by = static_cast<Wide>(y.cost) * x.capacity;
        return ax != by ? ax < by : x.capacity > y.capacity;
    });
    return ranking;
}

void fill_decreasing(const CuttingModel& model, Solution& solution, FitRule rule,
                     const std::vector<std::size_t>& ranking) {
    std::vector<std::int64_t> missing(model.demands.size());
    const std::vector<std::int64_t> covered = covered_of(model, solution);
    for (std::size_t i = 0; i < missing.size(); ++i)
        missing[i] = std::max<std::int64_t>(0, model.demands[i].pieces - covered[i]);
    std::vector<std::int64_t> bars_left(model.stocks.size());
    for (std::size_t j = 0; j < bars_left.size(); ++j) bars_left[j] = model.stocks[j].available;
    for (const CutPattern& cut : solution.cuts)
        if (bars_left[cut.pattern.stock] >= 0) bars_left[cut.pattern.stock] -= cut.times;

    std::size_t last_needed = 0;  // the shortest demand with pieces missing
    for (std::size_t i = 0; i < missing.size(); ++i)
        if (missing[i] > 0) last_needed = i;
    std::vector<BarGroup> open, closed;
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < missing.size(); ++i) {
        const Units width = model.demands[i].width;
        std::int64_t& q = missing[i];
        if (q == 0) continue;
        candidates.clear();
        for (std::size_t g = 0; g < open.size(); ++g)
            if (open[g].room >= width) candidates.push_back(g);
        if (rule == FitRule::best_fit)
            std::stable_sort(
                candidates.begin(), candidates.end(),
                [&](std::size_t a, std::size_t b) { return open[a].room < open[b].room; });
        for (std::size_t g : candidates) {
            if (q == 0) break;
            place(open, g, i, width, q);
        }
        while (q > 0) {
            std::size_t j = model.stocks.size();
            for (std::size_t s : ranking)
                if (bars_left[s] != 0 && model.stocks[s].capacity >= width) {
                    j = s;
                    break;
                }
            if (j == model.stocks.size()) break;  // what is missing stays uncovered
            const std::int64_t per = std::min(q, model.stocks[j].capacity / width);
            std::int64_t bars = q / per;
            if (bars_left[j] >= 0) {
                bars = std::min(bars, bars_left[j]);
                bars_left[j] -= bars;
            }
            open.push_back({j, model.stocks[j].capacity - per * width, {{i, per}}, bars});
            q -= per * bars;
        }
        // Bars that no piece still to come fits are set aside, so the scans stay short.
        const Units narrowest = i < last_needed ? model.demands[last_needed].width : 0;
        std::vector<BarGroup> still_open;
        for (BarGroup& g : open) {
            if (g.times == 0) continue;
            if (narrowest > 0 && g.room >= narrowest)
                still_open.push_back(std::move(g));
            else
                closed.push_back(std::move(g));
        }
        open = std::move(still_open);
    }
    for (BarGroup& g : open)
        if (g.times > 0) closed.push_back(std::move(g));
    move_to_cheapest(model, closed, bars_left);
    for (BarGroup& g : closed) {
        if (g.times == 0) continue;
        std::sort(g.pieces.begin(), g.pieces.end());
        solution.cuts.push_back({Pattern{g.stock, std::move(g.pieces)}, g.times});
    }
}

void fill_by_knapsack(const CuttingModel& model, Solution& solution,
                      std::chrono::steady_clock::time_point deadline) {
    const std::size_t demands = model.demands.size();
    std::vector<std::int64_t> missing(demands);
    const std::vector<std::int64_t> covered = covered_of(model, solution);
    for (std::size_t i = 0; i < demands; ++i)
        missing[i] = std::max<std::int64_t>(0, model.demands[i].pieces - covered[i]);
    std::vector<std::int64_t> bars_left(model.stocks.size());
    for (std::size_t j = 0; j < bars_left.size(); ++j) bars_left[j] = model.stocks[j].available;
    for (const CutPattern& cut : solution.cuts)
        if (bars_left[cut.pattern.stock] >= 0) bars_left[cut.pattern.stock] -= cut.times;
    // One knapsack a bar over every missing length: for a rest of many lengths that is slower
    // than the time allows, and first-fit decreasing does nearly as well there.
    constexpr std::size_t most_lengths = 300;
    if (std::count_if(missing.begin(), missing.end(), [](std::int64_t q) { return q > 0; }) >
        static_cast<std::ptrdiff_t>(most_lengths)) {
        fill_decreasing(model, solution, FitRule::first_fit, cheapest_per_length(model));
        return;
    }
    std::vector<KnapsackItem> items(demands);
    std::vector<bool> nowhere(demands, false);  // no stock left holds this piece
    std::vector<Units> room(model.stocks.size());
    KnapsackLimits limits;
    limits.deadline = deadline;
    for (;;) {
        if (std::chrono::steady_clock::now() >= deadline) {
            fill_decreasing(model, solution, FitRule::first_fit, cheapest_per_length(model));
            return;
        }
        std::size_t first = 0;  // the longest missing piece
        while (first < demands && (missing[first] == 0 || nowhere[first])) ++first;
        if (first == demands) return;  // what is missing stays uncovered
        const Units width = model.demands[first].width;
        for (std::size_t i = 0; i < demands; ++i)
            items[i] = {model.demands[i].width, missing[i] - (i == first ? 1 : 0),
                        static_cast<double>(model.demands[i].length)};
        for (std::size_t j = 0; j < room.size(); ++j)
            room[j] = bars_left[j] != 0 && width <= model.stocks[j].capacity
                          ? model.stocks[j].capacity - width
                          : 0;
        const std::vector<KnapsackFill> fills = solve_bounded_knapsack(items, room, limits);
        std::size_t chosen = model.stocks.size();
        double best_rate = 0.0, best_value = 0.0;
        for (std::size_t j = 0; j < fills.size(); ++j) {
            if (bars_left[j] == 0 || width > model.stocks[j].capacity) continue;
            const double value = fills[j].value + static_cast<double>(model.demands[first].length);
            const double rate = value / static_cast<double>(model.stocks[j].cost);
            if (chosen == model.stocks.size() || rate > best_rate ||
                (rate == best_rate && value > best_value)) {
                chosen = j;
                best_rate = rate;
                best_value = value;
            }
        }
        if (chosen == model.stocks.size()) {
            nowhere[first] = true;
            continue;
        }
        std::vector<std::int64_t> counts = fills[chosen].counts;
        counts[first] += 1;
        Pattern p = pattern_of(chosen, counts);
        std::int64_t times = std::numeric_limits<std::int64_t>::max();
        for (const PieceCount& c : p.pieces) times = std::min(times, missing[c.demand] / c.count);
        if (bars_left[chosen] >= 0) times = std::min(times, bars_left[chosen]);
        times = std::max<std::int64_t>(times, 1);
        for (const PieceCount& c : p.pieces)
            missing[c.demand] = std::max<std::int64_t>(0, missing[c.demand] - c.count * times);
        if (bars_left[chosen] >= 0) bars_left[chosen] -= times;
        solution.cuts.push_back({std::move(p), times});
    }
}

std::vector<Solution> greedy_plans(const CuttingModel& model,
                                   std::chrono::steady_clock::time_point deadline) {
    std::vector<std::vector<std::size_t>> rankings{cheapest_per_length(model)};
    if (model.stocks.size() > 1)
        for (std::size_t j = 0; j < model.stocks.size(); ++j) {
            std::vector<std::size_t> r{j};
            for (std::size_t s : rankings.front())
                if (s != j) r.push_back(s);
            rankings.push_back(std::move(r));
        }
    std::vector<Solution> plans;
    for (const std::vector<std::size_t>& ranking : rankings)
        for (FitRule rule : {FitRule::first_fit, FitRule::best_fit}) {
            if (!plans.empty() && plans.size() >= 2 && std::chrono::steady_clock::now() >= deadline)
                return plans;
            Solution s;
            fill_decreasing(model, s, rule, ranking);
            plans.push_back(merged(s));
        }
    if (std::chrono::steady_clock::now() < deadline) {
        Solution s;
        fill_by_knapsack(model, s, deadline);
        plans.push_back(merged(s));
    }
    return plans;
}

}  // namespace rebarcut
