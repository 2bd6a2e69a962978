#include "runtime/path_text.h"

#include <type_traits>

namespace rebarcut {

namespace fs = std::filesystem;

// Where a path holds bytes (Linux), they go in and out unchanged; where it holds UTF-16
// (Windows), through UTF-8, which the C library's code page is not.
constexpr bool path_holds_bytes = std::is_same_v<fs::path::value_type, char>;

fs::path path_from_text(std::string_view text) {
    if constexpr (path_holds_bytes) {
        return fs::path(std::string(text));
    } else {
        return fs::path(std::u8string(text.begin(), text.end()));
    }
}

std::string path_text(const fs::path& path) {
    if constexpr (path_holds_bytes) {
        return path.string();
    } else {
        const std::u8string text = path.u8string();
        return std::string(text.begin(), text.end());
    }
}

}  // namespace rebarcut
