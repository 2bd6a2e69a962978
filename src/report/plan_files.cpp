#include "report/plan_files.h"

#include <optional>
#include <system_error>
#include <vector>

#include "files/replace_together.h"
#include "files/replacing_file.h"
#include "files/stoppable_io.h"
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

void write_plan_files(const JobPlan& job, const PlanSettings& settings, std::string_view date,
                      const std::atomic<bool>* stop) {
    std::string name = settings.plan_name;
    try {
        // PLAN.CSV grows with order rows x patterns: it goes to its file a piece at a time. The
        // file is opened with the first piece, so text that Big5 cannot hold is named before
        // any output is opened (a named pipe would wait for its reader).
        std::optional<ReplacingFile> plan_file;
        write_plan_csv(
            job, settings.encoding, settings.plan_name,
            [&](std::string_view piece) {
                if (!plan_file) plan_file.emplace(settings.plan_path, settings.plan_name, stop);
                plan_file->write(piece.data(), piece.size());
            },
            stop);
        throw_if_stopped(stop);
        const bool offcuts = job.offcut > 0 && !settings.offcut_path.empty();
        const std::string kept =
            offcuts ? offcuts_csv_text(job, settings.encoding, settings.offcut_name)
                    : std::string();
        name = settings.report_name;
        ReplacingFile report_file(settings.report_path, settings.report_name, stop);
        write_plan_report_html(
            job, date, report_title(settings),
            [&](std::string_view piece) { report_file.write(piece.data(), piece.size()); }, stop);
        throw_if_stopped(stop);
        std::vector<ReplacingFile*> files = {&*plan_file, &report_file};
        std::optional<ReplacingFile> offcut_file;
        if (offcuts) {
            name = settings.offcut_name;
            offcut_file.emplace(settings.offcut_path, settings.offcut_name, stop);
            offcut_file->write(kept.data(), kept.size());
            files.push_back(&*offcut_file);
        }
        // Which of them failed is not known to the caller of commit_together; its error names
        // the file by the name it was given.
        name.clear();
        commit_together(files);
    } catch (const RunError& error) {
        throw file_error(error, name.empty() ? error.info().file : name);
    }
}

}  // namespace rebarcut
