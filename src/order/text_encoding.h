#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "runtime/encoding.h"
#include "runtime/text_conversion.h"

namespace rebarcut {

/// How a table file's bytes were read.
struct TableText {
    std::string utf8;
    Encoding encoding = Encoding::utf8;
    bool detected = false;   ///< Big5 found, not asked for
    bool ambiguous = false;  ///< read as UTF-8, though it reads whole as Big5 too (not asked for)
};

/// The UTF-8 text of a table file's bytes. A UTF-8 byte order mark is dropped (and settles
/// UTF-8); a second one is PlanError doubled_byte_order_mark. Without forced, bytes that are not
/// UTF-8 but read whole as Big5 are Big5; text that reads whole as either (Big5 whose characters
/// are all among the pairs that are UTF-8 too, `癒礎礙`) is UTF-8, and said to be ambiguous. Bytes
/// that are no text throw not_text naming the line.
TableText decode_table_text(std::string_view bytes, const std::string& name,
                            std::optional<Encoding> forced);

}  // namespace rebarcut
