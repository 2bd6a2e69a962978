#include "files/replacing_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "files/stoppable_io.h"
#include "runtime/run_error.h"

namespace rebarcut {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view marker = ".rebarcut.";
constexpr std::size_t random_size = 6;  // mkstemp's XXXXXX

mode_t current_umask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// The descriptor a path names, as /proc/self/fd/N, /proc/PID/fd/N (our own PID) or /dev/fd/N.
std::optional<int> descriptor_of(const fs::path& path) {
    const std::string text = path.lexically_normal().string();
    const std::string own = "/proc/" + std::to_string(::getpid()) + "/fd/";
    for (const std::string& prefix :
         {std::string("/proc/self/fd/"), own, std::string("/dev/fd/")}) {
        if (text.size() <= prefix.size() || text.compare(0, prefix.size(), prefix) != 0) continue;
        int fd = -1;
        const char* end = text.data() + text.size();
        const auto [at, error] = std::from_chars(text.data() + prefix.size(), end, fd);
        if (error == std::errc() && at == end && fd >= 0) return fd;
    }
    return std::nullopt;
}

// Follows symbolic links at the path itself, dangling ones too, so the file a link names is the
// one replaced (or created) and the link stays a link. Stops at a link that names an open
// descriptor (/dev/stdout leads to /proc/self/fd/1): whatever that one points to is opened by
// the system, never read by hand. Gives up on a loop of links.
fs::path resolve_links(fs::path path) {
    constexpr int most_links = 40;
    std::error_code ec;
    for (int i = 0;
         i < most_links && !descriptor_of(path) && fs::is_symlink(fs::symlink_status(path, ec));
         ++i) {
        const fs::path next = fs::read_symlink(path, ec);
        if (ec) break;
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return path;
}

std::string folder_of(const fs::path& path) {
    return path.parent_path().empty() ? std::string(".") : path.parent_path().string();
}

long name_limit(const std::string& folder) {
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? limit : NAME_MAX;
}

// The live temporary files, for an exit that never unwinds. Never destroyed: a run's thread may
// still use it while such an exit runs the static destructors.
struct LiveTemporaries {
    std::mutex mutex;
    std::vector<std::string> paths;
};

LiveTemporaries& live() {
    static auto* const registry = new LiveTemporaries;
    return *registry;
}

void note_live(const std::string& path) {
    std::lock_guard lock(live().mutex);
    live().paths.push_back(path);
}

void forget_live(const std::string& path) {
    std::lock_guard lock(live().mutex);
    std::erase(live().paths, path);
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
    }
}

}  // namespace

bool ReplacingFile::is_temporary_name(const std::string& name) {
    // ".NAME.rebarcut.XXXXXX" or ".rebarcut.XXXXXX".
    const std::size_t tail = marker.size() + random_size;
    if (name.size() < tail || name.front() != '.') return false;
    const std::size_t at = name.size() - tail;
    if (name.compare(at, marker.size(), marker) != 0) return false;
    for (std::size_t i = at + marker.size(); i < name.size(); ++i) {
        const char c = name[i];
        const bool alnum =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alnum) return false;
    }
    return true;
}

void ReplacingFile::remove_stale_temporaries(const fs::path& folder) {
    const std::string where = folder.empty() ? std::string(".") : folder.string();
    DIR* dir = ::opendir(where.c_str());
    if (dir == nullptr) return;
    const int dir_fd = ::dirfd(dir);
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!is_temporary_name(name)) continue;
        const int fd =
            ::openat(dir_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        // A lock held means a run in progress; a fresh file may belong to a run about to lock.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
            now - st.st_mtime >= stale_age_seconds && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            ::unlinkat(dir_fd, name.c_str(), 0);
        }
        ::close(fd);
    }
    ::closedir(dir);
}

void ReplacingFile::remove_live_temporaries() {
    std::unique_lock lock(live().mutex, std::try_to_lock);
    if (!lock.owns_lock()) return;
    for (const std::string& path : live().paths) ::unlink(path.c_str());
    live().paths.clear();
}

