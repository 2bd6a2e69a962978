#pragma once

#include <string>
#include <string_view>

namespace rebarcut {

/// A JSON string literal of bytes. JSON text is UTF-8 and a path or a mark need not be: each byte
/// that is not part of a well-formed UTF-8 sequence (no overlong form, no surrogate, nothing
/// beyond U+10FFFF) becomes U+FFFD, and *replaced (when given) is set to tell so. Quotes,
/// backslashes and control characters are escaped; the result is valid UTF-8 for any bytes.
std::string json_string(std::string_view bytes, bool* replaced = nullptr);

/// A JSON member for a path: `"key": "…"`, and when the path is not UTF-8 (so that bytes had to
/// be replaced) also `, "key_hex": "…"` with its exact bytes in hexadecimal.
std::string json_path_member(std::string_view key, std::string_view path);

}  // namespace rebarcut
