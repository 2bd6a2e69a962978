#include "files/replacing_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "files/file_identity.h"
#include "files/stoppable_io.h"
#include "runtime/run_error.h"

namespace rebarcut {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view marker = ".rebarcut.";
constexpr std::size_t random_size = 6;  // as mkstemp's XXXXXX

std::atomic<bool> named_only{false};
std::atomic<bool> copies_only{false};

mode_t current_umask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

std::string folder_of(const fs::path& path) {
    return path.parent_path().empty() ? std::string(".") : path.parent_path().string();
}

// The named temporary files alive now, for an exit that never unwinds: each with its file's
// identity, so that such an exit too removes only a name that still names our file. Never
// destroyed: a run's thread may still use it while such an exit runs the static destructors.
struct LiveTemporary {
    std::string path;
    dev_t device;
    ino_t inode;
};

struct LiveTemporaries {
    std::mutex mutex;
    std::vector<LiveTemporary> files;
};

LiveTemporaries& live() {
    static auto* const registry = new LiveTemporaries;
    return *registry;
}

void note_live(const std::string& path, dev_t device, ino_t inode) {
    std::lock_guard lock(live().mutex);
    live().files.push_back({path, device, inode});
}

void forget_live(const std::string& path) {
    try {
        std::lock_guard lock(live().mutex);
        std::erase_if(live().files, [&](const LiveTemporary& f) { return f.path == path; });
    } catch (const std::system_error&) {
    }
}

// Written data is pushed to disk in stretches of this size as the run goes (see push_to_disk).
constexpr std::uint64_t push_stretch = std::uint64_t{8} << 20;
// How many stretches may be on their way to disk at once: enough to keep the disk busy.
constexpr std::uint64_t stretches_in_flight = 4;

// Closes the last reference to the replaced file away from the run: dropping it frees the old
// file's blocks, a third of a second for a file of 750 MB. If the process ends first, its exit
// drops the reference just the same, so nothing is left behind either way.
void release_later(int fd) {
    try {
        std::thread([fd] { ::close(fd); }).detach();
    } catch (const std::system_error&) {
        ::close(fd);
    } catch (const std::bad_alloc&) {
        ::close(fd);
    }
}

// Errors of open(O_TMPFILE) that mean the file system (or kernel) has no unnamed files.
bool refuses_unnamed(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOSYS;
}

// Errors of renameat2 that mean the file system cannot exchange two names.
bool refuses_exchange(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

}  // namespace

void ReplacingFile::use_named_temporaries(bool named) { named_only.store(named); }

void ReplacingFile::keep_old_files_by_copy(bool copy) { copies_only.store(copy); }

void ReplacingFile::remove_live_temporaries() {
    std::unique_lock lock(live().mutex, std::try_to_lock);
    if (!lock.owns_lock()) return;
    for (const LiveTemporary& f : live().files) {
        struct stat st {};
        if (::lstat(f.path.c_str(), &st) == 0 && st.st_dev == f.device && st.st_ino == f.inode) {
            ::unlink(f.path.c_str());
        }
    }
    live().files.clear();
}

ReplacingFile::ReplacingFile(const fs::path& target, std::string name,
                             const std::atomic<bool>* stop)
    : name_(std::move(name)), stop_(stop) {
    final_ = resolve_links(target);

    if (const std::optional<int> named = named_descriptor(final_)) {
        // Our own open descriptor: write through a copy of it, at its offset, in its mode.
        fd_ = ::fcntl(*named, F_DUPFD_CLOEXEC, 0);
        if (fd_ < 0) fail(errno);
        struct stat st {};
        if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) fail(0, FileProblem::is_folder);
        pipe_sized_ = needs_pipe_sized_writes(fd_);
        return;
    }

    struct stat existing {};
    const bool exists = ::stat(final_.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) fail(0, FileProblem::is_folder);
    if (exists && !S_ISREG(existing.st_mode)) {
        // A device or a named pipe: opened as it is, non-blocking so a stop is always heard.
        fd_ = open_stoppable(target.c_str(), O_WRONLY, 0, stop_);
        if (fd_ < 0) fail(errno);
        return;
    }
    // A link into another folder: errors name the folder that was written in.
    if (folder_of(final_) != folder_of(target)) folder_ = folder_of(final_);
    open_replacement(exists, existing.st_mode, existing.st_uid, existing.st_gid);
}

