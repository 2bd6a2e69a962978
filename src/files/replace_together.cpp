#include "files/replace_together.h"

#include "files/stoppable_io.h"

namespace rebarcut {

void commit_together(ReplacingFile& first, ReplacingFile& second) {
    if (!first.replaces() || !second.replaces()) {
        ReplacingFile& direct = first.replaces() ? second : first;
        ReplacingFile& other = first.replaces() ? first : second;
        direct.commit();
        other.commit();
        return;
    }
    first.sync();
    second.sync();
    try {
        throw_if_stopped(first.stop_);
    } catch (...) {
        first.discard();
        second.discard();
        throw;
    }
    try {
        first.give_name();
        second.give_name();
    } catch (...) {
        first.discard();
        second.discard();
        throw;
    }
    ReplacingFile::Replaced first_old;
    try {
        first.put_in_place(first_old, true);
    } catch (...) {
        second.discard();
        throw;
    }
    ReplacingFile::Replaced second_old;
    try {
        second.put_in_place(second_old, false);
    } catch (...) {
        first.put_back(first_old);
        throw;
    }
    // Both are in place: nothing from here on may fail the run.
    first.drop_old(first_old);
    second.drop_old(second_old);
    first.sync_folder();
    second.sync_folder();
    first.discard();
    second.discard();
}

}  // namespace rebarcut
