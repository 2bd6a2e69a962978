#include "report/plan_files.h"

#include <functional>
#include <map>
#include <optional>
#include <system_error>
#include <vector>

#include "files/replace_together.h"
#include "files/replacing_file.h"
#include "files/stoppable_io.h"
#include "order/plan_error.h"
#include "order/plan_input.h"
#include "report/bundle_tags.h"
#include "report/plan_csv.h"
#include "report/plan_report.h"
#include "report/stock_after.h"
#include "runtime/path_text.h"
#include "runtime/run_error.h"

namespace rebarcut {

namespace {

/// One of the plan's files: where it goes, and its writer, which hands the file's text to a sink
/// a piece at a time. The same writer tells the bytes the file will take (a run into a count),
/// so that the room each file needs is known from the writer itself, whatever its form.
struct PlanFile {
    const std::filesystem::path& path;
    const std::string& name;
    std::function<void(const TextSink&)> write;
};

double bytes_of(const PlanFile& file, const std::atomic<bool>* stop) {
    double bytes = 0.0;
    file.write([&](std::string_view piece) { bytes += static_cast<double>(piece.size()); });
    throw_if_stopped(stop);
    return bytes;
}

// Refuses, before anything is written, files that their disks cannot hold: the files on one
// disk share its room (the free space, and the blocks the new files hold already).
void check_room(const std::vector<PlanFile>& files, const std::vector<ReplacingFile*>& outputs,
                const std::vector<double>& bytes) {
    struct Disk {
        double bytes = 0.0;
        double room = 0.0;
        std::size_t first = 0;
    };
    std::map<std::uint64_t, Disk> disks;
    for (std::size_t k = 0; k < files.size(); ++k) {
        const std::optional<std::uint64_t> disk = outputs[k]->disk();
        const std::optional<double> room = outputs[k]->room_bytes();
        if (!disk || !room) continue;
        const auto [at, added] = disks.try_emplace(*disk, Disk{0.0, *room, k});
        at->second.bytes += bytes[k];
        if (!added) at->second.room = std::max(at->second.room, *room);
    }
    for (const auto& [id, disk] : disks) {
        if (disk.bytes <= disk.room) continue;
        PlanErrorInfo e;
        e.kind = PlanErrorKind::disk_too_small;
        e.file = files[disk.first].name;
        e.bytes = disk.bytes;
        e.free_bytes = disk.room;
        throw PlanError(e);
    }
}

}  // namespace

std::string report_title(const PlanSettings& settings) {
    // The job's folder, not the report's: `--report /dev/stdout` is no job called "fd". A file
    // within it is made absolute so that "." and ".." still name a folder.
    const std::filesystem::path within = settings.data_dir.empty()
                                             ? settings.report_path
                                             : settings.data_dir / "PLAN.HTML";
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::absolute(within, ec);
    if (ec) folder = within;
    folder = folder.lexically_normal().parent_path();
    const std::string name = path_text(folder.filename());
    return name.empty() ? path_text(folder) : name;
}

void write_plan_files(const JobPlan& job, const PlanSettings& settings, std::string_view date,
                      const std::atomic<bool>* stop) {
    // The order's own title line names the job; else the folder does.
    const std::string title =
        job.title_lines.empty() ? report_title(settings) : job.title_lines.front();
    std::vector<PlanFile> files;
    // PLAN.CSV grows with the plan's rows: it goes to its file a piece at a time.
    files.push_back({settings.plan_path, settings.plan_name, [&](const TextSink& put) {
                         write_plan_csv(job, settings.encoding, settings.plan_name, put, stop);
                     }});
    files.push_back({settings.report_path, settings.report_name, [&](const TextSink& put) {
                         write_plan_report_html(job, date, title, put, stop);
                     }});
    if (job.offcut > 0 && !settings.offcut_path.empty()) {
        files.push_back({settings.offcut_path, settings.offcut_name, [&](const TextSink& put) {
                             put(offcuts_csv_text(job, settings.encoding, settings.offcut_name));
                         }});
    }

    if (!settings.tags_path.empty()) {
        BundleLimits limits;
        limits.max_pieces =
            parse_bundle_pieces(settings.bundle_max_pieces).value_or(limits.max_pieces);
        limits.max_kg = parse_bundle_kg(settings.bundle_max_kg).value_or(limits.max_kg);
        const TagForm form = tag_form_of(settings.tag_form).value_or(TagForm::a4_8);
        files.push_back(
            {settings.tags_path, settings.tags_name, [&, limits, form](const TextSink& put) {
                 write_bundle_tags_html(bundle_tags(job, limits), title, date, form, put, stop);
             }});
    }

    // The yard after the job, from the stock file as it is read (its own columns and encoding).
    std::optional<TableFile> stock;
    if (!settings.stock_after_path.empty() && stock_file_used(settings)) {
        stock = read_table_file(settings.stock_path, settings.stock_name, settings.stock_encoding,
                                stop);
        files.push_back(
            {settings.stock_after_path, settings.stock_after_name, [&](const TextSink& put) {
                 put(stock_after_text(job, *stock, settings.stock_after_name));
             }});
    }

    std::string name;
    try {
        // Asked first, the writers also name text that Big5 cannot hold before any output is
        // opened (a named pipe would wait for its reader).
        std::vector<double> bytes;
        for (const PlanFile& f : files) {
            name = f.name;
            bytes.push_back(bytes_of(f, stop));
        }
        std::vector<std::optional<ReplacingFile>> opened(files.size());
        std::vector<ReplacingFile*> outputs;
        for (std::size_t k = 0; k < files.size(); ++k) {
            name = files[k].name;
            opened[k].emplace(files[k].path, files[k].name, stop);
            outputs.push_back(&*opened[k]);
        }
        check_room(files, outputs, bytes);
        for (std::size_t k = 0; k < files.size(); ++k) {
            name = files[k].name;
            ReplacingFile& out = *opened[k];
            files[k].write([&](std::string_view piece) { out.write(piece.data(), piece.size()); });
            throw_if_stopped(stop);
        }
        // Which of them failed is not known to the caller of commit_together; its error names
        // the file by the name it was given.
        name.clear();
        commit_together(outputs);
    } catch (const RunError& error) {
        throw file_error(error, name.empty() ? error.info().file : name);
    }
}

}  // namespace rebarcut
