#pragma once

#include <filesystem>

namespace rebarcut {

/// Whether something stands at path: a file, a folder, or a symbolic link (even a broken one,
/// which a reader must then report rather than take for no file).
bool file_exists(const std::filesystem::path& path);

}  // namespace rebarcut
