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
#include <optional>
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

// The graph in units of g: the nodes a bar can be filled to (reachable) and the arcs.
struct Graph {
    Units g = 0;
    Units top = 0;  // the last node: the longest bar of stock left
    std::vector<char> reachable;
    std::vector<Arc> arcs;
};

// Item arcs, pieces longest first (demands are in that order), each placed at most as often as
// it is demanded or fits; false once there are more than max_arcs.
bool add_item_arcs(const CuttingModel& model, Graph& graph, std::size_t max_arcs) {
    const std::size_t demands = model.demands.size();
    const Units top = graph.top, g = graph.g;
    std::vector<char>& reachable = graph.reachable;
    reachable.assign(static_cast<std::size_t>(top) + 1, 0);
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
            graph.arcs.push_back({at, at + w, i, false});
            if (graph.arcs.size() > max_arcs) return false;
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
    return true;
}

// The graph of the model, or none where it is too large to build.
std::optional<Graph> graph_of(const CuttingModel& model, std::size_t max_arcs) {
    Graph graph;
    for (const Demand& d : model.demands)
        if (d.pieces > 0) graph.g = std::gcd(graph.g, d.width);
    if (graph.g == 0) return std::nullopt;
    for (const StockLength& s : model.stocks)
        if (s.available != 0) graph.top = std::max(graph.top, s.capacity / graph.g);
    if (graph.top <= 0 || graph.top > largest_capacity) return std::nullopt;
    if (!add_item_arcs(model, graph, max_arcs)) return std::nullopt;
    for (Units at = 1; at <= graph.top; ++at) {
        if (!graph.reachable[at]) continue;
        for (std::size_t j = 0; j < model.stocks.size(); ++j)
            if (model.stocks[j].available != 0 && at <= model.stocks[j].capacity / graph.g)
                graph.arcs.push_back({at, static_cast<Units>(j), 0, true});
    }
    if (graph.arcs.size() > max_arcs) return std::nullopt;
    return graph;
}

// Rows of the program: demands, then the nodes above 0, then the limited stocks, then the budget.
struct Rows {
    std::vector<int> node;   // per node, -1 for 0 and those not reachable
    std::vector<int> stock;  // per stock, -1 for an unlimited one
    int budget = -1;
};

Rows add_rows(const CuttingModel& model, const Graph& graph, const ArcFlowRequest& request,
              MipProblem& mip) {
    Rows rows;
    for (const Demand& d : model.demands) {
        mip.row_lower.push_back(static_cast<double>(d.pieces));
        mip.row_upper.push_back(1e300);
    }
    rows.node.assign(graph.reachable.size(), -1);
    for (Units at = 1; at <= graph.top; ++at)
        if (graph.reachable[at]) {
            rows.node[at] = static_cast<int>(mip.row_lower.size());
            mip.row_lower.push_back(0.0);
            mip.row_upper.push_back(0.0);
        }
    rows.stock.assign(model.stocks.size(), -1);
    for (std::size_t j = 0; j < model.stocks.size(); ++j)
        if (model.stocks[j].available > 0) {
            rows.stock[j] = static_cast<int>(mip.row_lower.size());
            mip.row_lower.push_back(-1e300);
            mip.row_upper.push_back(static_cast<double>(model.stocks[j].available));
        }
    if (request.has_budget) {
        rows.budget = static_cast<int>(mip.row_lower.size());
        mip.row_lower.push_back(-1e300);
        mip.row_upper.push_back(request.budget);
    }
    return rows;
}

// An item arc covers its demand and carries flow from node to node; a loss arc ends a bar of its
// stock and carries its cost.
MipColumn column_of(const Arc& a, const CuttingModel& model, const Rows& rows,
                    const ArcFlowRequest& request) {
    MipColumn c;
    if (!a.loss) {
        c.rows = {static_cast<int>(a.demand), rows.node[a.to]};
        c.elements = {1.0, 1.0};
        if (a.from > 0) {
            c.rows.push_back(rows.node[a.from]);
            c.elements.push_back(-1.0);
        }
        return c;
    }
    const std::size_t j = static_cast<std::size_t>(a.to);
    c.rows = {rows.node[a.from]};
    c.elements = {-1.0};
    if (rows.stock[j] >= 0) {
        c.rows.push_back(rows.stock[j]);
        c.elements.push_back(1.0);
    }
    if (rows.budget >= 0) {
        c.rows.push_back(rows.budget);
        c.elements.push_back(static_cast<double>(model.stocks[j].cost) / request.budget_unit);
    }
    c.objective = request.cost_weight * static_cast<double>(model.stocks[j].cost) + request.per_bar;
    return c;
}

