#include "runtime/run_error.h"

#include <gtest/gtest.h>

namespace rebarcut {
namespace {

TEST(RunError, MessageSaysWhereAndWhat) {
    ErrorInfo e;
    e.kind = ErrorKind::not_a_number;
    e.file = "TRAVONIK.CSV";
    e.line = 3;
    e.column = 5;
    e.field = "abc";
    EXPECT_STREQ(RunError(e).what(), "TRAVONIK.CSV:3:5: \"abc\" is not a number");
}

TEST(RunError, PrintableFieldEscapesControlsAndCutsLongText) {
    EXPECT_EQ(printable_field(std::string("a\0b", 3)), "a\\x00b");
    EXPECT_EQ(printable_field("\"\\"), "\\x22\\x5c");
    EXPECT_EQ(printable_field(std::string(100, '7')), std::string(40, '7') + "...");
}

}  // namespace
}  // namespace rebarcut
