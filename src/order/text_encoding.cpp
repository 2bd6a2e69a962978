/*
 * Turns a table file's bytes into UTF-8 text and records the encoding used. A byte order mark
 * outranks the caller's choice, and Big5 is tried unasked only when neither is given. Failures go
 * through not_text, which turns a byte offset into a line number.
 */
#include "order/text_encoding.h"

#include "order/plan_error.h"
#include "runtime/utf8.h"

namespace rebarcut {

namespace {

int line_at(std::string_view text, std::size_t offset) {
    int line = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && !(i + 1 < text.size() && text[i + 1] == '\n')))
            ++line;
    }
    return line;
}

[[noreturn]] void not_text(std::string_view bytes, std::size_t offset, const std::string& name,
                           Encoding encoding, PlanHint hint) {
    PlanErrorInfo e;
    e.kind = PlanErrorKind::not_text;
    e.file = name;
    e.row = line_at(bytes, offset);
    e.encoding = encoding;
    e.hint = hint;
    throw PlanError(e);
}

}  // namespace

TableText decode_table_text(std::string_view bytes, const std::string& name,
                            std::optional<Encoding> forced) {
    const bool marked = bytes.starts_with(utf8_byte_order_mark);
    if (marked) bytes.remove_prefix(utf8_byte_order_mark.size());
    if (bytes.starts_with(utf8_byte_order_mark)) {
        PlanErrorInfo e;
        e.kind = PlanErrorKind::doubled_byte_order_mark;
        e.file = name;
        e.row = 1;
        e.column = 1;
        throw PlanError(e);
    }
    TableText out;
    // A byte order mark says UTF-8 whatever else is asked.
    out.encoding = marked ? Encoding::utf8 : forced.value_or(Encoding::utf8);
    DecodedText text = decode_text(bytes, out.encoding);
    if (text.failed_at && !marked && !forced) {
        DecodedText big5 = decode_text(bytes, Encoding::big5);
        if (!big5.failed_at) {
            out.encoding = Encoding::big5;
            out.detected = true;
            text = std::move(big5);
        } else {
            // Reports where UTF-8 failed, not where Big5 did, since UTF-8 is what the hint asks
            // for.
            not_text(bytes, *text.failed_at, name, Encoding::utf8, PlanHint::save_as_utf8);
        }
    }
    // Only a marked or forced encoding can still have failed here, so no other encoding is tried
    // or hinted at.
    if (text.failed_at) not_text(bytes, *text.failed_at, name, out.encoding, PlanHint::none);
    out.utf8 = std::move(text.utf8);
    return out;
}

}  // namespace rebarcut
