/*
 * Builds JSON text from arbitrary bytes by walking them one UTF-8 character at a time, and adds a
 * hexadecimal copy of a path only when that walk had to replace something.
 */
#include "runtime/json_string.h"

#include <cstdio>

#include "runtime/utf8.h"

namespace rebarcut {

namespace {

std::string hex_of(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    // The unsigned loop variable keeps bytes from 0x80 up from indexing below the table.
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
        const std::size_t size = utf8_char(s).size;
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
