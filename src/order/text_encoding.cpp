#include "order/text_encoding.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

#include "order/plan_error.h"

namespace rebarcut {

namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// Length of the well-formed UTF-8 prefix of bytes.
std::size_t utf8_prefix(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t n = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            n = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F;  // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;
        } else {
            return i;
        }
        if (i + n >= s.size()) return i;
        const unsigned char second = static_cast<unsigned char>(s[i + 1]);
        if (second < low || second > high) return i;
        for (std::size_t k = 2; k <= n; ++k) {
            const unsigned char b = static_cast<unsigned char>(s[i + k]);
            if (b < 0x80 || b > 0xBF) return i;
        }
        i += n + 1;
    }
    return i;
}

int line_at(std::string_view text, std::size_t offset) {
    int line = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && !(i + 1 < text.size() && text[i + 1] == '\n')))
            ++line;
    }
    return line;
}

[[noreturn]] void not_text(std::string_view bytes, std::size_t offset, const std::string& name,
                           const char* encoding) {
    PlanErrorInfo e;
    e.kind = PlanErrorKind::not_text;
    e.file = name;
    e.row = line_at(bytes, offset);
    e.detail = encoding;
    throw PlanError(e);
}

// Converts with iconv; returns the offset of the first byte it cannot convert, or npos.
std::size_t convert(const char* to, const char* from, std::string_view in, std::string& out) {
    iconv_t cd = ::iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return 0;
    out.clear();
    char* src = const_cast<char*>(in.data());
    std::size_t src_left = in.size();
    std::string buffer(4096, '\0');
    std::size_t failed = std::string_view::npos;
    while (src_left > 0) {
        char* dst = buffer.data();
        std::size_t dst_left = buffer.size();
        const std::size_t r = ::iconv(cd, &src, &src_left, &dst, &dst_left);
        out.append(buffer.data(), buffer.size() - dst_left);
        if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
            failed = static_cast<std::size_t>(src - in.data());
            break;
        }
    }
    ::iconv_close(cd);
    return failed;
}

}  // namespace

bool valid_utf8(std::string_view bytes) { return utf8_prefix(bytes) == bytes.size(); }

std::string decode_table_text(std::string_view bytes, const std::string& name, Encoding encoding) {
    if (bytes.starts_with(byte_order_mark)) bytes.remove_prefix(byte_order_mark.size());
    if (encoding == Encoding::utf8) {
        const std::size_t good = utf8_prefix(bytes);
        if (good != bytes.size()) not_text(bytes, good, name, "UTF-8");
        return std::string(bytes);
    }
    std::string out;
    const std::size_t failed = convert("UTF-8", "BIG5", bytes, out);
    if (failed != std::string_view::npos) not_text(bytes, failed, name, "Big5");
    return out;
}

std::optional<std::string> encode_text(std::string_view utf8, Encoding encoding) {
    if (encoding == Encoding::utf8) return std::string(utf8);
    std::string out;
    if (convert("BIG5", "UTF-8", utf8, out) != std::string_view::npos) return std::nullopt;
    return out;
}

}  // namespace rebarcut
