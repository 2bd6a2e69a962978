// A depth-first search for a plan within a slack of the relaxation's dual value; see the header
// for why the slack bounds every plan's reduced costs. Why it is complete although it prunes
// orderings: a node branches on every usable pattern holding its chosen demand, and a plan must
// cut one of them; when a node chooses the same demand as its parent, it passes over the
// patterns before the parent's in that demand's list, as some ordering of the plan's bars takes
// that demand's patterns in list order.
//
// A pattern that a node cannot cut stays so in every node below it: the stock used, the slack
// spent and the surplus a bar of it would cut only grow down a path. So the search marks it there
// and passes over it below without pricing it again, until it backs up past that node: on lists
// where most of a demand's patterns soon cannot be cut, the same nodes in a fraction of the time.
//
// Which of the demands served by equally few patterns a node branches on changes the time to a
// plan by up to twenty times, and no one order is fastest on every list.
// So several searches run side by side in different orders, and the first to end decides: each
// is complete alone, so one that looked everywhere proves that no plan exists.
#include "plan/reduced_cost_search.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <numeric>
#include <random>
#include <system_error>
#include <thread>

#include "order/plan_error.h"

namespace rebarcut {

namespace {

class Search {
public:
    /// `order`: the demands in the order that breaks ties between equally served ones; `ended`:
    /// set when another search side by side has decided.
    Search(const CuttingModel& model, const std::vector<Pattern>& patterns,
           const RelaxationDuals& duals, double slack, const ReducedCostSearchLimits& limits,
           std::vector<std::size_t> order, const std::atomic<bool>* ended)
        : model_(model),
          patterns_(patterns),
          duals_(duals),
          slack_(slack),
          limits_(limits),
          order_(std::move(order)),
          ended_(ended) {
        double scale = 1.0;
        for (const StockLength& s : model.stocks)
            scale = std::max(scale, static_cast<double>(s.cost));
        // Charges are floating sums; a plan this close to the slack is still searched.
        tolerance_ = 1e-7 * scale;
        need_.resize(model.demands.size());
        for (std::size_t i = 0; i < need_.size(); ++i) need_[i] = model.demands[i].pieces;
        used_.assign(model.stocks.size(), 0);
        // The second budget: the duals rate * width, rate the lowest cost per length of any
        // stock, which are feasible too; their slack is what a plan at the cost can waste.
        rate_ = -1.0;
        for (const StockLength& s : model.stocks)
            if (s.available != 0 && s.capacity > 0) {
                const double r = static_cast<double>(s.cost) / static_cast<double>(s.capacity);
                if (rate_ < 0.0 || r < rate_) rate_ = r;
            }
        rate_ = std::max(0.0, rate_);
        double widths = 0.0;
        for (const Demand& d : model.demands)
            widths += static_cast<double>(d.width) * static_cast<double>(d.pieces);
        length_slack_ = duals.value + slack - rate_ * widths;
        reduced_.resize(patterns.size());
        dead_.assign(patterns.size(), 0);
        holding_.resize(model.demands.size());
        for (std::size_t p = 0; p < patterns.size(); ++p) {
            const Pattern& pattern = patterns[p];
            double value = 0.0;
            for (const PieceCount& c : pattern.pieces) {
                value += pi(c.demand) * static_cast<double>(c.count);
                holding_[c.demand].push_back(p);
            }
            reduced_[p] =
                static_cast<double>(model.stocks[pattern.stock].cost) - mu(pattern.stock) - value;
        }
        for (std::vector<std::size_t>& list : holding_)
            std::sort(list.begin(), list.end(),
                      [&](std::size_t a, std::size_t b) { return reduced_[a] < reduced_[b]; });
    }

    ReducedCostSearchResult run() {
        ReducedCostSearchResult out;
        descend(Charge{0.0, 0.0}, model_.demands.size(), 0);
        out.exhausted = !found_ && !gave_up_;
        if (found_) out.solution = merged(solution_);
        return out;
    }

private:
    double pi(std::size_t i) const { return std::max(0.0, duals_.pi[i]); }
    double mu(std::size_t j) const { return std::min(0.0, duals_.mu[j]); }