// The program: the arcs' columns, then the uncovered pieces' (started all uncovered).
MipProblem program_of(const CuttingModel& model, const Graph& graph,
                      const ArcFlowRequest& request) {
    MipProblem mip;
    const Rows rows = add_rows(model, graph, request, mip);
    for (const Arc& a : graph.arcs) mip.columns.push_back(column_of(a, model, rows, request));
    for (std::size_t i = 0; i < request.penalty.size(); ++i) {
        MipColumn c;
        c.rows = {static_cast<int>(i)};
        c.elements = {1.0};
        c.upper = static_cast<double>(model.demands[i].pieces);
        c.objective = request.penalty[i];
        c.start = c.upper;
        mip.columns.push_back(std::move(c));
    }
    mip.cutoff = request.cutoff;
    mip.good_enough = request.good_enough;
    mip.limits = request.limits;
    return mip;
}

// The start: each pattern's pieces, longest first, are a path of the graph. A start that is not
// (a pattern the graph cannot follow) is left out whole.
void set_start(const CuttingModel& model, const Graph& graph, const Solution& from,
               const std::vector<double>& penalty, MipProblem& mip) {
    const std::size_t demands = model.demands.size();
    const std::vector<Arc>& arcs = graph.arcs;
    std::unordered_map<std::uint64_t, std::size_t> arc_at;
    const auto key = [&](Units at, std::size_t k, bool loss) {
        return (static_cast<std::uint64_t>(at) * (demands + model.stocks.size() + 1) + k) * 2 +
               (loss ? 1 : 0);
    };
    for (std::size_t k = 0; k < arcs.size(); ++k)
        arc_at.emplace(
            key(arcs[k].from, arcs[k].loss ? static_cast<std::size_t>(arcs[k].to) : arcs[k].demand,
                arcs[k].loss),
            k);
    std::vector<double> start(mip.columns.size(), 0.0);
    std::vector<std::int64_t> covered(demands, 0);
    bool whole = true;
    for (const CutPattern& cut : from.cuts) {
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
                at += model.demands[piece.demand].width / graph.g;
            }
        }
        const auto end = arc_at.find(key(at, cut.pattern.stock, true));
        if (at == 0 || end == arc_at.end()) whole = false;
        if (!whole) break;
        start[end->second] += static_cast<double>(cut.times);
    }
    if (!whole) {
        for (MipColumn& c : mip.columns) c.start = 0.0;
        return;
    }
    for (std::size_t i = 0; i < penalty.size(); ++i)
        start[arcs.size() + i] =
            static_cast<double>(std::max<std::int64_t>(0, model.demands[i].pieces - covered[i]));
    for (std::size_t k = 0; k < start.size(); ++k) mip.columns[k].start = start[k];
}

// The flow split into paths from 0 to a sink, each a pattern cut as often as its least arc.
Solution paths_of(const CuttingModel& model, const Graph& graph,
                  const std::vector<double>& values) {
    const std::vector<Arc>& arcs = graph.arcs;
    std::vector<std::int64_t> flow(arcs.size());
    for (std::size_t k = 0; k < arcs.size(); ++k)
        flow[k] = std::max<std::int64_t>(0, std::llround(values[k]));
    std::vector<std::vector<std::size_t>> out_of(graph.reachable.size());
    for (std::size_t k = 0; k < arcs.size(); ++k) out_of[arcs[k].from].push_back(k);
    std::vector<std::size_t> next_arc(graph.reachable.size(), 0);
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
        std::vector<std::int64_t> counts(model.demands.size(), 0);
        for (std::size_t k : path) {
            flow[k] -= times;
            if (!arcs[k].loss) ++counts[arcs[k].demand];
        }
        solution.cuts.push_back(
            {pattern_of(static_cast<std::size_t>(arcs[path.back()].to), counts), times});
    }
    return merged(solution);
}

}  // namespace

ArcFlowResult solve_arc_flow(const CuttingModel& model, const ArcFlowRequest& request,
                             std::size_t max_arcs) {
    request.limits.check_stop();
    ArcFlowResult result;
    const std::optional<Graph> graph = graph_of(model, max_arcs);
    if (!graph) return result;
    result.built = true;
    MipProblem mip = program_of(model, *graph, request);
    if (request.start) set_start(model, *graph, *request.start, request.penalty, mip);
    const MipResult found = solve_mip_by_cbc(mip);
    result.proven = found.proven;
    result.failure = found.failure;
    if (found.found) result.solution = paths_of(model, *graph, found.values);
    return result;
}

}  // namespace rebarcut
