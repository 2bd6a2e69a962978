#pragma once
// glibc's converter (iconv) on a short text, for the program that writes the Big5 table and the
// test that holds the table to the converter: both must ask it the same way.
#include <iconv.h>

#include <cstddef>
#include <optional>
#include <string>

namespace rebarcut {

/// in converted from one encoding to another, as iconv names them; nullopt where iconv cannot
/// open the pair or refuses any of in. For a character or two: the output has 16 bytes at most.
inline std::optional<std::string> glibc_convert(const char* to, const char* from,
                                                const std::string& in) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    char* src = const_cast<char*>(in.data());
    std::size_t src_left = in.size();
    char buffer[16];
    char* dst = buffer;
    std::size_t dst_left = sizeof buffer;
    const std::size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
    const std::size_t flushed = iconv(cd, nullptr, nullptr, &dst, &dst_left);
    iconv_close(cd);
    if (r == static_cast<std::size_t>(-1) || flushed == static_cast<std::size_t>(-1) || src_left)
        return std::nullopt;
    return std::string(buffer, dst);
}

}  // namespace rebarcut