    struct Charge {
        double duals = -1.0;  // negative: the pattern cannot be cut
        double length = 0.0;
    };

    // The slack one more bar of the pattern spends of each budget.
    Charge charge(std::size_t p, const Charge& spent) const {
        const Pattern& pattern = patterns_[p];
        const StockLength& stock = model_.stocks[pattern.stock];
        if (stock.available >= 0 && used_[pattern.stock] >= stock.available) return {};
        double c = std::max(0.0, reduced_[p]);
        double useful = 0.0;  // the width of the pieces still needed
        for (const PieceCount& piece : pattern.pieces) {
            const std::int64_t need = std::max<std::int64_t>(0, need_[piece.demand]);
            const std::int64_t surplus = piece.count - need;
            if (surplus > 0) c += pi(piece.demand) * static_cast<double>(surplus);
            useful += static_cast<double>(model_.demands[piece.demand].width) *
                      static_cast<double>(std::min(piece.count, need));
        }
        const double l = std::max(0.0, static_cast<double>(stock.cost) - rate_ * useful);
        if (spent.duals + c > slack_ + tolerance_) return {};
        if (spent.length + l > length_slack_ + tolerance_) return {};
        return {c, l};
    }

    // Whether a bar of the pattern can be cut at this node, its charge then in `out`; one that
    // cannot is marked for the nodes below.
    bool usable(std::size_t p, const Charge& spent, Charge& out) {
        if (dead_[p]) return false;
        out = charge(p, spent);
        if (out.duals >= 0.0) return true;
        dead_[p] = 1;
        trail_.push_back(p);
        return false;
    }

    // The marks made at and below a node, undone when the search backs up past it.
    class TrailMark {
    public:
        explicit TrailMark(Search& search) : search_(search), size_(search.trail_.size()) {}
        ~TrailMark() {
            while (search_.trail_.size() > size_) {
                search_.dead_[search_.trail_.back()] = 0;
                search_.trail_.pop_back();
            }
        }
        TrailMark(const TrailMark&) = delete;
        TrailMark& operator=(const TrailMark&) = delete;

    private:
        Search& search_;
        std::size_t size_;
    };

    void cut(std::size_t p, std::int64_t sign) {
        const Pattern& pattern = patterns_[p];
        used_[pattern.stock] += sign;
        for (const PieceCount& piece : pattern.pieces) need_[piece.demand] -= sign * piece.count;
        bars_ += sign;
    }

    // What the stock left uncut spends: -mu per bar of a limited stock not used.
    double unused_stock_charge() const {
        double c = 0.0;
        for (std::size_t j = 0; j < model_.stocks.size(); ++j)
            if (model_.stocks[j].available > 0)
                c += -mu(j) * static_cast<double>(model_.stocks[j].available - used_[j]);
        return c;
    }

    void descend(const Charge& spent, std::size_t parent_demand, std::size_t parent_at) {
        if (found_ || gave_up_) return;
        if ((++nodes_ & 1023) == 1) {  // from the first node: a stop asked for before it
            limits_.check_stop();
            if (limits_.over()) gave_up_ = true;
            if (ended_ && ended_->load(std::memory_order_relaxed)) gave_up_ = true;
        }
        if (nodes_ > limits_.nodes) gave_up_ = true;
        if (gave_up_) return;
        const TrailMark mark(*this);
        Charge unused;
        // The demand with need that the fewest patterns can still serve.
        std::size_t chosen = need_.size();
        std::size_t fewest = static_cast<std::size_t>(-1);
        for (std::size_t i : order_) {
            if (need_[i] <= 0) continue;
            std::size_t serving = 0;
            for (std::size_t p : holding_[i]) {
                if (usable(p, spent, unused) && ++serving >= fewest) break;
            }
            if (serving < fewest) {
                fewest = serving;
                chosen = i;
                if (serving == 0) return;  // that demand can no longer be covered
            }
        }
        if (chosen == need_.size()) {
            if (spent.duals + unused_stock_charge() <= slack_ + tolerance_) record();
            return;
        }
        if (bars_ >= limits_.most_bars) {
            gave_up_ = true;
            return;
        }
        const std::vector<std::size_t>& list = holding_[chosen];
        for (std::size_t at = chosen == parent_demand ? parent_at : 0; at < list.size(); ++at) {
            Charge c;
            if (!usable(list[at], spent, c)) continue;
            cut(list[at], 1);
            chosen_.push_back(list[at]);
            descend(Charge{spent.duals + c.duals, spent.length + c.length}, chosen, at);
            chosen_.pop_back();
            cut(list[at], -1);
            if (found_ || gave_up_) return;
        }
    }

