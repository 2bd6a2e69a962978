// The integer step by CBC's own driver (CbcMain0/CbcMain1: presolve, cuts and heuristics as the
// cbc program uses them).
//
// Threads: the calls take turns with every other COIN-OR call of the process (coin_turn.h); a
// caller waits for its turn no longer than its own deadline.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <coin/CbcEventHandler.hpp>
#include <coin/CbcModel.hpp>
#include <coin/CbcSolver.hpp>
#include <coin/CoinError.hpp>
#include <coin/CoinPackedMatrix.hpp>
#include <coin/OsiClpSolverInterface.hpp>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>

#include "plan/cbc_mip.h"
#include "plan/coin_turn.h"
#include "plan/integer_solver.h"

namespace rebarcut {

namespace {

using Clock = std::chrono::steady_clock;

// CBC takes a while to wind down once told to stop (its cleanup, a cut pass that is under way);
// it is told this much before the caller's deadline.
constexpr Clock::duration wind_down = std::chrono::milliseconds(150);

// Stops the branch and bound when asked to, at the limits, and once a solution below
// good_enough is in hand. CBC keeps a copy of it, so what it did is told through a flag of the
// caller's: a search cut short proves nothing, whatever status CBC then reports (stopped in its
// root, it may call the problem infeasible).
class StopHandler : public CbcEventHandler {
public:
    StopHandler(const Limits& until, double good_enough, bool* interrupted)
        : until_(until), good_enough_(good_enough), interrupted_(interrupted) {}
    CbcEventHandler* clone() const override { return new StopHandler(*this); }
    CbcAction event(CbcEvent which) override {
        // CBC's own limit is checked between nodes only; this one also between its cut passes.
        if (until_.stop_asked() || until_.over()) {
            *interrupted_ = true;
            return stop;
        }
        if ((which == solution || which == heuristicSolution) && model_ &&
            model_->getObjValue() < good_enough_)
            return stop;
        return noAction;
    }

private:
    Limits until_;
    double good_enough_;
    bool* interrupted_;
};

// Called by CbcMain1 at stages of its run; the third is just before its branch and bound. There
// CLP is kept from "crunching": for programs under 300 rows and 500 columns the driver sets CLP
// up to solve each node's program cut down to the rows and columns still free, and on a program
// of one or two rows OsiClpSolverInterface::crunch() fails an assertion (Debian's CLP 1.17:
// `whichRow[i] >= -CoinMax(...)`) and aborts the process: an order of two lengths, CBC over its
// list of two patterns (2355 x 5 and 1466 x 20 on 9000 and 11000). Such programs are small, and
// fast without it.
int before_branch_and_bound(CbcModel* model, int stage) {
    constexpr int branch_and_bound_next = 3;
    constexpr unsigned crunch = 1;
    if (stage == branch_and_bound_next)
        if (auto* clp = dynamic_cast<OsiClpSolverInterface*>(model->solver()))
            clp->setSpecialOptions(clp->specialOptions() & ~crunch);
    return 0;
}

std::string number(double x) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", x);
    return buf;
}

// The program into CLP, its matrix built in one piece: appending columns one by one copies it
// each time. Every column is an integer.
void load_program(const MipProblem& problem, OsiClpSolverInterface& solver) {
    std::vector<double> col_lower(problem.columns.size(), 0.0), col_upper, objective, elements;
    std::vector<int> indices, lengths;
    std::vector<CoinBigIndex> starts;
    for (const MipColumn& column : problem.columns) {
        starts.push_back(static_cast<CoinBigIndex>(indices.size()));
        lengths.push_back(static_cast<int>(column.rows.size()));
        indices.insert(indices.end(), column.rows.begin(), column.rows.end());
        elements.insert(elements.end(), column.elements.begin(), column.elements.end());
        col_upper.push_back(std::min(column.upper, COIN_DBL_MAX));
        objective.push_back(column.objective);
    }
    starts.push_back(static_cast<CoinBigIndex>(indices.size()));
    const CoinPackedMatrix matrix(true, static_cast<int>(problem.row_lower.size()),
                                  static_cast<int>(problem.columns.size()),
                                  static_cast<CoinBigIndex>(indices.size()), elements.data(),
                                  indices.data(), starts.data(), lengths.data());
    std::vector<double> row_lower = problem.row_lower, row_upper = problem.row_upper;
    for (double& x : row_lower) x = std::max(x, -COIN_DBL_MAX);
    for (double& x : row_upper) x = std::min(x, COIN_DBL_MAX);
    solver.messageHandler()->setLogLevel(0);
    solver.loadProblem(matrix, col_lower.data(), col_upper.data(), objective.data(),
                       row_lower.data(), row_upper.data());
    for (std::size_t c = 0; c < problem.columns.size(); ++c) solver.setInteger(static_cast<int>(c));
}

// The start by the columns' default names ("C0000012"): setting names of our own costs time
// that grows with the square of the columns.
std::vector<std::pair<std::string, double>> start_of(const MipProblem& problem,
                                                     const OsiClpSolverInterface& solver) {
    std::vector<std::pair<std::string, double>> start;
    for (std::size_t c = 0; c < problem.columns.size(); ++c)
        if (problem.columns[c].start != 0.0)
            start.emplace_back(solver.getColName(static_cast<int>(c)), problem.columns[c].start);
    return start;
}

// The driver's command line. Zero-half and two-step MIR cuts off: CGL's generators of them
// (Cgl012Cut, the DGG code of CglTwomir) write through allocations they never check, so memory
// running short there is a crash, not an exception.
std::vector<std::string> driver_arguments(const MipProblem& problem, double seconds) {
    std::vector<std::string> args{"rebarcut",
                                  "-log",
                                  "0",
                                  "-sec",
                                  number(seconds),
                                  "-cutoff",
                                  number(std::min(problem.cutoff, 1e100)),
                                  "-zeroHalfCuts",
                                  "off",
                                  "-twoMirCuts",
                                  "off"};
    if (!problem.preprocess) args.insert(args.end(), {"-preprocess", "off"});
    args.insert(args.end(), {"-solve", "-quit"});
    return args;
}

// What the branch and bound left. Ended at the deadline, it proves nothing whatever CBC
// reports: CLP's own limit ends a long root with no event to tell, and the driver may then call
// the program infeasible.
MipResult result_of(CbcModel& model, const MipProblem& problem, bool interrupted,
                    Clock::time_point deadline) {
    MipResult out;
    const double* best = model.bestSolution();
    const bool finished = !interrupted && model.status() == 0 && Clock::now() < deadline;
    if (best == nullptr || !(model.getObjValue() < problem.cutoff)) {
        out.proven = finished && (model.isProvenOptimal() || model.isProvenInfeasible());
        return out;
    }
    out.found = true;
    out.proven = finished && model.isProvenOptimal();
    out.values.assign(best, best + problem.columns.size());
    return out;
}

MipResult solved_in_turn(const MipProblem& problem) {
    Limits until = problem.limits;
    until.deadline -= wind_down;
    const Clock::time_point deadline = until.deadline;
    std::unique_lock turn(coin_turn(), std::defer_lock);
    if (!turn.try_lock_until(deadline)) return {};

    OsiClpSolverInterface solver;
    load_program(problem, solver);
    // CBC looks at the clock between nodes and cut passes only; a large root program would run
    // on past the deadline, so CLP itself is limited too.
    const double root_seconds = std::chrono::duration<double>(deadline - Clock::now()).count();
    solver.getModelPtr()->setMaximumWallSeconds(std::max(0.01, root_seconds));
    const std::vector<std::pair<std::string, double>> start = start_of(problem, solver);

    CbcModel model(solver);
    CbcSolverUsefulData data;
    data.noPrinting_ = true;
    data.useSignalHandler_ = false;
    CbcMain0(model, data);
    model.messageHandler()->setLogLevel(0);
    // The start: the driver carries it through its presolve to the branch and bound.
    if (!start.empty()) model.setMIPStart(start);
    bool interrupted = false;
    StopHandler handler(until, problem.good_enough, &interrupted);
    model.passInEventHandler(&handler);
    const double seconds = std::chrono::duration<double>(deadline - Clock::now()).count();
    if (!(seconds > 0.0)) return {};
    const std::vector<std::string> args = driver_arguments(problem, seconds);
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    CbcMain1(static_cast<int>(argv.size()), argv.data(), model, before_branch_and_bound, data);
    return result_of(model, problem, interrupted, deadline);
}

// A failure of the libraries as the result's failure; memory running out thrown on.
MipResult solved_or_failed(const MipProblem& problem) {
    try {
        return solved_in_turn(problem);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const CoinError& e) {
        MipResult failed;
        failed.failure = "CBC: " + e.className() + "::" + e.methodName() + ": " + e.message();
        return failed;
    } catch (const std::exception& e) {
        MipResult failed;
        failed.failure = std::string("CBC: ") + e.what();
        return failed;
    }
}

}  // namespace

