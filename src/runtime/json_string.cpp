#include "runtime/json_string.h"

#include <cstdio>

namespace rebarcut {

namespace {

// The length of the well-formed UTF-8 sequence at the start of s, or 0 when there is none.
std::size_t utf8_sequence_length(std::string_view s) {
    const auto byte = [&s](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c = byte(0);
    if (c < 0x80) return 1;
    std::size_t size = 0;
    unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        size = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        size = 3;
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        size = 4;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (s.size() < size || byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < size; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    }
    return size;
}

std::string hex_of(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

}  // namespace

std::string json_string(std::string_view s, bool* replaced) {
    std::string out = "\"";
    while (!s.empty()) {
        const unsigned char c = static_cast<unsigned char>(s.front());
        const std::size_t size = utf8_sequence_length(s);
        if (size == 0) {
            out += "\\ufffd";
            if (replaced != nullptr) *replaced = true;
            s.remove_prefix(1);
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out.append(s.substr(0, size));
        }
        s.remove_prefix(size);
    }
    return out + '"';
}

std::string json_path_member(std::string_view key, std::string_view path) {
    bool replaced = false;
    std::string member = json_string(key) + ": " + json_string(path, &replaced);
    if (replaced) {
        member += ", " + json_string(std::string(key) + "_hex") + ": \"" + hex_of(path) + "\"";
    }
    return member;
}

}  // namespace rebarcut
