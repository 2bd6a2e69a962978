#include "files/stoppable_io.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "runtime/run_error.h"

namespace rebarcut {

void throw_if_stopped(const std::atomic<bool>* stop) {
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) {
        ErrorInfo e;
        e.kind = ErrorKind::stopped;
        throw RunError(e);
    }
}

void wait_until_ready(int fd, short events, const std::atomic<bool>* stop) {
    for (;;) {
        throw_if_stopped(stop);
        pollfd p{fd, events, 0};
        const int ready = ::poll(&p, 1, stop_poll_ms);
        if (ready > 0) return;  // ready, or a hang-up or error that the next call reports
        if (ready < 0 && errno != EINTR) return;
    }
}

int open_stoppable(const char* path, int flags, unsigned mode, const std::atomic<bool>* stop) {
    for (;;) {
        throw_if_stopped(stop);
        const int fd = ::open(path, flags | O_NONBLOCK | O_CLOEXEC, static_cast<mode_t>(mode));
        if (fd >= 0) return fd;
        if (errno == EINTR) continue;
        // ENXIO: a named pipe opened for writing has no reader yet. Wait for one.
        struct stat st {};
        if (errno != ENXIO || ::stat(path, &st) != 0 || !S_ISFIFO(st.st_mode)) return -1;
        ::usleep(stop_poll_ms * 1000);
        errno = ENXIO;
    }
}

long read_stoppable(int fd, char* buffer, std::size_t size, const std::atomic<bool>* stop) {
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    for (;;) {
        // A named pipe that no writer has opened yet reads as its end; poll first, which waits
        // for the writer.
        if (!regular) wait_until_ready(fd, POLLIN, stop);
        const ssize_t got = ::read(fd, buffer, size);
        if (got >= 0) return static_cast<long>(got);
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            wait_until_ready(fd, POLLIN, stop);
            continue;
        }
        return -1;
    }
}

bool needs_pipe_sized_writes(int fd) {
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const int flags = ::fcntl(fd, F_GETFL);
    return !regular && flags >= 0 && (flags & O_NONBLOCK) == 0;
}

bool write_stoppable(int fd, const char* data, std::size_t size, bool pipe_sized,
                     const std::atomic<bool>* stop) {
    while (size > 0) {
        std::size_t chunk = size;
        if (pipe_sized) {
            wait_until_ready(fd, POLLOUT, stop);
            if (chunk > PIPE_BUF) chunk = PIPE_BUF;  // what a ready pipe takes without blocking
        }
        const ssize_t written = ::write(fd, data, chunk);
        if (written < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                wait_until_ready(fd, POLLOUT, stop);
                continue;
            }
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace rebarcut
