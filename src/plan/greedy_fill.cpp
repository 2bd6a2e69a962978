#include "plan/greedy_fill.h"

#include <algorithm>
#include <numeric>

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
            std::stable_sort(candidates.begin(), candidates.end(),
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
            if (!plans.empty() && plans.size() >= 2 &&
                std::chrono::steady_clock::now() >= deadline)
                return plans;
            Solution s;
            fill_decreasing(model, s, rule, ranking);
            plans.push_back(merged(s));
        }
    return plans;
}

}  // namespace rebarcut