MipResult solve_mip_by_cbc(const MipProblem& problem) {
    MipResult out = solved_or_failed(problem);
    problem.limits.check_stop();  // what CBC had when it saw the stop is of no use
    return out;
}

IntegerSolution CbcIntegerSolver::solve(const IntegerProblem& problem) {
    const std::size_t demands = problem.demand.size();
    const std::size_t stocks = problem.available.size();
    MipProblem mip;
    // Rows: demands (>= demand), then limited stocks (<= available), then the budget.
    std::vector<int> stock_row(stocks, -1);
    for (std::size_t i = 0; i < demands; ++i) {
        mip.row_lower.push_back(static_cast<double>(problem.demand[i]));
        mip.row_upper.push_back(COIN_DBL_MAX);
    }
    for (std::size_t j = 0; j < stocks; ++j) {
        if (problem.available[j] < 0) continue;
        stock_row[j] = static_cast<int>(mip.row_lower.size());
        mip.row_lower.push_back(-COIN_DBL_MAX);
        mip.row_upper.push_back(static_cast<double>(problem.available[j]));
    }
    int budget_row = -1;
    if (problem.has_budget) {
        budget_row = static_cast<int>(mip.row_lower.size());
        mip.row_lower.push_back(-COIN_DBL_MAX);
        mip.row_upper.push_back(problem.budget);
    }
    for (const IntegerColumn& column : problem.columns) {
        MipColumn c;
        for (const PieceCount& piece : column.pieces) {
            c.rows.push_back(static_cast<int>(piece.demand));
            c.elements.push_back(static_cast<double>(piece.count));
        }
        if (budget_row >= 0 && column.budget_use != 0.0) {
            c.rows.push_back(budget_row);
            c.elements.push_back(column.budget_use);
        }
        if (stock_row[column.stock] >= 0) {
            c.rows.push_back(stock_row[column.stock]);
            c.elements.push_back(1.0);
            c.upper = static_cast<double>(problem.available[column.stock]);
        }
        c.objective = column.objective;
        c.start = static_cast<double>(column.start);
        mip.columns.push_back(std::move(c));
    }
    for (std::size_t i = 0; i < problem.penalty.size(); ++i) {
        MipColumn c;
        c.rows = {static_cast<int>(i)};
        c.elements = {1.0};
        c.upper = static_cast<double>(problem.demand[i]);
        c.objective = problem.penalty[i];
        c.start = i < problem.start_short.size() ? static_cast<double>(problem.start_short[i])
                                                 : static_cast<double>(problem.demand[i]);
        mip.columns.push_back(std::move(c));
    }
    mip.cutoff = problem.cutoff;
    mip.good_enough = problem.good_enough;
    mip.limits = problem.limits;

    const MipResult found = solve_mip_by_cbc(mip);
    IntegerSolution out;
    out.found = found.found;
    out.proven = found.proven;
    out.failure = found.failure;
    if (found.found)
        for (std::size_t k = 0; k < problem.columns.size(); ++k)
            out.times.push_back(std::llround(found.values[k]));
    return out;
}

}  // namespace rebarcut
