/*
 * Solves one size by its deadline and gathers the offcuts of the plan it returns. Where pieces are
 * lap spliced, it solves the order under two ways of splitting them and keeps the better plan,
 * changing the caller's size to match. When setups are asked for, that whole solve gets only part
 * of the time, and its plan and columns then feed the search for fewer patterns.
 */
#include "plan/size_solve.h"

#include <algorithm>
#include <chrono>
#include <tuple>

#include "plan/lap_splice.h"
#include "plan/less_scrap.h"
#include "plan/setup_reduction.h"
#include "plan/split_choice.h"

namespace rebarcut {

namespace {

using Clock = std::chrono::steady_clock;

// The less-scrap step ends with the solve's deadline and answers its stop.
LessScrapLimits less_scrap_limits(const SolveOptions& solve) {
    LessScrapLimits limits;
    limits.deadline = solve.deadline;
    limits.stop = solve.progress ? &solve.progress->stop_requested : nullptr;
    return limits;
}

std::int64_t missing_of(const Plan& plan) {
    std::int64_t missing = 0;
    for (const Shortage& s : plan.shortage) missing += s.missing;
    return missing;
}

}  // namespace

bool better_plan(const Plan& a, const Plan& b) {
    // Compared left to right, so a plan that leaves fewer pieces missing wins whatever its cost.
    // Equal plans give false, so the one already held stays.
    return std::make_tuple(missing_of(a), a.cost, a.waste, a.bars, a.patterns.size()) <
           std::make_tuple(missing_of(b), b.cost, b.waste, b.bars, b.patterns.size());
}

namespace {

// report: of the solve whose plan is returned.
Plan solve_spliced(SizeInput& size, const SolveOptions& solve, Units offcut,
                   SolveReport* report = nullptr) {
    bool spliced = false;
    for (const Splice& s : size.splices) spliced = spliced || s.segment > 0;
    if (!spliced)
        return with_less_scrap(solve_plan(size.input, solve, report), offcut,
                               less_scrap_limits(solve));

    const Clock::time_point start = Clock::now();
    // A deadline already past gives a span of zero, not a negative one.
    const Clock::time_point end = std::max(start, solve.deadline);
    const std::atomic<bool>* stop = solve.progress ? &solve.progress->stop_requested : nullptr;
    const SplicedInput longest_first{size.input, size.splices};
    const SplicedInput chosen = choose_splits(longest_first, start + (end - start) / 4, stop);
    if (same_splits(chosen, longest_first))
        return with_less_scrap(solve_plan(size.input, solve, report), offcut,
                               less_scrap_limits(solve));
    SolveOptions first = solve;
    const Clock::time_point now = Clock::now();
    // Of 100 s, choosing splits may take 25, this solve 60% of the remaining 75 (to second 70),
    // and the longest-first solve what is left.
    first.deadline = now + (std::max(now, end) - now) * 6 / 10;
    SolveReport chosen_report;
    Plan plan = with_less_scrap(solve_plan(chosen.input, first, &chosen_report), offcut,
                                less_scrap_limits(first));
    Plan fixed = with_less_scrap(solve_plan(longest_first.input, solve, report), offcut,
                                 less_scrap_limits(solve));
    if (!better_plan(plan, fixed)) return fixed;
    // The report must describe the plan returned, since its columns are reused with that plan.
    if (report) *report = std::move(chosen_report);
    // The plan's rows are those of the chosen input, so input and splices change together; callers
    // must read size after the solve.
    size.input = chosen.input;
    size.splices = chosen.splices;
    return plan;
}

}  // namespace

Plan solve_size(SizeInput& size, const SolveOptions& solve, const JobOptions& options,
                SetupTradeoff& setups) {
    setups = {};
    if (!options.setups.asked()) return solve_spliced(size, solve, options.offcut);
    const Clock::time_point start = Clock::now();
    const Clock::time_point end = std::max(start, solve.deadline);
    SolveOptions first = solve;
    // Of 100 s, 60 go to the plan and at least 40 remain for cutting its patterns.
    first.deadline = start + (end - start) * 6 / 10;
    first.keep_columns = true;
    SolveReport report;
    const Plan plan = solve_spliced(size, first, options.offcut, &report);
    const std::atomic<bool>* stop = solve.progress ? &solve.progress->stop_requested : nullptr;
    // The offcuts gathered again: the plans with fewer patterns are the program's own.
    return with_less_scrap(
        with_fewer_setups(plan, options.setups, end, stop, setups, report.columns), options.offcut,
        less_scrap_limits(solve));
}

}  // namespace rebarcut
