// Patterns of low reduced cost, found by a depth-first search over the demands in the order of
// their dual value per width. A branch is cut when the pieces so far plus the fractional
// knapsack of what is left (the demands after it, taken by that order, the last in part) cannot
// reach the value a pattern needs: that fractional fill is the most any completion can add, so
// no qualifying pattern is lost. Counts are tried from the most that fit down, so the fuller
// patterns come first; past `most`, only patterns below the highest reduced cost kept replace it.
#include "plan/reduced_cost_patterns.h"

#include <algorithm>
#include <cmath>
#include <queue>

namespace rebarcut {

namespace {

struct Item {
    std::size_t demand;
    Units width;
    std::int64_t bound;
    double value;
};

struct Kept {
    double reduced_cost;
    Pattern pattern;
    bool operator<(const Kept& other) const { return reduced_cost < other.reduced_cost; }
};

class Search {
public:
    Search(const CuttingModel& model, const RelaxationDuals& duals, const ReducedCostLimits& limits)
        : model_(model), duals_(duals), limits_(limits) {
        double scale = 1.0;
        for (const StockLength& s : model.stocks)
            scale = std::max(scale, static_cast<double>(s.cost));
        // Reduced costs are sums of floating products: a pattern this close counts as within.
        tolerance_ = 1e-9 * scale;
    }

    ReducedCostPatterns run() {
        for (std::size_t j = 0; j < model_.stocks.size() && !out_of_time_; ++j)
            if (model_.stocks[j].available != 0) search_stock(j);
        ReducedCostPatterns out;
        out.complete = !out_of_time_ && !overflowed_;
        while (!kept_.empty()) {
            out.patterns.push_back(kept_.top().pattern);
            kept_.pop();
        }
        std::reverse(out.patterns.begin(), out.patterns.end());  // lowest reduced cost first
        return out;
    }

private:
    void search_stock(std::size_t j) {
        stock_ = j;
        const StockLength& s = model_.stocks[j];
        items_.clear();
        for (std::size_t i = 0; i < model_.demands.size(); ++i) {
            const Demand& d = model_.demands[i];
            if (d.pieces == 0 || d.width > s.capacity) continue;
            items_.push_back({i, d.width, d.pieces, std::max(0.0, duals_.pi[i])});
        }
        std::sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
            const double ra = a.value / static_cast<double>(a.width);
            const double rb = b.value / static_cast<double>(b.width);
            if (ra != rb) return ra > rb;
            return a.width > b.width;
        });
        smallest_after_.assign(items_.size() + 1, s.capacity + 1);
        for (std::size_t k = items_.size(); k-- > 0;)
            smallest_after_[k] = std::min(smallest_after_[k + 1], items_[k].width);
        counts_.assign(items_.size(), 0);
        base_ = static_cast<double>(s.cost) - std::min(0.0, duals_.mu[j]);
        descend(0, s.capacity, 0.0);
    }

    double threshold() const {
        return kept_.size() >= limits_.most ? kept_.top().reduced_cost : limits_.threshold;
    }

    // The most the demands from k on can add within the room: the fractional knapsack.
    double fractional(std::size_t k, Units room) const {
        double v = 0.0;
        for (; k < items_.size() && room > 0 && items_[k].value > 0.0; ++k) {
            const std::int64_t whole = std::min(items_[k].bound, room / items_[k].width);
            v += static_cast<double>(whole) * items_[k].value;
            room -= whole * items_[k].width;
            if (whole < items_[k].bound) {
                v += items_[k].value * static_cast<double>(room) /
                     static_cast<double>(items_[k].width);
                break;
            }
        }
        return v;
    }

    void descend(std::size_t k, Units room, double value) {
        if (out_of_time_) return;
        if ((++nodes_ & 4095) == 0 && (limits_.check_stop(), limits_.over())) {
            out_of_time_ = true;
            return;
        }
        const double needed = base_ - threshold() - tolerance_;
        if (value + fractional(k, room) < needed) return;
        if (k == items_.size() || room < smallest_after_[k]) {
            keep(base_ - value);
            return;
        }
        const Item& item = items_[k];
        const std::int64_t most = std::min(item.bound, room / item.width);
        for (std::int64_t n = most; n >= 0 && !out_of_time_; --n) {
            counts_[k] = n;
            descend(k + 1, room - n * item.width, value + static_cast<double>(n) * item.value);
        }
        counts_[k] = 0;
    }

    void keep(double reduced_cost) {
        if (reduced_cost > threshold() + tolerance_) return;
        Pattern p{stock_, {}};
        for (std::size_t k = 0; k < items_.size(); ++k)
            if (counts_[k] > 0) p.pieces.push_back({items_[k].demand, counts_[k]});
        if (p.pieces.empty()) return;
        std::sort(p.pieces.begin(), p.pieces.end());
        if (kept_.size() >= limits_.most) {
            overflowed_ = true;
            if (!(reduced_cost < kept_.top().reduced_cost)) return;
            kept_.pop();
        }
        kept_.push({reduced_cost, std::move(p)});
        if (kept_.size() >= limits_.most) overflowed_ = true;  // what it prunes now is not seen
        // Full of patterns that none can undercut by more than the rounding (feasible duals
        // price no pattern below 0): the rest would only be looked at.
        if (kept_.size() >= limits_.most && kept_.top().reduced_cost <= tolerance_)
            out_of_time_ = true;
    }

    const CuttingModel& model_;
    const RelaxationDuals& duals_;
    const ReducedCostLimits& limits_;
    double tolerance_ = 0.0;
    std::size_t stock_ = 0;
    double base_ = 0.0;
    std::vector<Item> items_;
    std::vector<Units> smallest_after_;
    std::vector<std::int64_t> counts_;
    std::priority_queue<Kept> kept_;
    std::uint64_t nodes_ = 0;
    bool out_of_time_ = false;
    bool overflowed_ = false;
};

}  // namespace

ReducedCostPatterns patterns_of_low_reduced_cost(const CuttingModel& model,
                                                 const RelaxationDuals& duals,
                                                 const ReducedCostLimits& limits) {
    limits.check_stop();
    return Search(model, duals, limits).run();
}

}  // namespace rebarcut
