#include <chrono>
#include <cmath>
#include <coin/CbcEventHandler.hpp>
#include <coin/CbcModel.hpp>
#include <coin/CbcSolver.hpp>
#include <coin/CoinPackedMatrix.hpp>
#include <coin/OsiClpSolverInterface.hpp>
#include <string>

#include "plan/integer_solver.h"

namespace rebarcut {

namespace {

// Stops the branch and bound when asked to, and once a solution below good_enough is in hand.
class StopHandler : public CbcEventHandler {
public:
    StopHandler(const std::atomic<bool>* stop, double good_enough,
                std::chrono::steady_clock::time_point deadline)
        : stop_(stop), good_enough_(good_enough), deadline_(deadline) {}
    CbcEventHandler* clone() const override { return new StopHandler(*this); }
    CbcAction event(CbcEvent which) override {
        if (stop_ && stop_->load(std::memory_order_relaxed)) return stop;
        // CBC's own limit is checked between nodes only; this one also between its cut passes.
        if (std::chrono::steady_clock::now() >= deadline_) return stop;
        if ((which == solution || which == heuristicSolution) && model_ &&
            model_->getObjValue() < good_enough_)
            return stop;
        return noAction;
    }

private:
    const std::atomic<bool>* stop_;
    double good_enough_;
    std::chrono::steady_clock::time_point deadline_;
};

int no_callback(CbcModel*, int) { return 0; }

std::string number(double x) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", x);
    return buf;
}

}  // namespace

IntegerSolution CbcIntegerSolver::solve(const IntegerProblem& problem) {
    const std::size_t demands = problem.demand.size();
    const std::size_t patterns = problem.counts.size();
    const std::size_t shorts = problem.penalty.size();
    const std::size_t stocks = problem.available.size();

    // Rows: demands (>= demand), then limited stocks (<= available).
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
    if (!problem.budget_use.empty()) {
        budget_row = static_cast<int>(row_lower.size());
        row_lower.push_back(-COIN_DBL_MAX);
        row_upper.push_back(problem.budget);
    }
    CoinPackedMatrix matrix(true, 0, 0);
    matrix.setDimensions(static_cast<int>(row_lower.size()), 0);
    std::vector<double> col_lower, col_upper, objective;
    for (std::size_t k = 0; k < patterns; ++k) {
        std::vector<int> rows;
        std::vector<double> elements;
        for (std::size_t i = 0; i < demands; ++i) {
            if (problem.counts[k][i] == 0) continue;
            rows.push_back(static_cast<int>(i));
            elements.push_back(static_cast<double>(problem.counts[k][i]));
        }
        if (budget_row >= 0 && problem.budget_use[k] != 0.0) {
            rows.push_back(budget_row);
            elements.push_back(problem.budget_use[k]);
        }
        double upper = COIN_DBL_MAX;
        if (stock_row[problem.stock[k]] >= 0) {
            rows.push_back(stock_row[problem.stock[k]]);
            elements.push_back(1.0);
            upper = static_cast<double>(problem.available[problem.stock[k]]);
        }
        matrix.appendCol(static_cast<int>(rows.size()), rows.data(), elements.data());
        col_lower.push_back(0.0);
        col_upper.push_back(upper);
        objective.push_back(problem.objective[k]);
    }
    for (std::size_t i = 0; i < shorts; ++i) {
        const int row = static_cast<int>(i);
        const double one = 1.0;
        matrix.appendCol(1, &row, &one);
        col_lower.push_back(0.0);
        col_upper.push_back(static_cast<double>(problem.demand[i]));
        objective.push_back(problem.penalty[i]);
    }

    OsiClpSolverInterface solver;
    solver.messageHandler()->setLogLevel(0);
    solver.loadProblem(matrix, col_lower.data(), col_upper.data(), objective.data(),
                       row_lower.data(), row_upper.data());
    for (std::size_t c = 0; c < patterns + shorts; ++c) solver.setInteger(static_cast<int>(c));

    CbcModel model(solver);
    CbcSolverUsefulData data;
    data.noPrinting_ = true;
    data.useSignalHandler_ = false;
    CbcMain0(model, data);
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(problem.seconds));
    StopHandler handler(problem.stop, problem.good_enough, deadline);
    model.passInEventHandler(&handler);
    const std::string seconds = number(std::max(0.05, problem.seconds));
    const std::string cutoff = number(problem.cutoff);
    // Zero-half and two-step MIR cuts off: CGL's generators of them (Cgl012Cut, the DGG code of
    // CglTwomir) write through allocations they never check, so memory running short there is
    // a crash, not an exception.
    const char* argv[] = {
        "rebarcut",      "-log", "0",           "-sec", seconds.c_str(), "-cutoff", cutoff.c_str(),
        "-zeroHalfCuts", "off",  "-twoMirCuts", "off",  "-solve",        "-quit"};
    CbcMain1(static_cast<int>(std::size(argv)), argv, model, no_callback, data);

    IntegerSolution out;
    const double* best = model.bestSolution();
    if (best == nullptr || !(model.getObjValue() < problem.cutoff)) {
        out.proven = model.isProvenOptimal() || model.isProvenInfeasible();
        return out;
    }
    out.found = true;
    out.proven = model.isProvenOptimal();
    for (std::size_t k = 0; k < patterns; ++k) out.times.push_back(std::llround(best[k]));
    for (std::size_t i = 0; i < shorts; ++i)
        out.short_pieces.push_back(std::llround(best[patterns + i]));
    return out;
}

}  // namespace rebarcut
