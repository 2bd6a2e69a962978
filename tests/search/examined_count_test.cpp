#include "search/examined_count.h"

#include <gtest/gtest.h>

namespace rebarcut {
namespace {

TEST(ExaminedCount, CountsOnePastTwoToTheFiftyThird) {
    ExaminedCount count;
    count.add(std::uint64_t{1} << 53);
    count.add(std::uint64_t{1});
    count.add(std::uint64_t{1});
    EXPECT_EQ(count.value(), 9007199254740994.0);  // 2^53 + 1.0 + 1.0 would stay at 2^53
}

TEST(ExaminedCount, GrowsPastTwoToTheSixtyFour) {
    ExaminedCount count;
    count.add(~std::uint64_t{0});
    count.add(std::uint64_t{1} << 20);
    EXPECT_GT(count.value(), 18446744073709551616.0);
    count.add(1e30);
    EXPECT_DOUBLE_EQ(count.value(), 1e30 + 18446744073709551616.0);
}

}  // namespace
}  // namespace rebarcut
