#include "report/plan_files.h"

#include "files/replacing_file.h"
#include "report/plan_csv.h"
#include "order/plan_error.h"
#include "report/plan_report.h"
#include "runtime/run_error.h"

namespace rebarcut {

void write_plan_files(const Plan& plan, const PlanSettings& settings, std::string_view date) {
    const std::string csv = plan_csv_text(plan, settings.encoding, settings.plan_name);
    const std::string html = plan_report_html(plan, date);
    std::string name = settings.plan_name;
    try {
        ReplacingFile plan_file(settings.plan_path, settings.plan_name);
        plan_file.write(csv.data(), csv.size());
        name = settings.report_name;
        ReplacingFile report_file(settings.report_path, settings.report_name);
        report_file.write(html.data(), html.size());
        name = settings.plan_name;
        plan_file.commit();
        name = settings.report_name;
        report_file.commit();
    } catch (const RunError& error) {
        throw file_error(error, name);
    }
}

}  // namespace rebarcut
