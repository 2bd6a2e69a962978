#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "files/solution_writer.h"

namespace rebarcut {

/// The UTF-8 text of a table file's bytes: a UTF-8 byte order mark is dropped; Big5 is
/// converted. Bytes that are not text in the encoding throw PlanError not_text naming the line.
std::string decode_table_text(std::string_view bytes, const std::string& name, Encoding encoding);

/// UTF-8 text in the output encoding, or nothing when the encoding cannot hold some character.
std::optional<std::string> encode_text(std::string_view utf8, Encoding encoding);

/// Whether bytes are well-formed UTF-8.
bool valid_utf8(std::string_view bytes);

}  // namespace rebarcut
