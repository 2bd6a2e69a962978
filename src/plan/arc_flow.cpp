// The arc-flow model of a cutting problem (J. M. Valerio de Carvalho, "Exact solution of bin-
// packing problems using column generation and branch-and-bound", Annals of Operations Research
// 86 (1999) 629-659). Nodes are the lengths a bar can be filled to, in units of the widths'
// greatest common divisor (a sum of multiples of g fits c exactly when it fits g * floor(c / g)).
// An item arc (d, d + w_i) places a piece of demand i; pieces are placed longest first and each
// at most as often as it is demanded or fits, so the arcs are only those a pattern in that order
// uses. A loss arc from every node d to the sink of stock j (d at most j's capacity) ends a bar of
// j and carries its cost. Flow is kept at every node; the item arcs of i cover demand i. Every
// integer flow splits into paths from 0 to a sink, each a pattern, so the program's optimum is the
// plan's over all patterns, and its relaxation equals the column generation's.
#include "plan/arc_flow.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>

#include "plan/cbc_mip.h"

namespace rebarcut {

namespace {

struct Arc {
    Units from = 0;
    Units to = 0;  // the node, or the stock for a loss arc
    std::size_t demand = 0;
    bool loss = false;
};

constexpr Units largest_capacity = 200000;  // nodes: beyond this the model is too large anyway

}  // namespace

ArcFlowResult solve_arc_flow(const CuttingModel& model, const ArcFlowRequest& request,
                             std::size_t max_arcs) {
    ArcFlowResult result;
    const std::size_t demands = model.demands.size();
    Units g = 0;
    for (const Demand& d : model.demands)
        if (d.pieces > 0) g = std::gcd(g, d.width);
    if (g == 0) return result;
    Units top = 0;
    for (const StockLength& s : model.stocks)
        if (s.available != 0) top = std::max(top, s.capacity / g);
    if (top <= 0 || top > largest_capacity) return result;

    // Item arcs, pieces longest first (demands are in that order).
    std::vector<Arc> arcs;
    std::vector<char> reachable(static_cast<std::size_t>(top) + 1, 0);
    reachable[0] = 1;
    std::vector<std::int64_t> copies(reachable.size(), 0);
    std::vector<std::size_t> stamp(reachable.size(), demands);  // whose copies are counted
    for (std::size_t i = 0; i < demands; ++i) {
        const Demand& d = model.demands[i];
        if (d.pieces == 0 || d.width / g > top) continue;
        const Units w = d.width / g;
        const std::int64_t most = std::min<std::int64_t>(d.pieces, top / w);
        for (Units at = 0; at + w <= top; ++at) {
            if (!reachable[at]) continue;
            const std::int64_t used = stamp[at] == i ? copies[at] : 0;
            if (used >= most) continue;
            arcs.push_back({at, at + w, i, false});
            if (arcs.size() > max_arcs) return result;
            const Units next = at + w;
            if (!reachable[next]) {
                reachable[next] = 1;
                stamp[next] = i;
                copies[next] = used + 1;
            } else if (stamp[next] == i) {
                copies[next] = std::min(copies[next], used + 1);
            }
        }
    }
    for (Units at = 1; at <= top; ++at) {
        if (!reachable[at]) continue;
        for (std::size_t j = 0; j < model.stocks.size(); ++j)
            if (model.stocks[j].available != 0 && at <= model.stocks[j].capacity / g)
                arcs.push_back({at, static_cast<Units>(j), 0, true});
    }
    if (arcs.size() > max_arcs) return result;
    result.built = true;

    // Rows: demands, then the nodes above 0, then the limited stocks.
    MipProblem mip;
    for (const Demand& d : model.demands) {
        mip.row_lower.push_back(static_cast<double>(d.pieces));
        mip.row_upper.push_back(1e300);
    }
    std::vector<int> node_row(reachable.size(), -1);
    for (Units at = 1; at <= top; ++at)
        if (reachable[at]) {
            node_row[at] = static_cast<int>(mip.row_lower.size());
            mip.row_lower.push_back(0.0);
            mip.row_upper.push_back(0.0);
        }
    std::vector<int> stock_row(model.stocks.size(), -1);
    for (std::size_t j = 0; j < model.stocks.size(); ++j)
        if (model.stocks[j].available > 0) {
            stock_row[j] = static_cast<int>(mip.row_lower.size());
            mip.row_lower.push_back(-1e300);
            mip.row_upper.push_back(static_cast<double>(model.stocks[j].available));
        }
    const int budget_row = request.has_budget ? static_cast<int>(mip.row_lower.size()) : -1;
    if (request.has_budget) {
        mip.row_lower.push_back(-1e300);
        mip.row_upper.push_back(request.budget);
    }
    for (const Arc& a : arcs) {
        MipColumn c;
        if (!a.loss) {
            c.rows = {static_cast<int>(a.demand), node_row[a.to]};
            c.elements = {1.0, 1.0};
            if (a.from > 0) {
                c.rows.push_back(node_row[a.from]);
                c.elements.push_back(-1.0);
            }
        } else {
            const std::size_t j = static_cast<std::size_t>(a.to);
            c.rows = {node_row[a.from]};
            c.elements = {-1.0};
            if (stock_row[j] >= 0) {
                c.rows.push_back(stock_row[j]);
                c.elements.push_back(1.0);
            }
            if (budget_row >= 0) {
                c.rows.push_back(budget_row);
                c.elements.push_back(static_cast<double>(model.stocks[j].cost) /
                                     request.budget_unit);
            }
            c.objective =
                request.cost_weight * static_cast<double>(model.stocks[j].cost) + request.per_bar;
        }
        mip.columns.push_back(std::move(c));
    }
    for (std::size_t i = 0; i < request.penalty.size(); ++i) {
        MipColumn c;
        c.rows = {static_cast<int>(i)};
        c.elements = {1.0};
        c.upper = static_cast<double>(model.demands[i].pieces);
        c.objective = request.penalty[i];
        c.start = c.upper;
        mip.columns.push_back(std::move(c));
    }

    // The start: each pattern's pieces, longest first, are a path of the graph.
    if (request.start) {
        std::unordered_map<std::uint64_t, std::size_t> arc_at;
        const auto key = [&](Units from, std::size_t k, bool loss) {
            return (static_cast<std::uint64_t>(from) * (demands + model.stocks.size() + 1) + k) *
                       2 +
                   (loss ? 1 : 0);
        };
        for (std::size_t k = 0; k < arcs.size(); ++k)
            arc_at.emplace(key(arcs[k].from,
                               arcs[k].loss ? static_cast<std::size_t>(arcs[k].to) : arcs[k].demand,
                               arcs[k].loss),
                           k);
        std::vector<double> start(mip.columns.size(), 0.0);
        std::vector<std::int64_t> covered(demands, 0);
        bool whole = true;
        for (const CutPattern& cut : request.start->cuts) {
            Units at = 0;
            for (const PieceCount& piece : cut.pattern.pieces) {
                covered[piece.demand] += piece.count * cut.times;
                for (std::int64_t n = 0; n < piece.count && whole; ++n) {
                    const auto found = arc_at.find(key(at, piece.demand, false));
                    if (found == arc_at.end()) {
                        whole = false;
                        break;
                    }
                    start[found->second] += static_cast<double>(cut.times);
                    at += model.demands[piece.demand].width / g;
                }
            }
            const auto end = arc_at.find(key(at, cut.pattern.stock, true));
            if (at == 0 || end == arc_at.end()) whole = false;
            if (!whole) break;
            start[end->second] += static_cast<double>(cut.times);
        }
        if (whole) {
            for (std::size_t i = 0; i < request.penalty.size(); ++i)
                start[arcs.size() + i] = static_cast<double>(
                    std::max<std::int64_t>(0, model.demands[i].pieces - covered[i]));
            for (std::size_t k = 0; k < start.size(); ++k) mip.columns[k].start = start[k];
        } else {
            for (MipColumn& c : mip.columns) c.start = 0.0;
        }
    }
    mip.cutoff = request.cutoff;
    mip.good_enough = request.good_enough;
    mip.limits = request.limits;
    const MipResult found = solve_mip_by_cbc(mip);
    result.proven = found.proven;
    result.failure = found.failure;
    if (!found.found) return result;

    // The flow split into paths from 0 to a sink, each a pattern cut as often as its least arc.
    std::vector<std::int64_t> flow(arcs.size());
    for (std::size_t k = 0; k < arcs.size(); ++k)
        flow[k] = std::max<std::int64_t>(0, std::llround(found.values[k]));
    std::vector<std::vector<std::size_t>> out_of(reachable.size());
    for (std::size_t k = 0; k < arcs.size(); ++k) out_of[arcs[k].from].push_back(k);
    std::vector<std::size_t> next_arc(reachable.size(), 0);
    Solution solution;
    std::vector<std::size_t> path;
    for (;;) {
        path.clear();
        Units at = 0;
        bool ended = false;
        for (;;) {
            std::vector<std::size_t>& out = out_of[at];
            std::size_t& k = next_arc[at];
            while (k < out.size() && flow[out[k]] == 0) ++k;
            if (k == out.size()) break;  // no flow leaves: a broken flow, or none left at 0
            path.push_back(out[k]);
            if (arcs[out[k]].loss) {
                ended = true;
                break;
            }
            at = arcs[out[k]].to;
        }
        if (!ended) break;
        std::int64_t times = flow[path.front()];
        for (std::size_t k : path) times = std::min(times, flow[k]);
        std::vector<std::int64_t> counts(demands, 0);
        for (std::size_t k : path) {
            flow[k] -= times;
            if (!arcs[k].loss) ++counts[arcs[k].demand];
        }
        solution.cuts.push_back(
            {pattern_of(static_cast<std::size_t>(arcs[path.back()].to), counts), times});
    }
    result.solution = merged(solution);
    return result;
}

}  // namespace rebarcut
