/*
 * Asks the file system about a path twice without throwing, first following links, then not.
 */
#include "runtime/file_exists.h"

#include <system_error>

namespace rebarcut {

bool file_exists(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec) || std::filesystem::is_symlink(path, ec);
}

}  // namespace rebarcut
