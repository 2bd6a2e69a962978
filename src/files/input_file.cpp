#include "files/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/stoppable_io.h"
#include "runtime/run_error.h"

namespace rebarcut {

namespace {}  // namespace

InputFile::InputFile(const std::filesystem::path& path, std::string name,
                     const std::atomic<bool>* stop)
    : name_(std::move(name)), stop_(stop) {
    // Non-blocking, so a named pipe with no writer or a terminal never holds the run past a stop.
    fd_ = open_stoppable(path.c_str(), O_RDONLY, 0, stop);
    // Where a folder cannot be opened as a file at all (Windows), the opening says EISDIR.
    if (fd_ < 0 && errno == EISDIR)
        throw_file_error(ErrorKind::cannot_open, name_, 0, FileProblem::is_folder);
    if (fd_ < 0 && errno == EBUSY)
        throw_file_error(ErrorKind::cannot_open, name_, 0, FileProblem::held_open);
    if (fd_ < 0) throw_file_error(ErrorKind::cannot_open, name_, errno);
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd_);
        throw_file_error(ErrorKind::cannot_open, name_, 0, FileProblem::is_folder);
    }
}

InputFile::~InputFile() { ::close(fd_); }

std::size_t InputFile::read(char* buffer, std::size_t size) {
    const long got = read_stoppable(fd_, buffer, size, stop_);
    if (got < 0) throw_file_error(ErrorKind::cannot_read, name_, errno);
    return static_cast<std::size_t>(got);
}

std::string read_whole_file(const std::filesystem::path& path, const std::string& name,
                            std::size_t limit, const std::atomic<bool>* stop) {
    InputFile file(path, name, stop);
    std::string bytes;
    char buffer[65536];
    // Checked before each read, so the result can pass limit by up to one buffer.
    while (bytes.size() <= limit) {
        const std::size_t got = file.read(buffer, sizeof buffer);
        if (got == 0) break;
        bytes.append(buffer, got);
    }
    return bytes;
}

}  // namespace rebarcut
