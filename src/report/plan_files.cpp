#include "report/plan_files.h"

#include <memory>
#include <optional>
#include <system_error>

#include "files/replacing_file.h"
#include "order/plan_error.h"
#include "report/plan_csv.h"
#include "report/plan_report.h"
#include "runtime/run_error.h"

namespace rebarcut {

std::string report_title(const PlanSettings& settings) {
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::absolute(settings.report_path, ec);
    if (ec) folder = settings.report_path;
    folder = folder.lexically_normal().parent_path();
    const std::string name = folder.filename().string();
    return name.empty() ? folder.string() : name;
}

void write_plan_files(const JobPlan& job, const PlanSettings& settings, std::string_view date) {
    const std::string csv = plan_csv_text(job, settings.encoding, settings.plan_name);
    const std::string html = plan_report_html(job, date, report_title(settings));
    const bool offcuts = job.offcut > 0 && !settings.offcut_path.empty();
    const std::string kept =
        offcuts ? offcuts_csv_text(job, settings.encoding, settings.offcut_name) : std::string();
    std::string name = settings.plan_name;
    try {
        ReplacingFile plan_file(settings.plan_path, settings.plan_name);
        plan_file.write(csv.data(), csv.size());
        name = settings.report_name;
        ReplacingFile report_file(settings.report_path, settings.report_name);
        report_file.write(html.data(), html.size());
        std::optional<ReplacingFile> offcut_file;
        if (offcuts) {
            name = settings.offcut_name;
            offcut_file.emplace(settings.offcut_path, settings.offcut_name);
            offcut_file->write(kept.data(), kept.size());
        }
        name = settings.plan_name;
        plan_file.commit();
        name = settings.report_name;
        report_file.commit();
        if (offcut_file) {
            name = settings.offcut_name;
            offcut_file->commit();
        }
    } catch (const RunError& error) {
        throw file_error(error, name);
    }
}

}  // namespace rebarcut
