// Waits that a stop can end, on Windows. The descriptors are the C library's over Windows
// handles. A pipe is read only once it holds data (PeekNamedPipe), looking at the stop flag
// between looks, as poll does on Linux; a file on disk never keeps a read waiting. Windows has no
// named pipes in the file system, so opening never waits for a partner.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <climits>
#include <thread>

#include "files/stoppable_io.h"
#include "runtime/run_error.h"

namespace rebarcut {

void throw_if_stopped(const std::atomic<bool>* stop) {
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) {
        ErrorInfo e;
        e.kind = ErrorKind::stopped;
        throw RunError(e);
    }
}

void wait_until_ready(int fd, short, const std::atomic<bool>* stop) {
    const HANDLE h = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    for (;;) {
        throw_if_stopped(stop);
        if (h == INVALID_HANDLE_VALUE || ::GetFileType(h) != FILE_TYPE_PIPE) return;
        DWORD available = 0;
        // Data, or a writer gone (the read then reports the end): ready.
        if (!::PeekNamedPipe(h, nullptr, 0, nullptr, &available, nullptr) || available > 0) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(stop_poll_ms));
    }
}

int open_stoppable(const wchar_t* path, int flags, unsigned mode, const std::atomic<bool>* stop) {
    throw_if_stopped(stop);
    // Bytes as they are (no line-end translation), and not inherited by other programs.
    const int fd = ::_wopen(path, flags | _O_BINARY | _O_NOINHERIT, static_cast<int>(mode));
    if (fd < 0) {
        // Windows answers "access denied" for a folder; the caller words "a folder" from EISDIR.
        const DWORD attributes = ::GetFileAttributesW(path);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            errno = EISDIR;
        // The C library says "access denied" for a file another program holds open, too.
        else if (_doserrno == ERROR_SHARING_VIOLATION || _doserrno == ERROR_LOCK_VIOLATION)
            errno = EBUSY;
    }
    return fd;
}

long read_stoppable(int fd, char* buffer, std::size_t size, const std::atomic<bool>* stop) {
    wait_until_ready(fd, 0, stop);
    const unsigned piece = static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX));
    return ::_read(fd, buffer, piece);
}

bool needs_pipe_sized_writes(int) { return false; }

bool write_stoppable(int fd, const char* data, std::size_t size, bool,
                     const std::atomic<bool>* stop) {
    while (size > 0) {
        throw_if_stopped(stop);
        const unsigned piece = static_cast<unsigned>(std::min<std::size_t>(size, 1u << 24));
        const int done = ::_write(fd, data, piece);
        if (done < 0) return false;
        data += done;
        size -= static_cast<std::size_t>(done);
    }
    return true;
}

}  // namespace rebarcut
