#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace rebarcut {

/// Paths and the text the user types and reads. The program's text is UTF-8 everywhere; a path
/// holds the system's own form of a name: on Linux its bytes as they are (a name need not be
/// UTF-8), on Windows UTF-16, which std::filesystem would otherwise take from and give back in
/// the C library's code page and so garble Chinese names.

/// The path a name typed on the command line (or read from a file) names.
std::filesystem::path path_from_text(std::string_view text);

/// The path as text for messages and JSON.
std::string path_text(const std::filesystem::path& path);

}  // namespace rebarcut
