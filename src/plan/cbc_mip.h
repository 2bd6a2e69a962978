#pragma once

#include <string>
#include <vector>

#include "plan/limits.h"

namespace rebarcut {

/// One integer variable of a mixed-integer program and its entries in the rows.
struct MipColumn {
    std::vector<int> rows;
    std::vector<double> elements;
    double upper = 1e300;  ///< the lower bound is 0
    double objective = 0.0;
    double start = 0.0;  ///< its value in the solution to start from
};

/// min objective * x subject to row_lower <= A x <= row_upper, 0 <= x <= upper, x whole.
struct MipProblem {
    std::vector<double> row_lower, row_upper;
    std::vector<MipColumn> columns;
    double cutoff = 1e300;        ///< solutions not below it are of no use
    double good_enough = -1e300;  ///< a solution below it is optimal: the search may stop
    Limits limits;                ///< at which CBC ends with what it has
    /// CBC's preprocessing. Off unless asked for: CglPreProcess has crashed on programs of ours,
    /// inside its initial solve (rows that fix every variable) and in postProcess (a covering
    /// program over the patterns of one bar size in a 3000-row job), and a crash there ends the
    /// process.
    bool preprocess = false;
};

/// What CBC found.
struct MipResult {
    bool found = false;   ///< a solution below the cutoff
    bool proven = false;  ///< the search finished
    std::vector<double> values;
    /// Not empty when a call into the libraries failed (their words): nothing found, nothing
    /// proven, and the caller goes on without the step.
    std::string failure;
};

/// Solves the program by CBC's driver, started from the columns' start, ended at its limits (a
/// stop throws PlanError stopped once CBC has wound down). An exception from the libraries
/// (CoinError) is a failure in the result; memory running out is thrown on as std::bad_alloc. Calls
/// from several threads take turns (coin_turn.h); a call that cannot have its turn before its
/// deadline finds nothing.
MipResult solve_mip_by_cbc(const MipProblem& problem);

}  // namespace rebarcut
