/*
 * Converts text between UTF-8 and Big5 through iconv, with UTF-8 as the form handed to callers.
 * Both directions share one loop that reports where it stopped: decoding passes that offset on
 * with the text before it, while encoding gives up the whole result. UTF-8 to UTF-8 bypasses
 * iconv, checked when decoding and copied as it is when encoding.
 */
#include "runtime/text_conversion.h"

#include <iconv.h>

#include <cerrno>

#include "runtime/utf8.h"

namespace rebarcut {

namespace {

// Converts with the C library's iconv (glibc holds the Big5 table); returns the offset of the
// first byte it cannot convert, or nothing.
std::optional<std::size_t> convert(const char* to, const char* from, std::string_view in,
                                   std::string& out) {
    out.clear();
    iconv_t cd = ::iconv_open(to, from);
    // A converter that cannot be opened is reported as offset 0, as if the first byte were bad,
    // even for empty input.
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::size_t{0};
    char* src = const_cast<char*>(in.data());
    std::size_t src_left = in.size();
    std::string buffer(4096, '\0');
    std::optional<std::size_t> failed;
    while (src_left > 0) {
        char* dst = buffer.data();
        std::size_t dst_left = buffer.size();
        const std::size_t r = ::iconv(cd, &src, &src_left, &dst, &dst_left);
        out.append(buffer.data(), buffer.size() - dst_left);
        // E2BIG only means that the 4096-byte buffer is full: its content is already appended, and
        // the loop resumes at src.
        if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
            failed = static_cast<std::size_t>(src - in.data());
            break;
        }
    }
    ::iconv_close(cd);
    return failed;
}

}  // namespace

const char* encoding_name(Encoding encoding) {
    return encoding == Encoding::big5 ? "Big5" : "UTF-8";
}

DecodedText decode_text(std::string_view bytes, Encoding encoding) {
    DecodedText out;
    if (encoding == Encoding::utf8) {
        const std::size_t good = utf8_prefix(bytes);
        out.utf8 = std::string(bytes.substr(0, good));
        if (good != bytes.size()) out.failed_at = good;
        return out;
    }
    out.failed_at = convert("UTF-8", "BIG5", bytes, out.utf8);
    return out;
}

std::optional<std::string> encode_text(std::string_view utf8, Encoding encoding) {
    if (encoding == Encoding::utf8) return std::string(utf8);
    std::string out;
    // This tests whether there is an offset, so a failure at offset 0 counts too.
    if (convert("BIG5", "UTF-8", utf8, out)) return std::nullopt;
    return out;
}

}  // namespace rebarcut
