#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/encoding.h"

namespace rebarcut {

/// Text converted to UTF-8, or where the conversion failed.
struct DecodedText {
    std::string utf8;                      ///< the text, complete when failed_at is none
    std::optional<std::size_t> failed_at;  ///< offset of the first byte that is not text
};

/// Bytes in the encoding as UTF-8 text (UTF-8 is checked, not changed). A byte order mark is
/// text like any other here; the readers of files decide about it.
DecodedText decode_text(std::string_view bytes, Encoding encoding);

/// UTF-8 text in the encoding, or nothing when the encoding cannot hold some character of it.
std::optional<std::string> encode_text(std::string_view utf8, Encoding encoding);

}  // namespace rebarcut
