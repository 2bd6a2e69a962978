#include "runtime/print_form_cache.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace rebarcut {
namespace {

std::string direct(double x) {
    char text[max_print_form_size];
    return std::string(text, write_print_form(text, x));
}

std::string cached(PrintFormCache& cache, double x) {
    char text[max_print_form_size];
    return std::string(text, cache.write(text, x));
}

TEST(PrintFormCache, GivesTheSameBytesFirstAndAgain) {
    // Signed zeros have different bits but one print form; the rest cover each shape of form.
    const double values[] = {0.0,
                             -0.0,
                             2.35,
                             2.35 * 3,
                             7.05,
                             0.1 * 3,
                             1.0 / 3.0,
                             1e15,
                             1e-5,
                             -4.25,
                             1e20,
                             std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::denorm_min(),
                             123456.789};
    PrintFormCache cache;
    for (int round = 0; round < 3; ++round) {
        for (double x : values) EXPECT_EQ(cached(cache, x), direct(x)) << x << " round " << round;
    }
    EXPECT_EQ(cache.size(), std::size(values));
}

TEST(PrintFormCache, PastItsCapacityItStillPrintsEveryNumber) {
    // Remnants of a list in units of 2.35: many more distinct values than it holds, twice over.
    PrintFormCache cache;
    std::vector<double> values;
    for (std::size_t i = 0; i < 3 * PrintFormCache::capacity; ++i) {
        values.push_back(static_cast<double>(i) * 2.35 + 0.05);
    }
    for (int round = 0; round < 2; ++round) {
        for (double x : values) ASSERT_EQ(cached(cache, x), direct(x)) << x;
    }
    EXPECT_EQ(cache.size(), PrintFormCache::capacity);
}

}  // namespace
}  // namespace rebarcut
