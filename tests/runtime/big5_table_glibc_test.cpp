// The Big5 table of our own against glibc's converter, which the Linux build called before it
// had the table: every single and double byte decodes alike, and every character of the Basic
// Multilingual Plane encodes alike (except glibc's tags, which it drops and we refuse). Linux only.
#include <gtest/gtest.h>

#include "big5/glibc_convert.h"
#include "runtime/text_conversion.h"
#include "runtime/utf8.h"

namespace rebarcut {
namespace {

std::string utf8_of(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

TEST(Big5Table, DecodesEveryByteAsGlibcDoes) {
    int mismatches = 0;
    for (int lead = 0; lead < 256; ++lead) {
        for (int trail = -1; trail < 256; ++trail) {
            std::string bytes(1, static_cast<char>(lead));
            if (trail >= 0) bytes += static_cast<char>(trail);
            const auto glibc = glibc_convert("UTF-8", "BIG5", bytes);
            const DecodedText ours = decode_text(bytes, Encoding::big5);
            // A single byte that leads a double one is incomplete in both.
            const bool ours_whole = !ours.failed_at;
            if (ours_whole != glibc.has_value() || (glibc && *glibc != ours.utf8)) {
                if (++mismatches <= 10) ADD_FAILURE() << "bytes " << testing::PrintToString(bytes);
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(Big5Table, EncodesEveryCharacterAsGlibcDoes) {
    int mismatches = 0;
    for (char32_t c = 1; c < 0x10000; ++c) {
        if (c >= 0xD800 && c < 0xE000) continue;
        const std::string text = utf8_of(c);
        const auto glibc = glibc_convert("BIG5", "UTF-8", text);
        const auto ours = encode_text(text, Encoding::big5);
        if (ours != glibc) {
            if (++mismatches <= 10) ADD_FAILURE() << "U+" << std::hex << static_cast<int>(c);
        }
    }
    EXPECT_EQ(mismatches, 0);
    // Tags glibc drops in silence; a character lost so is refused instead.
    EXPECT_EQ(glibc_convert("BIG5", "UTF-8", "\xF3\xA0\x80\x81"), std::string());
    EXPECT_FALSE(encode_text("\xF3\xA0\x80\x81", Encoding::big5));
}

}  // namespace
}  // namespace rebarcut
