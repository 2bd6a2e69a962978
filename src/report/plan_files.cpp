#include "report/plan_files.h"

#include "files/replace_together.h"
#include "files/replacing_file.h"
#include "files/stoppable_io.h"
#include "order/plan_error.h"
#include "report/plan_csv.h"
#include "report/plan_report.h"
#include "runtime/run_error.h"

namespace rebarcut {

void write_plan_files(const Plan& plan, const PlanSettings& settings, std::string_view date,
                      const std::atomic<bool>* stop) {
    std::string name = settings.plan_name;
    try {
        const std::string csv = plan_csv_text(plan, settings.encoding, settings.plan_name, stop);
        throw_if_stopped(stop);
        const std::string html = plan_report_html(plan, date, stop);
        throw_if_stopped(stop);
        ReplacingFile plan_file(settings.plan_path, settings.plan_name, stop);
        plan_file.write(csv.data(), csv.size());
        name = settings.report_name;
        ReplacingFile report_file(settings.report_path, settings.report_name, stop);
        report_file.write(html.data(), html.size());
        // Which of the two failed is not known to the caller of commit_together; its error
        // names the file by the name it was given.
        name.clear();
        commit_together(plan_file, report_file);
    } catch (const RunError& error) {
        throw file_error(error, name.empty() ? error.info().file : name);
    }
}

}  // namespace rebarcut
