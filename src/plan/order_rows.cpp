// The order's rows and the model's demands: an order becomes a model of one demand per distinct
// length, and the model's solution becomes the plan's patterns of order rows again.
#include "plan/order_rows.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <unordered_map>

#include "plan/plan.h"

namespace rebarcut {

// The model of an input: each distinct length one demand, longest first; demand_of_row maps
// each order row to its demand.
CuttingModel model_of(const PlanInput& input, std::vector<std::size_t>& demand_of_row) {
    std::vector<Units> lengths;
    for (const OrderRow& o : input.order) lengths.push_back(o.length);
    std::sort(lengths.begin(), lengths.end(), std::greater<>());
    lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());
    CuttingModel m;
    for (Units l : lengths) m.demands.push_back({l, l + input.kerf, 0});
    demand_of_row.clear();
    for (const OrderRow& o : input.order) {
        const std::size_t i =
            std::lower_bound(lengths.begin(), lengths.end(), o.length, std::greater<>()) -
            lengths.begin();
        demand_of_row.push_back(i);
        m.demands[i].pieces += o.quantity;
    }
    for (const StockRow& s : input.stock)
        m.stocks.push_back({s.length + input.kerf, s.available, s.cost});
    return m;
}

namespace {

// A share of a pattern's bars whose pieces of the lengths so far are given to order rows.
struct Part {
    std::int64_t times;
    std::vector<PatternPiece> rows;
};

// The pieces of the order's rows left to give, by demand, in row order.
class RowsLeft {
public:
    RowsLeft(const CuttingModel& m, const std::vector<std::size_t>& demand_of_row,
             std::vector<std::int64_t>& left, const Limits& limits)
        : rows_of_(m.demands.size()), next_(m.demands.size(), 0), left_(left), limits_(limits) {
        for (std::size_t r = 0; r < demand_of_row.size(); ++r)
            rows_of_[demand_of_row[r]].push_back(r);
    }

    // The parts split again so that each gives `piece.count` pieces of its demand to the rows in
    // row order: whole bars while a row takes all of a bar's, else one bar shared with the next
    // rows.
    std::vector<Part> given(std::vector<Part> parts, const PieceCount& piece) {
        const std::vector<std::size_t>& rows = rows_of_[piece.demand];
        std::size_t& at = next_[piece.demand];
        const std::int64_t a = piece.count;
        std::vector<Part> next;
        for (Part& part : parts) {
            for (std::int64_t t = part.times; t > 0;) {
                // Parts made: a second's worth on 10^6 rows, so a stop is looked at.
                if ((++made_ & 1023) == 0) limits_.check_stop();
                while (left_[rows[at]] == 0) ++at;
                if (left_[rows[at]] >= a) {
                    const std::int64_t bars = std::min(t, left_[rows[at]] / a);
                    Part whole{bars, part.rows};
                    whole.rows.push_back({rows[at], a});
                    left_[rows[at]] -= a * bars;
                    next.push_back(std::move(whole));
                    t -= bars;
                } else {
                    next.push_back(shared_bar(part, rows, at, a));
                    t -= 1;
                }
            }
        }
        return next;
    }

private:
    Part shared_bar(const Part& part, const std::vector<std::size_t>& rows, std::size_t at,
                    std::int64_t pieces) {
        Part shared{1, part.rows};
        for (std::size_t r = at; pieces > 0; ++r) {
            const std::int64_t n = std::min(pieces, left_[rows[r]]);
            if (n > 0) shared.rows.push_back({rows[r], n});
            left_[rows[r]] -= n;
            pieces -= n;
        }
        return shared;
    }

