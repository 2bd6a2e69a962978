#include "files/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#include "runtime/run_error.h"

namespace rebarcut {

namespace fs = std::filesystem;

namespace {

mode_t current_umask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Follows symbolic links at the path itself, dangling ones too, so the file a link names is the
// one replaced (or created) and the link stays a link. Gives up on a loop of links.
fs::path resolve_links(fs::path path) {
    constexpr int most_links = 40;
    std::error_code ec;
    for (int i = 0; i < most_links && fs::is_symlink(fs::symlink_status(path, ec)); ++i) {
        const fs::path next = fs::read_symlink(path, ec);
        if (ec) break;
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return path;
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

ReplacingFile::ReplacingFile(const fs::path& target, std::string name) : name_(std::move(name)) {
    final_ = resolve_links(target);

    struct stat existing {};
    const bool exists = ::stat(final_.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) fail("it is a folder, not a file");
    if (exists && !S_ISREG(existing.st_mode)) {
        fd_ = ::open(final_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd_ < 0) fail(std::strerror(errno));
        return;
    }

    // A hidden name beside the target: the same file system, so the rename is atomic.
    std::string hidden_name = final_.filename().string();
    hidden_name.insert(0, 1, '.');
    hidden_name.append(".XXXXXX");
    std::string pattern = (final_.parent_path() / hidden_name).string();
    fd_ = ::mkstemp(pattern.data());
    if (fd_ < 0) fail(std::strerror(errno));
    temporary_ = pattern;
    // mkstemp makes the file private; the result gets the target's mode, or the usual new-file one.
    const mode_t mode = exists ? (existing.st_mode & 07777) : (0666 & ~current_umask());
    if (::fchmod(fd_, mode) != 0) fail(std::strerror(errno));
}

ReplacingFile::~ReplacingFile() { discard(); }

void ReplacingFile::write(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd_, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            fail(std::strerror(errno));
        }
        data += written;
        size -= static_cast<std::size_t>(written);
        written_ += static_cast<std::uint64_t>(written);
    }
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
    if (::fdatasync(fd_) != 0) fail(std::strerror(errno));
    pushed_ = waited_ = written_;
#endif
}

void ReplacingFile::stop_pushing() {
    // A write error found here would not be reported again by fsync, so it fails the file now; a
    // file system that cannot do this is synced at the end only.
    if (errno != EINVAL && errno != ENOSYS && errno != ESPIPE) fail(std::strerror(errno));
    pushing_ = false;
}

void ReplacingFile::commit() {
    if (temporary_.empty()) {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) fail(std::strerror(errno));
        return;
    }
    if (::fsync(fd_) != 0) fail(std::strerror(errno));
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) fail(std::strerror(errno));
        // A reference to the file being replaced keeps the rename from freeing its blocks.
#ifdef O_PATH
    const int replaced = ::open(final_.c_str(), O_PATH | O_CLOEXEC);
#else
    const int replaced = ::open(final_.c_str(), O_RDONLY | O_CLOEXEC);
#endif
    if (::rename(temporary_.c_str(), final_.c_str()) != 0) {
        const int error = errno;
        if (replaced >= 0) ::close(replaced);
        fail(std::strerror(error));
    }
    temporary_.clear();
    if (replaced >= 0) release_later(replaced);
    // Sync the folder too, so the new name survives a crash; failing here loses nothing.
    const int folder = ::open(final_.parent_path().empty() ? "." : final_.parent_path().c_str(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

void ReplacingFile::discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

void ReplacingFile::fail(const std::string& detail) {
    discard();
    ErrorInfo e;
    e.kind = ErrorKind::cannot_write;
    e.file = name_;
    e.detail = detail;
    throw RunError(e);
}

}  // namespace rebarcut
