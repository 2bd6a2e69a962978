#include "runtime/json_string.h"

#include <gtest/gtest.h>

namespace rebarcut {
namespace {

TEST(JsonString, EscapesAndReplacesWhatIsNotUtf8) {
    struct Case {
        std::string bytes, json;
        bool replaced;
    };
    const Case cases[] = {
        {"a\"b\\c\n", "\"a\\\"b\\\\c\\u000a\"", false},
        {"\x7f\x01", "\"\\u007f\\u0001\"", false},
        {"\xE6\xA2\x81", "\"\xE6\xA2\x81\"", false},                     // 梁, kept as it is
        {"caf\xe9", "\"caf\\ufffd\"", true},                             // Latin-1
        {"\xC0\xAF", "\"\\ufffd\\ufffd\"", true},                        // overlong
        {"\xED\xA0\x80", "\"\\ufffd\\ufffd\\ufffd\"", true},             // a surrogate
        {"\xF4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\"", true},  // past U+10FFFF
        {"\xE6\xA2", "\"\\ufffd\\ufffd\"", true},                        // cut short
    };
    for (const Case& c : cases) {
        bool replaced = false;
        EXPECT_EQ(json_string(c.bytes, &replaced), c.json) << c.bytes;
        EXPECT_EQ(replaced, c.replaced) << c.bytes;
    }
}

TEST(JsonString, APathNotUtf8GetsItsBytesInHex) {
    EXPECT_EQ(json_path_member("plan_file", "a/PLAN.CSV"), "\"plan_file\": \"a/PLAN.CSV\"");
    EXPECT_EQ(json_path_member("plan_file", "\xff/P"),
              "\"plan_file\": \"\\ufffd/P\", \"plan_file_hex\": \"ff2f50\"");
}

}  // namespace
}  // namespace rebarcut
