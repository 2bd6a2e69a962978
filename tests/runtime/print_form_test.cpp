#include "runtime/print_form.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace rebarcut {
namespace {

struct PrintCase {
    Value value;
    const char* expected;
};

TEST(PrintForm, NumbersHaveASignPositionAndATrailingBlank) {
    const PrintCase cases[] = {
        {Value::empty(), ""},
        {18.0, " 18 "},
        {0.0, " 0 "},
        {-0.0, " 0 "},
        {-4.0, "-4 "},
        {1e20, " 1E+20 "},
        {0.5, " 0.5 "},
        {-0.25, "-0.25 "},
        {1e15, " 1E+15 "},
        {999999999999999.0, " 999999999999999 "},
        {1e-5, " 1E-05 "},
        {0.1 * 3, " 0.3 "},
        {2.35 * 7, " 16.45 "},
        {123456.789, " 123456.789 "},
        {1.0 / 3.0, " 0.333333333333333 "},
        {std::numeric_limits<double>::max(), " 1.79769313486232E+308 "},
        {std::numeric_limits<double>::denorm_min(), " 4.94065645841247E-324 "},
        {-1e100, "-1E+100 "},
    };
    for (const PrintCase& c : cases) {
        EXPECT_EQ(print_form(c.value), c.expected) << c.value.number();
    }
}

TEST(PrintForm, WholeNumberShortcutMatchesTheDoubleForm) {
    for (std::uint64_t n : {0ULL, 1ULL, 9ULL, 10ULL, 12345ULL, 999999999999999ULL,
                            1000000000000000ULL, 9007199254740993ULL, 18446744073709551615ULL}) {
        char a[max_print_form_size], b[max_print_form_size];
        const std::string whole(a, write_print_form(a, n));
        const std::string real(b, write_print_form(b, static_cast<double>(n)));
        EXPECT_EQ(whole, real) << n;
    }
}

TEST(PrintForm, AgreesWithPrintfOnManyValues) {
    // The print form is defined as "%.15G" of the magnitude; check the fast paths against it.
    std::uint64_t state = 12345;
    for (int i = 0; i < 20000; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const int kind = static_cast<int>(state >> 60);
        double x;
        if (kind < 5) {
            x = static_cast<double>(state >> (20 + kind * 6));
        } else if (kind < 10) {
            x = static_cast<double>(state >> 40) / 100.0;
        } else {
            std::uint64_t bits = state;
            std::memcpy(&x, &bits, sizeof x);
            if (!std::isfinite(x)) continue;
        }
        if (state & 1) x = -x;
        char expected[64];
        std::snprintf(expected, sizeof expected, "%s%.15G ", std::signbit(x) && x != 0 ? "-" : " ",
                      std::fabs(x));
        EXPECT_EQ(print_form(x), expected);
    }
}

}  // namespace
}  // namespace rebarcut
