#include "files/replace_together.h"

#include <algorithm>

#include "files/stoppable_io.h"

namespace rebarcut {

void commit_together(ReplacingFile& first, ReplacingFile& second) {
    commit_together(std::vector<ReplacingFile*>{&first, &second});
}

void commit_together(const std::vector<ReplacingFile*>& files) {
    const auto discard_all = [&] {
        for (ReplacingFile* f : files) f->discard();
    };
    if (!std::all_of(files.begin(), files.end(), [](ReplacingFile* f) { return f->replaces(); })) {
        for (ReplacingFile* f : files)
            if (!f->replaces()) f->commit();
        for (ReplacingFile* f : files)
            if (f->replaces()) f->commit();
        return;
    }
    if (files.empty()) return;
    for (ReplacingFile* f : files) f->sync();
    try {
        throw_if_stopped(files.front()->stop_);
        for (ReplacingFile* f : files) f->give_name();
    } catch (...) {
        discard_all();
        throw;
    }
    std::vector<ReplacingFile::Replaced> old(files.size());
    for (std::size_t k = 0; k < files.size(); ++k) {
        try {
            // Every old file but the last one's is kept, to be put back if a later one fails.
            files[k]->put_in_place(old[k], k + 1 < files.size());
        } catch (...) {
            for (std::size_t j = k; j-- > 0;) files[j]->put_back(old[j]);
            for (std::size_t j = k + 1; j < files.size(); ++j) files[j]->discard();
            throw;
        }
    }
    // All are in place: nothing from here on may fail the run.
    for (std::size_t k = 0; k < files.size(); ++k) files[k]->drop_old(old[k]);
    for (ReplacingFile* f : files) f->sync_folder();
    discard_all();
}

}  // namespace rebarcut
