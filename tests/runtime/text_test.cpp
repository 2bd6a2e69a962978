#include <gtest/gtest.h>

#include "runtime/text_conversion.h"
#include "runtime/utf8.h"

namespace rebarcut {
namespace {

TEST(Utf8, OneDecoderForEveryReader) {
    struct Case {
        std::string_view bytes;
        char32_t code;
        std::size_t size;  // 0: no well-formed sequence starts there
    };
    for (const Case& c : std::vector<Case>{
             {"A", U'A', 1},
             {"\xC2\xA9", U'\u00A9', 2},
             {"\xE6\xA2\x81", U'\u6881', 3},
             {"\xF0\x9F\x98\x80", U'\U0001F600', 4},
             {"", 0, 0},
             {"\xC0\xAF", 0, 0},          // overlong
             {"\xE0\x80\xAF", 0, 0},      // overlong
             {"\xED\xA0\x80", 0, 0},      // a surrogate
             {"\xF4\x90\x80\x80", 0, 0},  // beyond U+10FFFF
             {"\xE6\xA2", 0, 0},          // cut short
             {"\x80", 0, 0},
             {"\xFF", 0, 0},
         }) {
        const Utf8Char got = utf8_char(c.bytes);
        EXPECT_EQ(got.size, c.size) << testing::PrintToString(c.bytes);
        EXPECT_EQ(static_cast<std::uint32_t>(got.code), static_cast<std::uint32_t>(c.code));
    }
    EXPECT_EQ(utf8_prefix("ab\xE6\xA2\x81"
                          "c\xFFz"),
              6u);
    EXPECT_TRUE(valid_utf8("鋼筋"));
    EXPECT_FALSE(valid_utf8("\xB1\xE7"));
}

TEST(TextConversion, Big5BothWays) {
    const std::string big5 = "\xB1\xE7 B1";  // 梁 B1
    const DecodedText text = decode_text(big5, Encoding::big5);
    EXPECT_FALSE(text.failed_at);
    EXPECT_EQ(text.utf8, "梁 B1");
    EXPECT_EQ(encode_text("梁 B1", Encoding::big5), big5);
    // A character Big5 lacks; a byte that starts nothing in Big5, and where.
    EXPECT_FALSE(encode_text("\xF0\x9F\x98\x80", Encoding::big5));
    EXPECT_EQ(decode_text("ab\xFF", Encoding::big5).failed_at, std::optional<std::size_t>(2));
    EXPECT_EQ(decode_text("ab\xFF", Encoding::utf8).failed_at, std::optional<std::size_t>(2));
    EXPECT_STREQ(encoding_name(Encoding::big5), "Big5");
}

// The table is our own, so both systems refuse the same bytes: what Windows' code page 950 would
// take into the private use area, a lead at the end, a trail out of range, and on the way back
// the characters glibc dropped without a word (tags) or has no code for.
TEST(TextConversion, Big5RefusesTheSameBytesEverywhere) {
    struct Case {
        std::string_view bytes;
        std::optional<std::size_t> failed_at;
    };
    for (const Case& c : std::vector<Case>{
             {"\x81\x40", 0},                // code page 950: U+E000
             {"a\xFA\x40", 1},               // code page 950: private use
             {"ab\x8E\x40", 2},              // code page 950: private use
             {"\xA4\x40\xA4", 2},            // a lead with no trail
             {"\xA4\x30", 0},                // a trail below 0x40
             {"\xA4\x80", 0},                // a trail between the two ranges
             {"\x80 \xA4\x40\xF9\xFE", {}},  // 0x80 is itself, as glibc has it; 一; the last code
         }) {
        EXPECT_EQ(decode_text(c.bytes, Encoding::big5).failed_at, c.failed_at)
            << testing::PrintToString(c.bytes);
    }
    EXPECT_EQ(decode_text("\xA4\x40", Encoding::big5).utf8, "一");
    EXPECT_FALSE(encode_text("\xF3\xA0\x80\x81", Encoding::big5));  // U+E0001, a tag
    EXPECT_FALSE(encode_text("\xEE\x80\x80", Encoding::big5));      // U+E000
    EXPECT_FALSE(encode_text("\xB1\xE7", Encoding::big5));          // not UTF-8
    // Of a character's two codes (十 is A2CC and A451), encoding takes the one glibc took.
    EXPECT_EQ(decode_text("\xA2\xCC", Encoding::big5).utf8, "十");
    EXPECT_EQ(encode_text("十", Encoding::big5), "\xA4\x51");
}

}  // namespace
}  // namespace rebarcut
