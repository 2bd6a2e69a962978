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

TEST(ExaminedCount, StaysExactPastTwoToTheSixtyFour) {
    ExaminedCount count;
    count.add(~std::uint64_t{0});
    count.add(std::uint64_t{1});
    ExactCount two_64(std::uint64_t{1} << 63);
    two_64.add(std::uint64_t{1} << 63);
    EXPECT_TRUE(count.exact() == two_64);
    // A block of 2^64 * 3 and single patterns after it.
    count.add(two_64.times(3));
    for (int i = 0; i < 5; ++i) count.add(std::uint64_t{1});
    ExactCount expected = two_64.times(4);
    expected.add(5);
    EXPECT_TRUE(count.exact() == expected);
    EXPECT_EQ(count.value(), 73786976294838206464.0);  // 2^66: the 5 is below its precision
}

TEST(ExactCount, RoundsToTheNearestDoubleOnce) {
    const ExactCount two_64 = ExactCount(std::uint64_t{1} << 32).times(std::uint64_t{1} << 32);
    struct Case {
        std::uint64_t above;
        double expected;
    } cases[] = {
        {0, 18446744073709551616.0},
        {2048, 18446744073709551616.0},         // a tie: to even, down
        {2049, 18446744073709555712.0},         // past the tie: up
        {4096 + 2048, 18446744073709559808.0},  // a tie: to even, up
    };
    for (const Case& c : cases) {
        ExactCount n = two_64;
        n.add(c.above);
        EXPECT_EQ(n.to_double(), c.expected) << c.above;
    }
    // Bits far below the top still decide a tie.
    ExactCount far = two_64.times(std::uint64_t{1} << 40);           // 2^104
    far.add(std::uint64_t{1} << 51);                                 // exactly half an ulp of 2^104
    EXPECT_EQ(far.to_double(), 20282409603651670423947251286016.0);  // tie to even: 2^104
    far.add(1);
    EXPECT_GT(far.to_double(), 20282409603651670423947251286016.0);
    ExactCount back = far;
    back.subtract(far);
    EXPECT_EQ(back.to_double(), 0.0);
}

}  // namespace
}  // namespace rebarcut