void ReplacingFile::open_replacement(bool exists, mode_t mode, uid_t owner, gid_t group) {
    // The same folder as the target: the same file system, so the rename is atomic.
    folder_fd_ = ::open(folder_of(final_).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd_ < 0) fail(errno);
    final_name_ = final_.filename().string();
    if (named_only.load() || !open_unnamed()) open_named();

    if (exists) {
        // Root replacing a user's file keeps it theirs; a user may at least keep the group.
        struct stat made {};
        if (::fstat(fd_, &made) == 0 && (made.st_uid != owner || made.st_gid != group)) {
            if (::fchown(fd_, owner, group) != 0) ::fchown(fd_, static_cast<uid_t>(-1), group);
        }
    }
    // The file is made private; the result gets the target's permission bits (never its
    // set-user-ID or set-group-ID), or the usual new-file ones.
    const mode_t bits = exists ? (mode & 0777) : (0666 & ~current_umask());
    if (::fchmod(fd_, bits) != 0) fail(errno);
}

bool ReplacingFile::open_unnamed() {
    fd_ = ::openat(folder_fd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        if (refuses_unnamed(errno)) return false;
        fail(errno);
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0) fail(errno);
    device_ = st.st_dev;
    inode_ = st.st_ino;
    return true;
}

void ReplacingFile::open_named() {
    for (;;) {
        const std::string name = hidden_name();
        fd_ = ::openat(folder_fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd_ < 0 && errno == EEXIST) continue;
        if (fd_ < 0) fail(errno);
        struct stat st {};
        if (::fstat(fd_, &st) != 0) {
            const int error = errno;
            ::unlinkat(folder_fd_, name.c_str(), 0);  // made exclusively a moment ago: ours
            fail(error);
        }
        device_ = st.st_dev;
        inode_ = st.st_ino;
        temporary_name_ = name;
        temporary_ = final_.parent_path() / name;
        note_live(temporary_.string(), device_, inode_);
        return;
    }
}

// ".NAME.rebarcut.XXXXXX", or ".rebarcut.XXXXXX" when that would not fit the name limit.
std::string ReplacingFile::hidden_name() const {
    static constexpr char letters[] =
        "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string random(random_size, '0');
    for (char& c : random) c = letters[::arc4random_uniform(sizeof letters - 1)];
    std::string name = "." + final_name_ + std::string(marker) + random;
    const long limit = ::fpathconf(folder_fd_, _PC_NAME_MAX);
    if (static_cast<long>(name.size()) > (limit > 0 ? limit : NAME_MAX)) {
        name = std::string(marker) + random;
    }
    return name;
}

ReplacingFile::~ReplacingFile() { discard(); }

void ReplacingFile::write(const char* data, std::size_t size) {
    if (!write_stoppable(fd_, data, size, pipe_sized_, stop_)) fail(errno);
    written_ += size;
    if (pushing_ && replaces() && written_ - pushed_ >= push_stretch) push_to_disk();
}

// Without this the whole file would wait in memory until commit's fsync, which would then write
// all of it while the run waits: the system starts writing dirty pages on its own only past a
// tenth of memory. So each stretch starts on its way to disk when it is complete, and the one
// stretches_in_flight behind is waited for, which leaves at most that many for the fsync. The
// data is only safe once fsync has returned, as before; this runs on the writer's thread.
void ReplacingFile::push_to_disk() {
#ifdef __linux__
    if (::sync_file_range(fd_, static_cast<off64_t>(pushed_),
                          static_cast<off64_t>(written_ - pushed_), SYNC_FILE_RANGE_WRITE) != 0) {
        return stop_pushing();
    }
    pushed_ = written_;
    if (written_ - waited_ > stretches_in_flight * push_stretch) {
        const std::uint64_t until = written_ - stretches_in_flight * push_stretch;
        if (::sync_file_range(
                fd_, static_cast<off64_t>(waited_), static_cast<off64_t>(until - waited_),
                SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER) !=
            0) {
            return stop_pushing();
        }
        waited_ = until;
    }
#else
    if (::fdatasync(fd_) != 0) fail(errno);
    pushed_ = waited_ = written_;
#endif
}

void ReplacingFile::stop_pushing() {
    // A write error found here would not be reported again by fsync, so it fails the file now; a
    // file system that cannot do this is synced at the end only.
    if (errno != EINVAL && errno != ENOSYS && errno != ESPIPE) fail(errno);
    pushing_ = false;
}

std::optional<double> ReplacingFile::room_bytes() const {
    if (!replaces()) return std::nullopt;
    struct statvfs disk {};
    if (::fstatvfs(fd_, &disk) != 0) return std::nullopt;
    // What this file holds already (a header written, a block allocated) is the run's own.
    struct stat st {};
    const double held = ::fstat(fd_, &st) == 0 ? static_cast<double>(st.st_blocks) * 512.0 : 0.0;
    return static_cast<double>(disk.f_bavail) * static_cast<double>(disk.f_frsize) + held;
}

std::optional<std::uint64_t> ReplacingFile::disk() const {
    struct stat st {};
    if (!replaces() || ::fstat(fd_, &st) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_dev);
}

