#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

#include "runtime/run_error.h"

namespace rebarcut {

/// An output file that replaces its target only when committed.
///
/// - A regular file (or a new one) is written to a temporary file beside it, created
///   exclusively, and commit() syncs it and renames it over the target. Without commit() (a
///   failure, a stop, the object destroyed) the temporary file is removed and the target stays
///   as it was. A stop that comes before the rename cancels it.
/// - The temporary file is `.NAME.rebarcut.XXXXXX`, or `.rebarcut.XXXXXX` when that would not
///   fit the folder's name limit. It is locked (flock) from its creation until it is renamed or
///   removed; a run that finds in its folder a temporary file of this form that nobody holds
///   locked, and that has not changed for stale_age, takes it for a killed run's and removes it.
/// - The new file keeps the old one's permission bits, owner and group (where the process may
///   set them); set-user-ID and set-group-ID bits are never carried over.
/// - A symbolic link is followed: the file it names is replaced and the link stays a link.
/// - A path that names an open descriptor (/dev/stdout, /dev/fd/N, /proc/self/fd/N) is written
///   through that descriptor as it is, so a pipe gets the data and a log opened for appending is
///   appended to. Any other target that exists and is no regular file (a device, a named pipe)
///   is opened and written directly; a folder is an error.
/// - Every wait (a named pipe with no reader, a full pipe) answers the stop flag.
/// - Written data starts on its way to disk as it comes, so commit's fsync has little left; the
///   replaced file's blocks are freed after the rename, away from the caller (by a reference to
///   it dropped on another thread, or by the process's exit, so no name of it is left behind).
class ReplacingFile {
public:
    /// Opens the output for target; name is how errors refer to it; stop (may be null) is the
    /// run's stop flag. Throws RunError (cannot_write, or stopped).
    ReplacingFile(const std::filesystem::path& target, std::string name,
                  const std::atomic<bool>* stop = nullptr);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    /// Writes all of data or throws RunError.
    void write(const char* data, std::size_t size);
    /// Syncs and puts the file in place of the target. Throws RunError, also when the stop flag
    /// is set before the rename (the target then stays as it was).
    void commit();

    /// The temporary file being written, empty when writing directly.
    const std::filesystem::path& temporary_path() const { return temporary_; }

    /// How long an unlocked temporary file must have stood unchanged to be taken for stale: a
    /// run creates its file and locks it a moment later, and must not lose it in between.
    static constexpr int stale_age_seconds = 10;
    /// Removes from folder every temporary file of ours that is stale (see above).
    static void remove_stale_temporaries(const std::filesystem::path& folder);
    /// Whether a file name is that of one of our temporary files.
    static bool is_temporary_name(const std::string& name);
    /// Removes the temporary files of every ReplacingFile alive now: for an exit that does not
    /// unwind (the window's display lost). Never blocks.
    static void remove_live_temporaries();

private:
    [[noreturn]] void fail(int error_number, FileProblem problem = FileProblem::none);
    void open_replacement(bool exists, mode_t mode, uid_t owner, gid_t group);
    void discard();
    void push_to_disk();
    void stop_pushing();

    std::string name_;
    std::filesystem::path final_;
    std::filesystem::path temporary_;
    std::string folder_;  ///< the folder written in, when the target's name does not show it
    const std::atomic<bool>* stop_;
    int fd_ = -1;
    bool pipe_sized_ = false;
    std::uint64_t written_ = 0;  ///< bytes written to the temporary file
    std::uint64_t pushed_ = 0;   ///< bytes whose writing to disk has been started
    std::uint64_t waited_ = 0;   ///< bytes known to be on disk (before the final fsync)
    bool pushing_ = true;        ///< false once the file system turned pushing down
};

}  // namespace rebarcut
