#pragma once

#include <filesystem>

namespace rebarcut {

/// Whether something stands at path: a file, a folder, or a symbolic link (even a broken one,
/// which a reader must then report rather than take for no file).
bool file_exists(const std::filesystem::path& path);

/// Whether what stands at path, after its links, is a named pipe, a device or a socket: a read
/// of it may wait without end (a pipe with no writer), so a reader that cannot be stopped must
/// not open it.
bool is_pipe_or_device(const std::filesystem::path& path);

}  // namespace rebarcut
