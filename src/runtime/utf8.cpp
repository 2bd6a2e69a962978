/*
 * Decodes one UTF-8 sequence from its lead byte, and measures a text by repeating that until a
 * sequence is malformed or the text ends.
 */
#include "runtime/utf8.h"

namespace rebarcut {

Utf8Char utf8_char(std::string_view s) {
    if (s.empty()) return {};
    const auto byte = [&s](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c = byte(0);
    if (c < 0x80) return {c, 1};
    std::size_t size = 0;
    unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
    char32_t code = 0;
    // C0 and C1 could only start overlong forms, so they are rejected below together with stray
    // continuation bytes.
    if (c >= 0xC2 && c <= 0xDF) {
        size = 2;
        code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        size = 3;
        code = c & 0x0F;
        if (c == 0xE0) low = 0xA0;   // no overlong form
        if (c == 0xED) high = 0x9F;  // no surrogate
    } else if (c >= 0xF0 && c <= 0xF4) {
        size = 4;
        code = c & 0x07;
        if (c == 0xF0) low = 0x90;   // no overlong form
        if (c == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
    } else {
        return {};
    }
    // The length test comes first so that byte(1) exists.
    if (s.size() < size || byte(1) < low || byte(1) > high) return {};
    for (std::size_t i = 1; i < size; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) return {};
        // Each byte adds its low six bits: E4 B8 AD goes from 4 to 0x138 to 0x4E2D.
        code = (code << 6) | (byte(i) & 0x3F);
    }
    return {code, size};
}

std::size_t utf8_prefix(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const Utf8Char c = utf8_char(text.substr(at));
        if (c.size == 0) break;
        at += c.size;
    }
    return at;
}

}  // namespace rebarcut
