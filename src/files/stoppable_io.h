#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>

namespace rebarcut {

/// Waits that a stop can end. A pipe, a terminal or a device may keep a run waiting without end
/// (a named pipe with no partner, a terminal nobody types into); every such wait polls its file
/// and the stop flag in turn, so a stop is answered within a poll interval.

/// How often a wait looks at the stop flag.
inline constexpr int stop_poll_ms = 50;

/// Throws RunError(stopped) when stop is set; stop may be null (never stopped).
void throw_if_stopped(const std::atomic<bool>* stop);

/// Waits until fd is ready for events (POLLIN or POLLOUT) or reports a hang-up or an error.
/// Throws RunError(stopped) when a stop comes first.
void wait_until_ready(int fd, short events, const std::atomic<bool>* stop);

/// open(2) with O_NONBLOCK and O_CLOEXEC added, so that opening a named pipe never blocks; a
/// pipe opened for writing with no reader yet is retried until one comes. -1 with errno set on
/// failure. Throws RunError(stopped) when a stop comes while it waits.
int open_stoppable(const std::filesystem::path::value_type* path, int flags, unsigned mode,
                   const std::atomic<bool>* stop);

/// Reads up to size bytes into buffer, waiting as long as needed while the stop flag allows;
/// 0 at the end of the file. -1 with errno set on failure.
long read_stoppable(int fd, char* buffer, std::size_t size, const std::atomic<bool>* stop);

/// Whether fd must be written a pipe buffer at a time after it polls ready: a descriptor in
/// blocking mode that is not a regular file (a pipe or terminal shared with others, whose mode
/// must not be changed under them), where a larger write could block without end.
bool needs_pipe_sized_writes(int fd);

/// Writes all of data, in pipe-sized pieces when pipe_sized (see above), waiting while a
/// non-blocking descriptor is full. false with errno set on failure.
bool write_stoppable(int fd, const char* data, std::size_t size, bool pipe_sized,
                     const std::atomic<bool>* stop);

}  // namespace rebarcut
