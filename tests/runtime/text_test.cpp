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

}  // namespace
}  // namespace rebarcut
