#pragma once

#include <cstddef>
#include <string_view>

namespace rebarcut {

/// One code point read from UTF-8 text.
struct Utf8Char {
    char32_t code = 0;     ///< the code point; 0 when size is 0
    std::size_t size = 0;  ///< its bytes; 0 when no well-formed sequence starts here
};

/// The well-formed UTF-8 sequence at the start of text (no overlong form, no surrogate, nothing
/// beyond U+10FFFF), or size 0 when there is none (text empty included).
Utf8Char utf8_char(std::string_view text);

/// Bytes of the longest well-formed UTF-8 start of text.
std::size_t utf8_prefix(std::string_view text);

/// Whether the bytes are well-formed UTF-8 throughout.
inline bool valid_utf8(std::string_view text) { return utf8_prefix(text) == text.size(); }

/// The UTF-8 byte order mark.
inline constexpr std::string_view utf8_byte_order_mark = "\xEF\xBB\xBF";

}  // namespace rebarcut
