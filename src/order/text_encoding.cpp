#include "order/text_encoding.h"

#include <algorithm>
#include <utility>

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

std::size_t line_start(std::string_view text, std::size_t offset) {
    while (offset > 0 && text[offset - 1] != '\n' && text[offset - 1] != '\r') --offset;
    return offset;
}

// A file whose lines up to some line are text in one encoding and the rest in the other, as
// when a table saved in UTF-8 is appended to one saved in Big5 (OFFCUTS.CSV to STOCK.CSV): the
// offset of the line where the second encoding begins, and that encoding.
std::optional<std::pair<std::size_t, Encoding>> second_encoding(std::string_view bytes,
                                                                std::size_t utf8_fails_at) {
    const auto decodes = [](std::string_view part, Encoding encoding) {
        return !decode_text(part, encoding).failed_at;
    };
    // UTF-8 first: Big5 from the line where UTF-8 fails.
    if (const std::size_t at = line_start(bytes, utf8_fails_at);
        at > 0 && decodes(bytes.substr(at), Encoding::big5))
        return std::pair{at, Encoding::big5};
    // Big5 first: UTF-8 from a line that starts with its byte order mark, as a saved file does.
    for (std::size_t at = bytes.find(utf8_byte_order_mark); at != std::string_view::npos;
         at = bytes.find(utf8_byte_order_mark, at + 1)) {
        if (at == 0 || (bytes[at - 1] != '\n' && bytes[at - 1] != '\r')) continue;
        if (decodes(bytes.substr(0, at), Encoding::big5) &&
            valid_utf8(bytes.substr(at + utf8_byte_order_mark.size())))
            return std::pair{at, Encoding::utf8};
    }
    // Else from the line after the last byte that is not UTF-8.
    std::size_t last_fail = utf8_fails_at;
    for (std::size_t pos = utf8_fails_at + 1; pos < bytes.size();) {
        const std::size_t n = utf8_prefix(bytes.substr(pos));
        if (pos + n >= bytes.size()) break;
        last_fail = pos + n;
        pos = last_fail + 1;
    }
    std::size_t at = bytes.find_first_of("\r\n", last_fail);
    if (at == std::string_view::npos) return std::nullopt;
    while (at < bytes.size() && (bytes[at] == '\r' || bytes[at] == '\n')) ++at;
    if (at >= bytes.size() || !decodes(bytes.substr(0, at), Encoding::big5)) return std::nullopt;
    return std::pair{at, Encoding::utf8};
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
        } else if (const auto mixed = second_encoding(bytes, *text.failed_at)) {
            // The fault is where the encoding changes, not the first line.
            not_text(bytes, mixed->first, name, mixed->second, PlanHint::mixed_encodings);
        } else {
            not_text(bytes, *text.failed_at, name, Encoding::utf8, PlanHint::save_as_utf8);
        }
    }
    if (text.failed_at) not_text(bytes, *text.failed_at, name, out.encoding, PlanHint::none);
    if (!marked && !forced && !out.detected &&
        std::any_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) != 0; })) {
        out.ambiguous = !decode_text(bytes, Encoding::big5).failed_at;
    }
    out.utf8 = std::move(text.utf8);
    return out;
}

}  // namespace rebarcut
