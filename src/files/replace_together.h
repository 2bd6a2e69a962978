#pragma once

#include <vector>

#include "files/replacing_file.h"

namespace rebarcut {

/// Puts two ReplacingFiles in place together, so that their targets are either both new or both
/// as they were: both are synced in full before either is renamed; a stop (the first file's flag)
/// that comes before the first rename cancels both; and when the second rename fails, the first
/// target gets its old file back (or, where it had none, is removed again) before the error is
/// thrown. Where the file system can exchange two names (RENAME_EXCHANGE), the old file is
/// exchanged with the new one and dropped only when both are in place; else it is kept by a
/// second name (a hard link) until then; a file system with neither cannot put it back, and the
/// targets are then replaced one after the other. A target written directly (a device, a pipe)
/// has no old file: it is closed first. Between the two renames there is no wait, so only a
/// SIGKILL or a power cut in that moment can leave one target new and the other old.
/// Throws RunError; afterwards neither file has a temporary file left.
void commit_together(ReplacingFile& first, ReplacingFile& second);

/// The same for any number of files, in their order: a failure to put one in place puts back
/// every one before it, in the reverse order; the stop is the first file's.
void commit_together(const std::vector<ReplacingFile*>& files);

}  // namespace rebarcut
