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
/// a piece at a time and says whether it cut the file short. A data file (PLAN.CSV and the
/// tables) is always whole; a printed page (the report, the tags) ends at the pages' deadline.
struct PlanFile {
    const std::filesystem::path& path;
    const std::string& name;
    std::function<bool(const TextSink&)> write;
    bool page = false;
};

// The room of one disk the files are written on: the free space when the first of them was
// opened (the blocks the new files hold counted as free), and the bytes given to it since.
struct DiskRoom {
    double room = 0.0;
    double bytes = 0.0;
    std::size_t first = 0;  ///< the first file on it, which a refusal names
    bool short_of_room = false;
};

// The disks of the outputs, each output's by its index (none for one written directly).
std::vector<DiskRoom*> disks_of(const std::vector<ReplacingFile*>& outputs,
                                std::map<std::uint64_t, DiskRoom>& disks) {
    std::vector<DiskRoom*> of;
    for (std::size_t k = 0; k < outputs.size(); ++k) {
        const std::optional<std::uint64_t> disk = outputs[k]->disk();
        const std::optional<double> room = outputs[k]->room_bytes();
        if (!disk || !room) {
            of.push_back(nullptr);
            continue;
        }
        const auto [at, added] = disks.try_emplace(*disk, DiskRoom{*room, 0.0, k, false});
        if (!added) at->second.room = std::max(at->second.room, *room);
        of.push_back(&at->second);
    }
    return of;
}

// Refuses the files that their disks cannot hold. Each file was counted as it was made, and
// written only while its disk had room for it: the text is made once, and a disk is never
// filled past the room it had.
void check_room(const std::vector<PlanFile>& files, const std::map<std::uint64_t, DiskRoom>& disks) {
    for (const auto& [id, disk] : disks) {
        if (!disk.short_of_room) continue;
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

std::vector<std::string> write_plan_files(
    const JobPlan& job, const PlanSettings& settings, std::string_view date,
    const std::atomic<bool>* stop, std::chrono::steady_clock::time_point pages_deadline) {
    // The order's own title line names the job; else the folder does.
    const std::string title =
        job.title_lines.empty() ? report_title(settings) : job.title_lines.front();
    std::vector<PlanFile> files;
    const PageLimits page_limits{pages_deadline, stop};
    files.push_back({settings.plan_path, settings.plan_name, [&](const TextSink& put) {
                         write_plan_csv(job, settings.encoding, settings.plan_name, put, stop);
                         return false;
                     }});
    files.push_back({settings.report_path, settings.report_name,
                     [&](const TextSink& put) {
                         return write_plan_report_html(job, date, title, put, page_limits);
                     },
                     true});
    if (job.offcut > 0 && !settings.offcut_path.empty()) {
        files.push_back({settings.offcut_path, settings.offcut_name, [&](const TextSink& put) {
                             put(offcuts_csv_text(job, settings.encoding, settings.offcut_name));
                             return false;
                         }});
    }

    if (!settings.tags_path.empty()) {
        BundleLimits limits;
        limits.max_pieces =
            parse_bundle_pieces(settings.bundle_max_pieces).value_or(limits.max_pieces);
        limits.max_kg = parse_bundle_kg(settings.bundle_max_kg).value_or(limits.max_kg);
        const TagForm form = tag_form_of(settings.tag_form).value_or(TagForm::a4_8);
        files.push_back({settings.tags_path, settings.tags_name,
                         [&, limits, form](const TextSink& put) {
                             // The bundles of 10^6 rows take a while to make: the time may
                             // run out before the first tag.
                             const std::optional<std::vector<BundleTag>> tags = bundle_tags(
                                 job, limits, [&] { return page_limits.out_of_time(); });
                             if (!tags) {
                                 write_no_tags_in_time_html(title, date, form, put);
                                 return true;
                             }
                             return write_bundle_tags_html(*tags, title, date, form, put,
                                                           page_limits);
                         },
                         true});
    }

    // The yard after the job, from the stock file as it is read (its own columns and encoding).
    std::optional<TableFile> stock;
    if (!settings.stock_after_path.empty() && stock_file_used(settings)) {
        stock = read_table_file(settings.stock_path, settings.stock_name, settings.stock_encoding,
                                stop);
        files.push_back(
            {settings.stock_after_path, settings.stock_after_name, [&](const TextSink& put) {
                 put(stock_after_text(job, *stock, settings.stock_after_name));
                 return false;
             }});
    }

    std::string name;
    std::vector<std::string> cut_short;
    try {
        // The data files are made first, whole and held: their text that Big5 cannot hold is
        // named before any output is opened (a named pipe would wait for its reader), and their
        // bytes are known before the pages take their time.
        std::vector<std::string> texts(files.size());
        for (std::size_t k = 0; k < files.size(); ++k) {
            if (files[k].page) continue;
            name = files[k].name;
            files[k].write([&](std::string_view piece) { texts[k].append(piece); });
            throw_if_stopped(stop);
        }
        std::vector<std::optional<ReplacingFile>> opened(files.size());
        std::vector<ReplacingFile*> outputs;
        for (std::size_t k = 0; k < files.size(); ++k) {
            name = files[k].name;
            opened[k].emplace(files[k].path, files[k].name, stop);
            outputs.push_back(&*opened[k]);
        }
        std::map<std::uint64_t, DiskRoom> disks;
        const std::vector<DiskRoom*> disk_of = disks_of(outputs, disks);
        const auto sink_of = [&](std::size_t k) {
            return [&, k](std::string_view piece) {
                DiskRoom* disk = disk_of[k];
                if (disk) {
                    disk->bytes += static_cast<double>(piece.size());
                    disk->short_of_room = disk->short_of_room || disk->bytes > disk->room;
                }
                // Once a disk is short, the rest is only counted, for the refusal to say how
                // much the files would take.
                if (disk && disk->short_of_room) return;
                opened[k]->write(piece.data(), piece.size());
            };
        };
        for (const bool pages : {false, true})
            for (std::size_t k = 0; k < files.size(); ++k) {
                if (files[k].page != pages) continue;
                name = files[k].name;
                const TextSink put = sink_of(k);
                if (pages) {
                    if (files[k].write(put)) cut_short.push_back(files[k].name);
                } else {
                    put(texts[k]);
                    std::string().swap(texts[k]);
                }
                throw_if_stopped(stop);
            }
        check_room(files, disks);
        // Which of them failed is not known to the caller of commit_together; its error names
        // the file by the name it was given.
        name.clear();
        commit_together(outputs);
    } catch (const RunError& error) {
        throw file_error(error, name.empty() ? error.info().file : name);
    }
    return cut_short;
}

}  // namespace rebarcut
