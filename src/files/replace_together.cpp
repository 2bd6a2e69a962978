// One order of steps for putting files in place together, on every platform; what each step
// does is the platform's (replacing_file.cpp, replacing_file_windows.cpp).
#include "files/replace_together.h"

#include "files/stoppable_io.h"

namespace rebarcut {

void commit_together(ReplacingFile& first, ReplacingFile& second) {
    commit_together(std::vector<ReplacingFile*>{&first, &second});
}

void commit_together(const std::vector<ReplacingFile*>& all) {
    if (all.empty()) return;
    std::vector<ReplacingFile*> files;
    for (ReplacingFile* f : all)
        if (f->replaces()) files.push_back(f);
    const auto discard_all = [&] {
        for (ReplacingFile* f : files) f->discard();
    };
    // What is written directly (a device, a pipe) has no old file to keep: it is closed first,
    // and the files that replace their targets are then put in place together.
    try {
        for (ReplacingFile* f : all)
            if (!f->replaces()) f->commit();
        for (ReplacingFile* f : files) f->sync();
    } catch (...) {
        discard_all();
        throw;
    }
    if (files.empty()) return;
    std::vector<ReplacingFile::Replaced> old(files.size());
    try {
        throw_if_stopped(all.front()->stop_);
        for (ReplacingFile* f : files) f->give_name();
        for (std::size_t k = 0; k < files.size(); ++k) files[k]->look_at_old(old[k]);
    } catch (...) {
        for (std::size_t k = 0; k < files.size(); ++k) files[k]->drop_old(old[k]);
        discard_all();
        throw;
    }
    for (std::size_t k = 0; k < files.size(); ++k) {
        try {
            // Every old file but the last one's is kept, to be put back if a later one fails.
            files[k]->put_in_place(old[k], k + 1 < files.size());
        } catch (...) {
            for (std::size_t j = k; j-- > 0;) files[j]->put_back(old[j]);
            for (std::size_t j = k + 1; j < files.size(); ++j) {
                files[j]->drop_old(old[j]);
                files[j]->discard();
            }
            throw;
        }
    }
    // All are in place. The old files' hidden names go first, one right after the other, since
    // a SIGKILL before the last of them would leave it; their blocks are freed after.
    int error = 0;
    std::size_t failed = 0;
    std::string left;
    for (std::size_t k = 0; k < files.size(); ++k) {
        std::string name;
        const int e = files[k]->unlink_old(old[k], name);
        if (e != 0 && error == 0) {
            error = e;
            failed = k;
            left = name;
        }
    }
    for (std::size_t k = 0; k < files.size(); ++k) files[k]->drop_old(old[k]);
    for (ReplacingFile* f : files) f->sync_folder();
    const std::string name = files[failed]->name_;
    discard_all();
    // The new files are in place, but a copy of an old one is left that is ours to remove.
    if (error != 0) {
        ErrorInfo e;
        e.kind = ErrorKind::old_copy_left;
        e.file = name;
        e.field = left;
        e.error_number = error;
        throw RunError(e);
    }
}

}  // namespace rebarcut
