/*
 * Checks which failure stock_levels reports for a single stock, or that it reports none. The table
 * gives a stock length, its pieces and either the expected error kind and piece position or
 * whether any pattern exists. One loop runs every row and takes both outcomes, a returned
 * StockLevels and a thrown RunError.
 */
#include "search/stock_levels.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/run_error.h"

namespace rebarcut {
namespace {

// A literal run's levels start one inside the other with counts of 0; a level up to 2^53 or more
// never ends and a level below 0 makes no pass. Each failure is the first such a run meets.
TEST(StockLevels, FailsAsALiteralRunWouldFirst) {
    struct Case {
        const char* name;
        double stock;
        std::vector<double> pieces;
        bool fails;
        ErrorKind kind;
        int piece;          // the piece position named
        bool has_patterns;  // when it does not fail
    } cases[] = {
        {"a limit of 2^53 - 1 is counted", 9007199254740991.0, {1}, false, {}, 0, true},
        {"a limit of 2^53 never ends",
         9007199254740992.0,
         {1},
         true,
         ErrorKind::limit_too_large,
         1,
         true},
        {"an endless level before a negative one",
         1e17,
         {1, -1},
         true,
         ErrorKind::limit_too_large,
         1,
         true},
        {"a negative level before an endless one: nothing starts",
         1e17,
         {-1, 1},
         false,
         {},
         0,
         false},
        {"the innermost endless level is where the run stays",
         1e17,
         {1, 2, 3},
         true,
         ErrorKind::limit_too_large,
         3,
         true},
        {"a used length beyond the range among an endless level's first patterns",
         1.7e308,
         {1e290, 1e308, 1e308},
         true,
         ErrorKind::used_not_finite,
         3,
         true},
        {"a used length beyond the range that an endless level never reaches",
         1.7e308,
         {1e308, 1e290, 1e308},
         true,
         ErrorKind::limit_too_large,
         2,
         true},
        {"a used length beyond the range",
         1.7e308,
         {1e308, 9e307},
         true,
         ErrorKind::used_not_finite,
         2,
         true},
        {"a negative level leaves no pattern to sum",
         1.7e308,
         {1e308, 9e307, -1},
         false,
         {},
         0,
         false},
    };
    // With stock 1.7e308, pieces of 1e308 and 9e307 each fit once but overflow when summed, at
    // piece 2. In the rows with 1e290 the limit is 1.7e18, past 2^53. If that level is outermost,
    // the inner ones reach the overflow at its first count; if it lies between the two long
    // pieces, the outer one stays at 0 and the sum never grows that far.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            const StockLevels levels = stock_levels(1, c.stock, c.pieces, 1.0);
            // A row that should fail must not get here; the handler has the opposite check.
            EXPECT_FALSE(c.fails) << "no error";
            EXPECT_EQ(levels.has_patterns, c.has_patterns);
        } catch (const RunError& e) {
            EXPECT_TRUE(c.fails) << e.what();
            EXPECT_EQ(e.info().kind, c.kind) << e.what();
            // The position passed to stock_levels must come back in the error.
            EXPECT_EQ(e.info().stock_position, 1);
            EXPECT_EQ(e.info().piece_position, c.piece) << e.what();
        }
    }
}

}  // namespace
}  // namespace rebarcut