    void record() {
        found_ = true;
        for (std::size_t p : chosen_) solution_.cuts.push_back({patterns_[p], 1});
    }

    const CuttingModel& model_;
    const std::vector<Pattern>& patterns_;
    const RelaxationDuals& duals_;
    const double slack_;
    const ReducedCostSearchLimits& limits_;
    const std::vector<std::size_t> order_;
    const std::atomic<bool>* ended_;
    double tolerance_ = 0.0;
    double rate_ = 0.0;
    double length_slack_ = 0.0;
    std::vector<std::int64_t> need_;
    std::vector<std::int64_t> used_;
    std::vector<double> reduced_;
    std::vector<std::vector<std::size_t>>
        holding_;  // per demand: patterns holding it, by reduced cost
    std::vector<std::size_t> chosen_;
    std::vector<char> dead_;          // per pattern: marked uncuttable at a node of the path
    std::vector<std::size_t> trail_;  // the marks, in the order made
    std::int64_t bars_ = 0;
    std::uint64_t nodes_ = 0;
    bool found_ = false;
    bool gave_up_ = false;
    Solution solution_;
};

// The tie-break orders of the searches side by side: the demands' own, those held by the fewest
// patterns first, the reverse of the own, then shuffles of fixed seeds (the same on every run).
std::vector<std::size_t> scan_order(const CuttingModel& model, const std::vector<Pattern>& patterns,
                                    unsigned which) {
    std::vector<std::size_t> order(model.demands.size());
    std::iota(order.begin(), order.end(), 0);
    if (which == 1) {
        std::vector<std::size_t> held(order.size(), 0);
        for (const Pattern& p : patterns)
            for (const PieceCount& c : p.pieces) ++held[c.demand];
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return held[a] < held[b]; });
    } else if (which == 2) {
        std::reverse(order.begin(), order.end());
    } else if (which > 2) {
        std::mt19937 shuffled(which);
        std::shuffle(order.begin(), order.end(), shuffled);
    }
    return order;
}

}  // namespace

ReducedCostSearchResult search_at_reduced_cost(const CuttingModel& model,
                                               const std::vector<Pattern>& patterns,
                                               const RelaxationDuals& duals, double slack,
                                               const ReducedCostSearchLimits& limits) {
    const unsigned searches = std::max(1u, limits.threads);
    if (searches == 1)
        return Search(model, patterns, duals, slack, limits,
                      scan_order(model, patterns, limits.first_order), nullptr)
            .run();
    std::atomic<bool> ended{false};
    std::vector<ReducedCostSearchResult> results(searches);
    std::vector<std::exception_ptr> failures(searches);
    const auto search = [&](unsigned k) {
        try {
            results[k] = Search(model, patterns, duals, slack, limits,
                                scan_order(model, patterns, limits.first_order + k), &ended)
                             .run();
            if (results[k].solution || results[k].exhausted) ended.store(true);
        } catch (...) {
            failures[k] = std::current_exception();
            ended.store(true);
        }
    };
    // A thread left joinable by a throw here would end the process, so a thread that cannot
    // start, for want of a thread or of memory for its state, only leaves fewer searches.
    std::vector<std::thread> side;
    try {
        side.reserve(searches - 1);
        for (unsigned k = 1; k < searches; ++k) side.emplace_back(search, k);
    } catch (...) {
        // fewer threads: the searches that started decide
    }
    search(0);
    for (std::thread& t : side) t.join();
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
    ReducedCostSearchResult out;
    for (ReducedCostSearchResult& r : results) {
        if (r.solution && !out.solution) out.solution = std::move(r.solution);
        out.exhausted = out.exhausted || r.exhausted;
    }
    if (out.solution) out.exhausted = false;
    return out;
}

}  // namespace rebarcut
