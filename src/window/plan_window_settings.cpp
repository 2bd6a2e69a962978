// The plan window's part in the settings of a job: the fields filled from PLAN.INI when the
// window opens, checked before a save and written to PLAN.INI with the tables.
#include <QLabel>
#include <QLineEdit>

#include "order/lap_rule.h"
#include "report/job_settings_message.h"
#include "runtime/file_exists.h"
#include "window/job_settings_fields.h"
#include "window/pipe_or_device.h"
#include "window/plan_window.h"

namespace rebarcut {

namespace {

// The settings as they take effect: what is not set has its default.
JobSettings effective(const JobSettings& s) {
    const JobSettings d = JobSettingsFields::defaults();
    JobSettings out;
    out.kerf = s.kerf.value_or(*d.kerf);
    out.offcut = s.offcut.value_or(*d.offcut);
    out.time_limit = s.time_limit.value_or(*d.time_limit);
    out.gap = s.gap.value_or(*d.gap);
    if (s.lap && !s.lap->empty()) out.lap = s.lap;
    if (s.setup_cost && *s.setup_cost != "0") out.setup_cost = s.setup_cost;
    if (s.by_lot && parse_switch(*s.by_lot).value_or(false)) out.by_lot = switch_text(true);
    if (const std::optional<std::string> form = tag_form_name(s.tag_form.value_or(""));
        form && *form != PlanSettings{}.tag_form)
        out.tag_form = form;
    return out;
}

}  // namespace

void PlanWindow::load_job_settings() {
    if (is_pipe_or_device(settings_.settings_path)) {
        saved_job_ = {};
        job_file_bad_ = true;
        const QString problem = pipe_or_device_problem(settings_.settings_name);
        status_->setText(status_->text().isEmpty() ? problem : status_->text() + u'\n' + problem);
        settings_fields_->set_settings(saved_job_);
        apply_job_settings(effective(saved_job_), settings_);
        return;
    }
    try {
        saved_job_ = read_job_settings(settings_.settings_path, settings_.settings_name);
        job_file_bad_ = false;
    } catch (const JobSettingsError& e) {
        // The fields keep their defaults; the problem stays in sight beside the button.
        saved_job_ = {};
        job_file_bad_ = true;
        const QString problem = QString::fromStdString(chinese_message(e.info()));
        status_->setText(status_->text().isEmpty() ? problem : status_->text() + u'\n' + problem);
    }
    settings_fields_->set_settings(saved_job_);
    apply_job_settings(effective(saved_job_), settings_);
    // The keys the window has no field for still take effect, as the command line takes them.
    JobSettings rest;
    rest.min_segment = saved_job_.min_segment;
    rest.max_patterns = saved_job_.max_patterns;
    rest.bundle_max_pieces = saved_job_.bundle_max_pieces;
    rest.bundle_max_kg = saved_job_.bundle_max_kg;
    apply_job_settings(rest, settings_);
}

TableProblems PlanWindow::job_settings_problems() const {
    const JobSettings typed = settings_fields_->settings();
    TableProblems problems;
    // The kerf is the plan's reader's to check, with the tables, before anything is saved; the
    // offcut limit is refused as PLAN.INI's reading would refuse it.
    if (!is_length_setting(*typed.offcut)) {
        problems.push_back({TableProblem::Place::offcut_field, -1, -1,
                            QStringLiteral("餘料下限：「%1」不是 0 或更大的長度（小數至多 6 "
                                           "位，以最後一位小數為單位須小於 2^53）")
                                .arg(QString::fromStdString(*typed.offcut))});
    }
    if (!parse_time_limit(*typed.time_limit)) {
        problems.push_back({TableProblem::Place::time_limit_field, -1, -1,
                            QStringLiteral("時間限制：「%1」不是 0 到 %2 之間的秒數")
                                .arg(QString::fromStdString(*typed.time_limit))
                                .arg(static_cast<long long>(max_time_limit))});
    }
    if (!parse_gap_percent(*typed.gap)) {
        problems.push_back({TableProblem::Place::gap_field, -1, -1,
                            QStringLiteral("可接受差距：「%1」不是 0 到 %2 之間的百分比")
                                .arg(QString::fromStdString(*typed.gap))
                                .arg(static_cast<long long>(max_gap_percent))});
    }
    if (!is_lap_setting(typed.lap.value_or(""))) {
        problems.push_back({TableProblem::Place::lap_field, -1, -1,
                            QStringLiteral("搭接長度：「%1」不是鋼筋直徑的倍數（如「40d」）或長度")
                                .arg(QString::fromStdString(typed.lap.value_or("")))});
    }
    if (!is_length_setting(typed.setup_cost.value_or("0"))) {
        problems.push_back(
            {TableProblem::Place::setup_cost_field, -1, -1,
             QStringLiteral("每種切法成本：「%1」不是 0 或更大的數字（小數至多 6 位）")
                 .arg(QString::fromStdString(typed.setup_cost.value_or("0")))});
    }
    return problems;
}

bool PlanWindow::save_job_settings() {
    JobSettings typed = settings_fields_->settings();
    // A lap or setup cost the file holds and the field no longer does is written as cleared.
    if (!typed.lap && saved_job_.lap) typed.lap = "";
    if (!typed.setup_cost && saved_job_.setup_cost) typed.setup_cost = "0";
    if (!typed.by_lot && saved_job_.by_lot) typed.by_lot = switch_text(false);
    if (!typed.tag_form && saved_job_.tag_form) typed.tag_form = PlanSettings{}.tag_form;
    // A folder whose settings are the defaults needs no PLAN.INI.
    if (job_file_bad_ || typed != effective(saved_job_)) {
        if (is_pipe_or_device(settings_.settings_path)) {
            // A write there could wait without end as a read would.
            const QString message = pipe_or_device_problem(settings_.settings_name);
            status_->setText(message);
            show_failure(message);
            return false;
        }
        try {
            write_job_settings(settings_.settings_path, settings_.settings_name, typed);
        } catch (const JobSettingsError& e) {
            const QString message = QString::fromStdString(chinese_message(e.info()));
            status_->setText(message);
            show_failure(message);
            return false;
        }
        saved_job_ = typed;
        job_file_bad_ = false;
    }
    apply_job_settings(typed, settings_);
    return true;
}

}  // namespace rebarcut
