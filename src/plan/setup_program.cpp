#include "plan/setup_program.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <utility>

#include "plan/cbc_mip.h"
#include "plan/model_solution.h"

namespace rebarcut {

namespace {

// The rows of the program beside the demands' (which are rows 0 to demands - 1).
struct ProgramRows {
    std::vector<int> stock_row;  ///< per stock, -1 where its stock is unlimited
    int link0 = 0;               ///< the first of one link row per column
    int cap_row = 0;
    int cost_row = 0;
    Units step = 1;  ///< the costs' greatest common divisor
    double steel_weight = 1.0;
};

std::int64_t times_bound(const Pattern& p, const CuttingModel& m) {
    std::int64_t most = 0;
    for (const PieceCount& c : p.pieces)
        most = std::max(most, (m.demands[c.demand].pieces + c.count - 1) / c.count);
    const std::int64_t available = m.stocks[p.stock].available;
    return available >= 0 ? std::min(most, available) : most;
}

ProgramRows add_rows(const CuttingModel& m, std::size_t columns, std::size_t cap, Units cost_limit,
                     double& setup_price, MipProblem& mip) {
    ProgramRows rows;
    // The order exactly: taking surplus out afterwards would split patterns into more setups.
    for (const Demand& d : m.demands) {
        mip.row_lower.push_back(static_cast<double>(d.pieces));
        mip.row_upper.push_back(static_cast<double>(d.pieces));
    }
    rows.stock_row.assign(m.stocks.size(), -1);
    for (std::size_t j = 0; j < m.stocks.size(); ++j)
        if (m.stocks[j].available >= 0) {
            rows.stock_row[j] = static_cast<int>(mip.row_lower.size());
            mip.row_lower.push_back(-1e300);
            mip.row_upper.push_back(static_cast<double>(m.stocks[j].available));
        }
    rows.link0 = static_cast<int>(mip.row_lower.size());
    for (std::size_t k = 0; k < columns; ++k) {
        mip.row_lower.push_back(-1e300);
        mip.row_upper.push_back(0.0);
    }
    rows.cap_row = static_cast<int>(mip.row_lower.size());
    if (cap > 0) {
        mip.row_lower.push_back(-1e300);
        mip.row_upper.push_back(static_cast<double>(cap));
    }
    // Costs in steps of their greatest common divisor: whole numbers in the cost row.
    Units step = 0;
    for (const StockLength& st : m.stocks) step = std::gcd(step, st.cost);
    rows.step = std::max<Units>(step, 1);
    rows.cost_row = static_cast<int>(mip.row_lower.size());
    if (cost_limit > 0) {
        mip.row_lower.push_back(-1e300);
        mip.row_upper.push_back(static_cast<double>(cost_limit / rows.step) + 0.5);
        rows.steel_weight = 0.5 / static_cast<double>(cost_limit);
        setup_price = 1.0;
    }
    return rows;
}

// The times x_p of each pattern, started from the start plan's.
void add_times_columns(const CuttingModel& m, const std::vector<Pattern>& columns, Units cost_limit,
                       const Solution* start, const ProgramRows& rows, MipProblem& mip) {
    std::map<Pattern, std::int64_t> start_times;
    if (start)
        for (const CutPattern& c : start->cuts) start_times[c.pattern] += c.times;
    for (std::size_t k = 0; k < columns.size(); ++k) {
        const Pattern& p = columns[k];
        MipColumn x;
        for (const PieceCount& c : p.pieces) {
            x.rows.push_back(static_cast<int>(c.demand));
            x.elements.push_back(static_cast<double>(c.count));
        }
        if (rows.stock_row[p.stock] >= 0) {
            x.rows.push_back(rows.stock_row[p.stock]);
            x.elements.push_back(1.0);
        }
        x.rows.push_back(rows.link0 + static_cast<int>(k));
        x.elements.push_back(1.0);
        if (cost_limit > 0) {
            x.rows.push_back(rows.cost_row);
            x.elements.push_back(static_cast<double>(m.stocks[p.stock].cost / rows.step));
        }
        const std::int64_t upper = times_bound(p, m);
        x.upper = static_cast<double>(upper);
        x.objective = rows.steel_weight * static_cast<double>(m.stocks[p.stock].cost);
        const auto at = start_times.find(p);
        x.start = at == start_times.end() ? 0.0 : static_cast<double>(at->second);
        mip.columns.push_back(std::move(x));
    }
}

// The setup y_p of each pattern, set where its times start above 0.
void add_setup_columns(const CuttingModel& m, const std::vector<Pattern>& columns,
                       double setup_price, std::size_t cap, const ProgramRows& rows,
                       MipProblem& mip) {
    for (std::size_t k = 0; k < columns.size(); ++k) {
        MipColumn y;
        y.rows = {rows.link0 + static_cast<int>(k)};
        y.elements = {-static_cast<double>(times_bound(columns[k], m))};
        if (cap > 0) {
            y.rows.push_back(rows.cap_row);
            y.elements.push_back(1.0);
        }
        y.upper = 1.0;
        y.objective = setup_price;
        y.start = mip.columns[k].start > 0 ? 1.0 : 0.0;
        mip.columns.push_back(std::move(y));
    }
}

// Ended at its deadline, CBC may hand back values that are not whole: rounded, they are a plan
// like any other, which joins the trade-off only if it covers the order and checks.
Solution solution_of(const CuttingModel& m, const std::vector<Pattern>& columns,
                     const MipResult& r) {
    Solution out;
    if (!r.found) return out;
    for (std::size_t k = 0; k < columns.size(); ++k) {
        const std::int64_t times = std::llround(r.values[k]);
        if (times > 0) out.cuts.push_back({columns[k], times});
    }
    return without_surplus(m, merged(out));
}

}  // namespace

Solution setup_program(const CuttingModel& m, const std::vector<Pattern>& columns,
                       double setup_price, std::size_t cap, Units cost_limit, const Solution* start,
                       std::chrono::steady_clock::time_point deadline,
                       const std::atomic<bool>* stop) {
    MipProblem mip;
    const ProgramRows rows = add_rows(m, columns.size(), cap, cost_limit, setup_price, mip);
    add_times_columns(m, columns, cost_limit, start, rows, mip);
    add_setup_columns(m, columns, setup_price, cap, rows, mip);
    mip.limits.deadline = deadline;
    mip.limits.stop = stop;
    return solution_of(m, columns, solve_mip_by_cbc(mip));
}

}  // namespace rebarcut
