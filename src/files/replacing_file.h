#pragma once

#ifdef _WIN32
#include "files/replacing_file_windows.h"
#else

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "runtime/run_error.h"

namespace rebarcut {

/// An output file that replaces its target only when committed.
///
/// - A regular file (or a new one) is written to a temporary file beside it, and commit() syncs
///   it and puts it in place of the target. Without commit() (a failure, a stop, the object
///   destroyed) the temporary file goes and the target stays as it was. A stop that comes
///   before the rename cancels it.
/// - The temporary file has no name while it is written (O_TMPFILE in the target's folder), so
///   a run killed by any signal leaves nothing behind; it is given a name (`.NAME.rebarcut.`
///   and six random letters or digits, or `.rebarcut.XXXXXX` when that would not fit the
///   folder's name limit) by linkat only when it is complete, a moment before the rename. A
///   file system that refuses O_TMPFILE gets a named temporary file of that form, created
///   exclusively, from the start; a run killed then leaves it.
/// - Only what this object made is ever removed: a name is unlinked only while it still names
///   the file this object created (same device and inode). No file is removed for its name.
/// - Everything happens in the folder that was opened at the start (by a descriptor), so a
///   folder renamed during the run still gets its temporary file removed.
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

    /// Whether the output goes to a temporary file that replaces the target (false: a device,
    /// a pipe or a descriptor, written directly).
    bool replaces() const { return folder_fd_ >= 0; }
    /// The temporary file's name while it has one (the named fallback, or during commit);
    /// empty otherwise.
    const std::filesystem::path& temporary_path() const { return temporary_; }
    /// The space the run may still fill on the target's disk: the free space, with the blocks
    /// this file already holds counted as free. Nothing when unknown or written directly.
    std::optional<double> room_bytes() const;
    /// Which disk the replacement is written on, the same number for files on one disk; nothing
    /// when written directly.
    std::optional<std::uint64_t> disk() const;

    /// Removes the named temporary files of every ReplacingFile alive now: for an exit that
    /// does not unwind (the window's display lost). Never blocks.
    static void remove_live_temporaries();
    /// Makes every ReplacingFile created from now on use a named temporary file, as on a file
    /// system that refuses O_TMPFILE: for tests of that path.
    static void use_named_temporaries(bool named);
    /// Makes every commit from now on keep an old file it must be able to put back by a copy,
    /// as on a file system that can neither exchange names nor link (exFAT): for tests.
    static void keep_old_files_by_copy(bool copy);

private:
    friend void commit_together(ReplacingFile& first, ReplacingFile& second);
    friend void commit_together(const std::vector<ReplacingFile*>& files);

    /// The file a commit replaces, and how it can be put back.
    struct Replaced {
        int fd = -1;       ///< a reference to the old file (O_PATH), -1 when none
        dev_t device = 0;  ///< the file that holds the old one's hidden name, once it has one
        ino_t inode = 0;
        bool exchanged = false;  ///< the old file now holds our temporary name
        std::string kept_as;     ///< a second name of the old file (or of its copy), to put back
    };

    [[noreturn]] void fail(int error_number, FileProblem problem = FileProblem::none);
    void open_replacement(bool exists, mode_t mode, uid_t owner, gid_t group);
    bool open_unnamed();
    void open_named();
    std::string hidden_name() const;
    void sync();
    void give_name();
    bool is_ours(const std::string& name, dev_t device, ino_t inode) const;
    void unlink_own_name();
    void look_at_old(Replaced& replaced);
    void note_hidden(const std::string& name, Replaced& replaced);
    void keep_second_name(Replaced& replaced);
    bool keep_copy(Replaced& replaced);
    void put_in_place(Replaced& replaced, bool keep_old);
    void put_back(Replaced& replaced);
    int unlink_old(Replaced& replaced, std::string& left);
    void drop_old(Replaced& replaced);
    void sync_folder() const;
    void discard();
    void push_to_disk();
    void stop_pushing();

    std::string name_;
    std::filesystem::path final_;
    std::string final_name_;  ///< final_'s name inside its folder
    std::filesystem::path temporary_;
    std::string temporary_name_;  ///< temporary_'s name inside the folder, empty when none
    std::string folder_;  ///< the folder written in, when the target's name does not show it
    const std::atomic<bool>* stop_;
    int fd_ = -1;
    int folder_fd_ = -1;  ///< the target's folder, while replacing
    dev_t device_ = 0;    ///< the temporary file's, to tell it from any other file
    ino_t inode_ = 0;
    bool pipe_sized_ = false;
    std::uint64_t written_ = 0;  ///< bytes written to the temporary file
    std::uint64_t pushed_ = 0;   ///< bytes whose writing to disk has been started
    std::uint64_t waited_ = 0;   ///< bytes known to be on disk (before the final fsync)
    bool pushing_ = true;        ///< false once the file system turned pushing down
};

}  // namespace rebarcut

#endif  // _WIN32
