// The integer step by CBC's own driver (CbcMain0/CbcMain1: presolve, cuts and heuristics as the
// cbc program uses them).
//
// Threads: CLP programs of different threads share nothing here (each has its own model and
// message handler), so the relaxations of independent plans run side by side. CBC's driver does
// not: Debian's CBC 2.10 is built without CBC_THREAD_SAFE, with which CbcMain keeps parsing
// state in globals (coin-or/Cbc issue 332: concurrent CbcMain1 calls fail without it), and some
// cut generators keep statics (Cgl issue 63, the zero-half cuts). So one mutex lets one CBC run at
// a time in this process; a caller waits for its turn no longer than its own deadline.
#include <chrono>
#include <cmath>
#include <coin/CbcEventHandler.hpp>
#include <coin/CbcModel.hpp>
#include <coin/CbcSolver.hpp>
#include <coin/CoinPackedMatrix.hpp>
#include <coin/OsiClpSolverInterface.hpp>
#include <mutex>
#include <string>

#include "plan/integer_solver.h"

namespace rebarcut {

namespace {

using Clock = std::chrono::steady_clock;

// CBC takes a while to wind down once told to stop (its cleanup, a cut pass that is under way);
// it is told this much before the caller's deadline.
constexpr Clock::duration wind_down = std::chrono::milliseconds(150);

std::timed_mutex& cbc_turn() {
    static std::timed_mutex turn;
    return turn;
}

// Stops the branch and bound when asked to, at the deadline, and once a solution below
// good_enough is in hand.
class StopHandler : public CbcEventHandler {
public:
    StopHandler(const std::atomic<bool>* stop, double good_enough, Clock::time_point deadline)
        : stop_(stop), good_enough_(good_enough), deadline_(deadline) {}
    CbcEventHandler* clone() const override { return new StopHandler(*this); }
    CbcAction event(CbcEvent which) override {
        if (stop_ && stop_->load(std::memory_order_relaxed)) return stop;
        // CBC's own limit is checked between nodes only; this one also between its cut passes.
        if (Clock::now() >= deadline_) return stop;
        if ((which == solution || which == heuristicSolution) && model_ &&
            model_->getObjValue() < good_enough_)
            return stop;
        return noAction;
    }

private:
    const std::atomic<bool>* stop_;
    double good_enough_;
    Clock::time_point deadline_;
};

int no_callback(CbcModel*, int) { return 0; }

std::string number(double x) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", x);
    return buf;
}

}  // namespace

IntegerSolution CbcIntegerSolver::solve(const IntegerProblem& problem) {
    IntegerSolution out;
    const Clock::time_point deadline = problem.deadline - wind_down;
    std::unique_lock turn(cbc_turn(), std::defer_lock);
    if (!turn.try_lock_until(deadline)) return out;

    const std::size_t demands = problem.demand.size();
    const std::size_t patterns = problem.columns.size();
    const std::size_t shorts = problem.penalty.size();
    const std::size_t stocks = problem.available.size();

    // Rows: demands (>= demand), then limited stocks (<= available), then the budget.
    std::vector<int> stock_row(stocks, -1);
    std::vector<double> row_lower, row_upper;
    for (std::size_t i = 0; i < demands; ++i) {
        row_lower.push_back(static_cast<double>(problem.demand[i]));
        row_upper.push_back(COIN_DBL_MAX);
    }
    for (std::size_t j = 0; j < stocks; ++j) {
        if (problem.available[j] < 0) continue;
        stock_row[j] = static_cast<int>(row_lower.size());
        row_lower.push_back(-COIN_DBL_MAX);
        row_upper.push_back(static_cast<double>(problem.available[j]));
    }
    int budget_row = -1;
    if (problem.has_budget) {
        budget_row = static_cast<int>(row_lower.size());
        row_lower.push_back(-COIN_DBL_MAX);
        row_upper.push_back(problem.budget);
    }
    CoinPackedMatrix matrix(true, 0, 0);
    matrix.setDimensions(static_cast<int>(row_lower.size()), 0);
    std::vector<double> col_lower, col_upper, objective, start;
    std::vector<int> rows;
    std::vector<double> elements;
    for (const IntegerColumn& column : problem.columns) {
        rows.clear();
        elements.clear();
        for (const PieceCount& c : column.pieces) {
            rows.push_back(static_cast<int>(c.demand));
            elements.push_back(static_cast<double>(c.count));
        }
        if (budget_row >= 0 && column.budget_use != 0.0) {
            rows.push_back(budget_row);
            elements.push_back(column.budget_use);
        }
        double upper = COIN_DBL_MAX;
        if (stock_row[column.stock] >= 0) {
            rows.push_back(stock_row[column.stock]);
            elements.push_back(1.0);
            upper = static_cast<double>(problem.available[column.stock]);
        }
        matrix.appendCol(static_cast<int>(rows.size()), rows.data(), elements.data());
        col_lower.push_back(0.0);
        col_upper.push_back(upper);
        objective.push_back(column.objective);
        start.push_back(static_cast<double>(column.start));
    }
    for (std::size_t i = 0; i < shorts; ++i) {
        const int row = static_cast<int>(i);
        const double one = 1.0;
        matrix.appendCol(1, &row, &one);
        col_lower.push_back(0.0);
        col_upper.push_back(static_cast<double>(problem.demand[i]));
        objective.push_back(problem.penalty[i]);
        start.push_back(i < problem.start_short.size()
                            ? static_cast<double>(problem.start_short[i])
                            : static_cast<double>(problem.demand[i]));
    }

    OsiClpSolverInterface solver;
    solver.messageHandler()->setLogLevel(0);
    solver.loadProblem(matrix, col_lower.data(), col_upper.data(), objective.data(),
                       row_lower.data(), row_upper.data());
    std::vector<std::pair<std::string, double>> mip_start;
    for (std::size_t c = 0; c < patterns + shorts; ++c) {
        solver.setInteger(static_cast<int>(c));
        const std::string name = "x" + std::to_string(c);
        solver.setColName(static_cast<int>(c), name);
        if (start[c] != 0.0) mip_start.emplace_back(name, start[c]);
    }

    CbcModel model(solver);
    CbcSolverUsefulData data;
    data.noPrinting_ = true;
    data.useSignalHandler_ = false;
    CbcMain0(model, data);
    model.messageHandler()->setLogLevel(0);
    // The start: the driver carries it through its presolve to the branch and bound.
    model.setMIPStart(mip_start);
    StopHandler handler(problem.stop, problem.good_enough, deadline);
    model.passInEventHandler(&handler);
    const double seconds = std::chrono::duration<double>(deadline - Clock::now()).count();
    if (!(seconds > 0.0)) return out;
    const std::string seconds_text = number(seconds);
    const std::string cutoff = number(problem.cutoff);
    const char* argv[] = {"rebarcut", "-log",         "0",      "-sec", seconds_text.c_str(),
                          "-cutoff",  cutoff.c_str(), "-solve", "-quit"};
    CbcMain1(static_cast<int>(std::size(argv)), argv, model, no_callback, data);

    const double* best = model.bestSolution();
    if (best == nullptr || !(model.getObjValue() < problem.cutoff)) {
        out.proven = model.isProvenOptimal() || model.isProvenInfeasible();
        return out;
    }
    out.found = true;
    out.proven = model.isProvenOptimal();
    for (std::size_t k = 0; k < patterns; ++k) out.times.push_back(std::llround(best[k]));
    return out;
}

}  // namespace rebarcut