    std::vector<std::vector<std::size_t>> rows_of_;
    std::vector<std::size_t> next_;  // per demand: the first of its rows with pieces left
    std::vector<std::int64_t>& left_;
    const Limits& limits_;
    std::uint64_t made_ = 0;
};

// The plan's patterns, bars of one stock and the same rows made one pattern. The bars already
// out are found by a hash of their stock and rows, each chained to the next of the same hash: a
// map keyed by copies of the rows took 1.4 s of a 10^6-row order's plan.
class PlanPatterns {
public:
    void add(std::size_t stock, Part part, Units remnant) {
        std::sort(part.rows.begin(), part.rows.end(),
                  [](const PatternPiece& x, const PatternPiece& y) { return x.order < y.order; });
        const auto [first, added] = first_of_hash_.emplace(hash_of(stock, part.rows), out_.size());
        std::size_t same = added ? none : first->second;
        while (same != none && !(out_[same].stock == stock && out_[same].pieces == part.rows))
            same = next_of_hash_[same];
        if (same != none) {
            out_[same].times += part.times;
            return;
        }
        if (!added) {  // a new bar of a hash already met: first in its chain
            next_of_hash_.push_back(first->second);
            first->second = out_.size();
        } else {
            next_of_hash_.push_back(none);
        }
        out_.push_back({stock, part.times, std::move(part.rows), remnant});
    }

    // By stock, then the most bars first.
    std::vector<PlanPattern> sorted() && {
        std::stable_sort(out_.begin(), out_.end(), [](const PlanPattern& a, const PlanPattern& b) {
            if (a.stock != b.stock) return a.stock < b.stock;
            return a.times > b.times;
        });
        return std::move(out_);
    }

private:
    static constexpr std::size_t none = static_cast<std::size_t>(-1);

    static std::uint64_t hash_of(std::size_t stock, const std::vector<PatternPiece>& rows) {
        std::uint64_t h = 0x9E3779B97F4A7C15ULL * (stock + 1);
        for (const PatternPiece& p : rows) {
            h ^= static_cast<std::uint64_t>(p.order) + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
            h ^= static_cast<std::uint64_t>(p.count) + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
        }
        return h;
    }

    std::unordered_map<std::uint64_t, std::size_t> first_of_hash_;
    std::vector<std::size_t> next_of_hash_;
    std::vector<PlanPattern> out_;
};

}  // namespace

// Splits each pattern's pieces of a length among the order rows of that length, in row order,
// so that each row gets exactly its covered quantity. Sparse all through: the work and memory
// grow with the patterns' pieces, not with patterns times order rows.
std::vector<PlanPattern> by_order_rows(const PlanInput& input, const CuttingModel& m,
                                       const std::vector<std::size_t>& demand_of_row,
                                       const Solution& s, std::vector<std::int64_t>& row_left,
                                       const Limits& limits) {
    RowsLeft rows(m, demand_of_row, row_left, limits);
    PlanPatterns out;
    std::uint64_t added = 0;
    for (const CutPattern& cut : s.cuts) {
        std::vector<Part> parts{{cut.times, {}}};
        for (const PieceCount& piece : cut.pattern.pieces)
            parts = rows.given(std::move(parts), piece);
        const Units remnant = remnant_of(
            m.stocks[cut.pattern.stock].capacity - used_width(m, cut.pattern), input.kerf);
        for (Part& part : parts) {
            if ((++added & 1023) == 0) limits.check_stop();  // a million parts take tenths
            out.add(cut.pattern.stock, std::move(part), remnant);
        }
    }
    return std::move(out).sorted();
}

// Covered pieces go to the order's rows in row order; what is missing falls to the last, and is
// the plan's shortage.
std::vector<std::int64_t> rows_given(const PlanInput& input,
                                     const std::vector<std::size_t>& demand_of_row,
                                     std::vector<std::int64_t> to_give, Plan& plan) {
    std::vector<std::int64_t> row_left(input.order.size(), 0);
    for (std::size_t r = 0; r < input.order.size(); ++r) {
        const std::size_t i = demand_of_row[r];
        row_left[r] = std::min(input.order[r].quantity, to_give[i]);
        to_give[i] -= row_left[r];
        if (row_left[r] < input.order[r].quantity)
            plan.shortage.push_back({r, input.order[r].quantity - row_left[r]});
    }
    return row_left;
}

}  // namespace rebarcut
