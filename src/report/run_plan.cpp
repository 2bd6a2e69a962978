#include "report/run_plan.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <system_error>

#include "order/plan_error.h"
#include "order/plan_input.h"
#include "plan/lot_job.h"
#include "plan/offcut.h"
#include "plan/setup_reduction.h"
#include "report/plan_files.h"
#include "report/plan_report.h"
#include "runtime/path_text.h"

namespace rebarcut {

namespace fs = std::filesystem;

PlanSettings plan_settings_for_data_dir(const fs::path& data_dir) {
    PlanSettings s;
    s.data_dir = data_dir;
    const auto in = [&](const char* name, fs::path& path, std::string& shown) {
        path = data_dir / name;
        shown = path_text(path);
    };
    in("ORDER.CSV", s.order_path, s.order_name);
    in("STOCK.CSV", s.stock_path, s.stock_name);
    in("TRAVONIK.CSV", s.bars_path, s.bars_name);
    in("PLAN.CSV", s.plan_path, s.plan_name);
    in("PLAN.HTML", s.report_path, s.report_name);
    in("OFFCUTS.CSV", s.offcut_path, s.offcut_name);
    in("TAGS.HTML", s.tags_path, s.tags_name);
    in("STOCK-AFTER.CSV", s.stock_after_path, s.stock_after_name);
    in("PLAN.INI", s.settings_path, s.settings_name);
    return s;
}

namespace {

void stop_if_asked(const PlanProgress& progress) {
    if (progress.stop_requested.load()) throw stopped_error();
}

// A kerf or an offcut limit that PLAN.INI gave is named by its line there, not by its option.
PlanError named_where_given(const PlanError& error, const PlanSettings& settings) {
    PlanErrorInfo e = error.info();
    const SettingSource& from = e.kind == PlanErrorKind::bad_kerf     ? settings.kerf_from
                                : e.kind == PlanErrorKind::bad_offcut ? settings.offcut_from
                                                                      : SettingSource{};
    if (from.file.empty()) return error;
    e.file = from.file;
    e.row = from.line;
    return PlanError(e);
}

// The time the plan's data files take after the solve, which the job leaves them: PLAN.CSV of
// 10^6 order rows takes about a second to make and write. At most two fifths of the limit, so that
// a short limit still solves.
double files_seconds(const PlanInput& input, const PlanSettings& settings) {
    constexpr double seconds_an_order_row = 2e-6;
    return std::min(seconds_an_order_row * static_cast<double>(input.order.size()),
                    0.4 * settings.time_limit);
}

PlanOutcome run_plan_unguarded(const PlanSettings& settings, PlanProgress& progress) {
    // The time limit covers the reading too: the solve ends by the limit from the run's start.
    const auto started = std::chrono::steady_clock::now();
    progress.phase.store(PlanPhase::reading);
    PlanInput input;
    JobOptions options;
    try {
        input = read_plan_input(settings, &progress.stop_requested);
        options.offcut = offcut_limit(settings.offcut, input.decimals);
    } catch (const PlanError& error) {
        throw named_where_given(error, settings);
    }
    stop_if_asked(progress);
    options.deadline = deadline_after(started, settings.time_limit - files_seconds(input, settings));
    options.gap_goal_percent = settings.gap_percent;
    options.progress = &progress;
    options.splices = {settings.lap, settings.min_segment};
    options.setups.setup_cost = setup_cost_units(settings.setup_cost, input.cost_decimals);
    options.setups.max_patterns = settings.max_patterns;
    options.setups.tradeoff = settings.tradeoff;
    PlanOutcome outcome;
    outcome.job = solve_job_with_lots(input, options, settings.by_lot, settings.lot_order);
    outcome.read_as_big5 = input.read_as_big5;
    outcome.notes = input.notes;
    stop_if_asked(progress);
    progress.phase.store(PlanPhase::writing);
    outcome.cut_short =
        write_plan_files(outcome.job, settings, report_date(), &progress.stop_requested,
                         deadline_after(started, settings.time_limit + page_seconds_past_limit));
    outcome.plan_file = settings.plan_name;
    outcome.report_file = settings.report_name;
    if (outcome.job.offcut > 0) outcome.offcut_file = settings.offcut_name;
    if (!settings.tags_path.empty()) outcome.tags_file = settings.tags_name;
    if (!settings.stock_after_path.empty() && stock_file_used(settings))
        outcome.stock_after_file = settings.stock_after_name;
    progress.phase.store(PlanPhase::done);
    return outcome;
}

}  // namespace

PlanOutcome run_plan(const PlanSettings& settings, PlanProgress& progress) {
    try {
        // Other exceptions, PlanError for bad input or a stop among them, pass through unchanged.
        return run_plan_unguarded(settings, progress);
    } catch (const std::bad_alloc&) {
        // Whatever was being made, the run as a whole is what failed; the old files stay.
        PlanErrorInfo e;
        e.kind = PlanErrorKind::out_of_memory;
        throw PlanError(e);
    } catch (const std::system_error& error) {
        // A thread of the run that could not be created.
        PlanErrorInfo e;
        e.kind = PlanErrorKind::cannot_start;
        // Keeps the system's error code, so that a message can name the cause.
        e.error_number = error.code().value();
        throw PlanError(e);
    }
}

}  // namespace rebarcut