ReplacingFile::ReplacingFile(const fs::path& target, std::string name,
                             const std::atomic<bool>* stop)
    : name_(std::move(name)), stop_(stop) {
    final_ = resolve_links(target);

    if (const std::optional<int> named = descriptor_of(final_)) {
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
    const std::string folder = folder_of(final_);
    remove_stale_temporaries(final_.parent_path());

    // A hidden name beside the target: the same file system, so the rename is atomic.
    const std::string target_name = final_.filename().string();
    std::string hidden_name = "." + target_name + std::string(marker) + "XXXXXX";
    if (static_cast<long>(hidden_name.size()) > name_limit(folder)) {
        hidden_name = std::string(marker) + "XXXXXX";
    }
    std::string pattern = (final_.parent_path() / hidden_name).string();
    fd_ = ::mkstemp(pattern.data());
    if (fd_ < 0) fail(errno);
    temporary_ = pattern;
    note_live(pattern);
    ::fcntl(fd_, F_SETFD, FD_CLOEXEC);
    // Held until the file is renamed or removed, so that no other run takes it for stale. A
    // file system without locks still works; its stale files are then left alone.
    ::flock(fd_, LOCK_EX | LOCK_NB);

    if (exists) {
        // Root replacing a user's file keeps it theirs; a user may at least keep the group.
        struct stat made {};
        if (::fstat(fd_, &made) == 0 && (made.st_uid != owner || made.st_gid != group)) {
            if (::fchown(fd_, owner, group) != 0) ::fchown(fd_, static_cast<uid_t>(-1), group);
        }
    }
    // mkstemp makes the file private; the result gets the target's permission bits (never its
    // set-user-ID or set-group-ID), or the usual new-file ones.
    const mode_t bits = exists ? (mode & 0777) : (0666 & ~current_umask());
    if (::fchmod(fd_, bits) != 0) fail(errno);
}

ReplacingFile::~ReplacingFile() { discard(); }

void ReplacingFile::write(const char* data, std::size_t size) {
    if (!write_stoppable(fd_, data, size, pipe_sized_, stop_)) fail(errno);
    written_ += size;
    if (pushing_ && !temporary_.empty() && written_ - pushed_ >= push_stretch) push_to_disk();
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

void ReplacingFile::commit() {
    if (temporary_.empty()) {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) fail(errno);
        return;
    }
    if (::fsync(fd_) != 0) fail(errno);
    try {
        throw_if_stopped(stop_);
    } catch (...) {
        discard();
        throw;
    }
    // A reference to the file being replaced keeps the rename from freeing its blocks.
#ifdef O_PATH
    const int replaced = ::open(final_.c_str(), O_PATH | O_CLOEXEC);
#else
    const int replaced = ::open(final_.c_str(), O_RDONLY | O_CLOEXEC);
#endif
    // Renamed while still open and locked, so no other run can take it for stale meanwhile.
    if (::rename(temporary_.c_str(), final_.c_str()) != 0) {
        const int error = errno;
        if (replaced >= 0) ::close(replaced);
        fail(error);
    }
    // The new file is in place: the run has succeeded, so nothing from here on may fail it
    // (not even memory running out for the bookkeeping below).
    const std::string renamed = temporary_.string();
    temporary_.clear();
    // The data was synced: closing can report nothing more of it.
    ::close(fd_);
    fd_ = -1;
    try {
        forget_live(renamed);
    } catch (const std::bad_alloc&) {
    }
    if (replaced >= 0) {
        try {
            release_later(replaced);
        } catch (const std::bad_alloc&) {
            ::close(replaced);
        }
    }
    // Sync the folder too, so the new name survives a crash; failing here loses nothing.
    try {
        const int folder = ::open(folder_of(final_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            ::fsync(folder);
            ::close(folder);
        }
    } catch (const std::bad_alloc&) {
    }
}

void ReplacingFile::discard() {
    // Removed while still locked, then closed.
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        forget_live(temporary_.string());
        temporary_.clear();
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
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
