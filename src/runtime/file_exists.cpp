/*
 * Asks the file system what stands at a path, with failures going to an error_code instead of an
 * exception.
 */
#include "runtime/file_exists.h"

#include <system_error>

namespace rebarcut {

bool file_exists(const std::filesystem::path& path) {
    std::error_code ec;
    // exists follows links, so a link whose target is gone needs the second test.
    return std::filesystem::exists(path, ec) || std::filesystem::is_symlink(path, ec);
}

bool is_pipe_or_device(const std::filesystem::path& path) {
    std::error_code ec;
    const std::filesystem::file_type type = std::filesystem::status(path, ec).type();
    return !ec && (type == std::filesystem::file_type::fifo ||
                   type == std::filesystem::file_type::character ||
                   type == std::filesystem::file_type::block ||
                   type == std::filesystem::file_type::socket);
}

}  // namespace rebarcut
