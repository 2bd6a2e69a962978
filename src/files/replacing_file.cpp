#include "files/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

}  // namespace

ReplacingFile::ReplacingFile(const fs::path& target, std::string name) : name_(std::move(name)) {
    final_ = resolve_links(target);

    struct stat existing {};
    const bool exists = ::stat(final_.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) fail(0, FileProblem::is_folder);
    if (exists && !S_ISREG(existing.st_mode)) {
        fd_ = ::open(final_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd_ < 0) fail(errno);
        return;
    }

    // A hidden name beside the target: the same file system, so the rename is atomic.
    std::string hidden_name = final_.filename().string();
    hidden_name.insert(0, 1, '.');
    hidden_name.append(".XXXXXX");
    std::string pattern = (final_.parent_path() / hidden_name).string();
    fd_ = ::mkstemp(pattern.data());
    if (fd_ < 0) fail(errno);
    temporary_ = pattern;
    // mkstemp makes the file private; the result gets the target's mode, or the usual new-file one.
    const mode_t mode = exists ? (existing.st_mode & 07777) : (0666 & ~current_umask());
    if (::fchmod(fd_, mode) != 0) fail(errno);
}

ReplacingFile::~ReplacingFile() { discard(); }

void ReplacingFile::write(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd_, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            fail(errno);
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

void ReplacingFile::commit() {
    if (temporary_.empty()) {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) fail(errno);
        return;
    }
    if (::fsync(fd_) != 0) fail(errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) fail(errno);
    if (::rename(temporary_.c_str(), final_.c_str()) != 0) fail(errno);
    temporary_.clear();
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

void ReplacingFile::fail(int error_number, FileProblem problem) {
    discard();
    ErrorInfo e;
    e.kind = ErrorKind::cannot_write;
    e.file = name_;
    e.error_number = error_number;
    e.problem = problem;
    throw RunError(e);
}

}  // namespace rebarcut