void ReplacingFile::sync() {
    if (::fsync(fd_) != 0) fail(errno);
}

// An unnamed file gets its hidden name only now that it is complete, a moment before its rename.
void ReplacingFile::give_name() {
    if (!temporary_name_.empty()) return;
    const std::string by_descriptor = "/proc/self/fd/" + std::to_string(fd_);
    for (;;) {
        const std::string name = hidden_name();
        int linked = ::linkat(fd_, "", folder_fd_, name.c_str(), AT_EMPTY_PATH);
        // AT_EMPTY_PATH needs CAP_DAC_READ_SEARCH; the descriptor's /proc name does not.
        if (linked != 0 && (errno == ENOENT || errno == EPERM || errno == EINVAL)) {
            linked = ::linkat(AT_FDCWD, by_descriptor.c_str(), folder_fd_, name.c_str(),
                              AT_SYMLINK_FOLLOW);
        }
        if (linked != 0 && errno == EEXIST) continue;
        if (linked != 0) fail(errno);
        temporary_name_ = name;
        temporary_ = final_.parent_path() / name;
        try {
            note_live(temporary_.string(), device_, inode_);
        } catch (...) {
            unlink_own_name();
            throw;
        }
        return;
    }
}

bool ReplacingFile::is_ours(const std::string& name, dev_t device, ino_t inode) const {
    struct stat st {};
    return ::fstatat(folder_fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           st.st_dev == device && st.st_ino == inode;
}

void ReplacingFile::unlink_own_name() {
    if (temporary_name_.empty()) return;
    if (is_ours(temporary_name_, device_, inode_)) {
        ::unlinkat(folder_fd_, temporary_name_.c_str(), 0);
    }
    forget_live(temporary_.string());
    temporary_name_.clear();
    temporary_.clear();
}

// The old file as it is before the renames: whether there is one, and a reference to it whose
// last close frees its blocks away from the run. Taken before the first rename, so that the
// renames follow each other with no other call between them.
void ReplacingFile::look_at_old(Replaced& replaced) {
    replaced.fd = ::openat(folder_fd_, final_name_.c_str(), O_PATH | O_CLOEXEC);
}

// The file that now holds name, which is the file taken from the target: another run may have
// put its own there since the old one was looked at, and that one is then what this commit
// replaced and must remove (as a rename over it would have).
void ReplacingFile::note_hidden(const std::string& name, Replaced& replaced) {
    struct stat st {};
    if (::fstatat(folder_fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        replaced.device = st.st_dev;
        replaced.inode = st.st_ino;
    }
}

// Where names cannot be exchanged: the old file keeps a second name (a hard link), or, on a file
// system with no hard links either (exFAT, FAT), a copy of it does. Fails the commit when
// neither can be had: the old file is never given up.
void ReplacingFile::keep_second_name(Replaced& replaced) {
    for (; !copies_only.load();) {
        const std::string second = hidden_name();
        if (::linkat(folder_fd_, final_name_.c_str(), folder_fd_, second.c_str(), 0) == 0) {
            replaced.kept_as = second;
            note_hidden(second, replaced);
            return;
        }
        if (errno == EEXIST) continue;
        if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK && errno != ENOSYS) {
            fail(errno);
        }
        break;
    }
    if (!keep_copy(replaced)) fail(errno);
}

// A copy of the old file under a hidden name, with its permission bits; false with errno set.
bool ReplacingFile::keep_copy(Replaced& replaced) {
    const int from = ::openat(folder_fd_, final_name_.c_str(), O_RDONLY | O_CLOEXEC);
    if (from < 0) return false;
    struct stat old {};
    std::string name;
    int to = -1;
    if (::fstat(from, &old) == 0) {
        do {
            name = hidden_name();
            to = ::openat(folder_fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        } while (to < 0 && errno == EEXIST);
    }
    if (to < 0) {
        const int error = errno;
        ::close(from);
        errno = error;
        return false;
    }
    bool copied = true;
    char buffer[1 << 16];
    for (;;) {
        throw_if_stopped(stop_);
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 || !write_stoppable(to, buffer, static_cast<std::size_t>(got), false, stop_)) {
            copied = false;
            break;
        }
    }
    const int error = errno;
    if (copied) {
        ::fchmod(to, old.st_mode & 0777);
        ::fchown(to, old.st_uid, old.st_gid);
    }
    struct stat made {};
    ::fstat(to, &made);
    ::close(to);
    ::close(from);
    if (!copied) {
        ::unlinkat(folder_fd_, name.c_str(), 0);  // made exclusively a moment ago: ours
        errno = error;
        return false;
    }
    replaced.kept_as = name;
    replaced.device = made.st_dev;
    replaced.inode = made.st_ino;
    return true;
}

// Renames the named temporary file over the target. With keep_old the old file stays
// reachable so that put_back can restore it: exchanged with our file's name where the file
// system can exchange names, else given a second name (or a copy) first.
void ReplacingFile::put_in_place(Replaced& replaced, bool keep_old) {
    const char* from = temporary_name_.c_str();
    const char* to = final_name_.c_str();
    if (keep_old && replaced.fd >= 0) {
        if (!copies_only.load() &&
            ::renameat2(folder_fd_, from, folder_fd_, to, RENAME_EXCHANGE) == 0) {
            replaced.exchanged = true;  // our name now names the file taken from the target
            note_hidden(temporary_name_, replaced);
            return;
        }
        if (!copies_only.load() && !refuses_exchange(errno)) {
            const int error = errno;
            drop_old(replaced);
            fail(error);
        }
        try {
            keep_second_name(replaced);
        } catch (...) {
            drop_old(replaced);
            throw;
        }
    }
    if (::renameat(folder_fd_, from, folder_fd_, to) != 0) {
        const int error = errno;
        drop_old(replaced);
        fail(error);
    }
    forget_live(temporary_.string());
    temporary_name_.clear();
    temporary_.clear();
}

// Puts the old file back in place of the one put_in_place put there, and removes ours.
void ReplacingFile::put_back(Replaced& replaced) {
    const char* to = final_name_.c_str();
    if (replaced.exchanged) {
        if (::renameat2(folder_fd_, temporary_name_.c_str(), folder_fd_, to, RENAME_EXCHANGE) ==
            0) {
            replaced.exchanged = false;  // our name names our file again; discard removes it
        } else {
            // The old file keeps the hidden name rather than be lost.
            forget_live(temporary_.string());
            temporary_name_.clear();
            temporary_.clear();
            replaced.exchanged = false;
        }
    } else if (!replaced.kept_as.empty()) {
        if (is_ours(replaced.kept_as, replaced.device, replaced.inode) &&
            ::renameat(folder_fd_, replaced.kept_as.c_str(), folder_fd_, to) == 0) {
            replaced.kept_as.clear();
        }
    } else if (replaced.fd < 0 && is_ours(final_name_, device_, inode_)) {
        ::unlinkat(folder_fd_, to, 0);  // there was no old file: ours goes
    }
    drop_old(replaced);
    discard();
}

// Removes the hidden name the old file (or its copy) holds, when it still holds it: 0, or the
// errno of an unlink that failed, with left set to the name that stays.
int ReplacingFile::unlink_old(Replaced& replaced, std::string& left) {
    std::string& name = replaced.exchanged ? temporary_name_ : replaced.kept_as;
    int error = 0;
    if (!name.empty() && is_ours(name, replaced.device, replaced.inode) &&
        ::unlinkat(folder_fd_, name.c_str(), 0) != 0 && errno != ENOENT) {
        error = errno;
        left = name;
    }
    if (replaced.exchanged) {
        forget_live(temporary_.string());
        temporary_name_.clear();
        temporary_.clear();
        replaced.exchanged = false;
    }
    replaced.kept_as.clear();
    return error;
}

// The names of the old file that are ours go; its blocks are freed away from the run.
void ReplacingFile::drop_old(Replaced& replaced) {
    std::string left;
    unlink_old(replaced, left);
    if (replaced.fd >= 0) release_later(replaced.fd);
    replaced.fd = -1;
}

void ReplacingFile::sync_folder() const {
    // So that the new name survives a crash; failing here loses nothing.
    const int folder = ::openat(folder_fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

void ReplacingFile::commit() {
    if (!replaces()) {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) fail(errno);
        return;
    }
    sync();
    try {
        throw_if_stopped(stop_);
    } catch (...) {
        discard();
        throw;
    }
    give_name();
    Replaced replaced;
    look_at_old(replaced);
    put_in_place(replaced, false);
    // The new file is in place: the run has succeeded, so nothing from here on may fail it.
    drop_old(replaced);
    sync_folder();
    discard();
}

void ReplacingFile::discard() {
    unlink_own_name();
    if (fd_ >= 0) {
        // The data was synced where it counts: closing can report nothing more of it.
        ::close(fd_);
        fd_ = -1;
    }
    if (folder_fd_ >= 0) {
        ::close(folder_fd_);
        folder_fd_ = -1;
    }
}

void ReplacingFile::fail(int error_number, FileProblem problem) {
    discard();
    ErrorInfo e;
    e.kind = ErrorKind::cannot_write;
    e.file = name_;
    e.error_number = error_number;
    e.problem = problem;
    e.folder = folder_;
    throw RunError(e);
}

}  // namespace rebarcut
