#include "search/census.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/run_error.h"
#include "search/forecast.h"
#include "search/search_run.h"
#include "search/stock_levels.h"
#include "support/temp_folder.h"

namespace rebarcut {
namespace {

using testing::bar_list_text;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;

std::vector<double> from(double first, int count, double step) {
    std::vector<double> list;
    for (int i = 0; i < count; ++i) list.push_back(first + i * step);
    return list;
}

double smallest_of(const std::vector<double>& pieces) {
    double smallest = 1e20;
    for (double p : pieces) smallest = p < smallest ? p : smallest;
    return smallest;
}

/// The census's method for the first stock length of a list.
std::string method_of(const std::vector<double>& stocks, const std::vector<double>& pieces) {
    const StockLevels levels = stock_levels(1, stocks[0], pieces, smallest_of(pieces));
    return take_census(levels, pieces.size(), Encoding::utf8, nullptr).method;
}

struct ForecastCase {
    const char* name;
    std::vector<double> stocks, pieces;
    const char* method;  ///< of the first stock length
};

// Every forecast that says exact is the run's own count and its file's size to the byte; the
// others hold their proven lower bound. The cases take each way through the census.
TEST(Census, ForecastsAreTheRunsCountsAndBytes) {
    std::vector<double> past_50 = from(300, 50, 50);
    past_50.push_back(7);  // smallest at position 51: only sets the window
    std::vector<double> smallest_at_51 = from(2000, 50, 10);
    smallest_at_51.push_back(1999);
    const ForecastCase cases[] = {
        {"piece of 1 first, the others on a step of 500",
         {6000, 7000},
         {1, 1000, 1500, 2000, 2500},
         "exact, smallest piece eliminated"},
        {"piece of 1 first, no common divisor",
         {60},
         {1, 7, 11, 13},
         "exact, smallest piece eliminated"},
        {"smallest piece not first, no common divisor",
         {1000},
         {301, 457, 89, 233},
         "exact, smallest piece eliminated"},
        {"smallest piece twice", {200}, {40, 25, 25, 60}, "exact, smallest piece eliminated"},
        {"the smallest piece alone", {1000}, {7}, "exact, smallest piece eliminated"},
        {"counts of two and three digits", {250}, {3, 1, 7}, "exact, smallest piece eliminated"},
        {"the smallest piece past position 50", {1000}, past_50, "exact"},
        {"the smallest piece at 51, the window as wide as the pieces' step",
         {2100},
         smallest_at_51,
         "exact"},
        {"stock shorter than the smallest piece", {5}, {7, 9}, "exact"},
        // The pieces besides the 1 have few patterns but no common divisor: a table would have
        // the stock's 10^7 units.
        {"a piece of 1 among five long ones in 10^7",
         {1e7},
         {1, 1538461, 1538561, 1538661, 1538761, 1538861},
         "exact, counted one by one"},
        {"five long pieces, the smallest of them last, in 10^7",
         {1e7, 9999999},
         {1538861, 1538761, 1538661, 1538561, 1538461},
         "exact, counted one by one"},
        {"lengths in tenths", {120.5, 99.5}, {10.5, 12, 7.5, 33.3}, "decimal grid"},
        {"lengths in hundredths", {12, 9}, {0.37, 1.25, 2.4, 3.15}, "decimal grid"},
    };
    for (const ForecastCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(method_of(c.stocks, c.pieces), c.method);
        for (const Encoding encoding : {Encoding::utf8, Encoding::big5}) {
            TempFolder folder;
            write_file(folder / "TRAVONIK.CSV", bar_list_text(c.stocks, c.pieces));
            RunSettings settings = settings_for_data_dir(folder.path());
            settings.encoding = encoding;
            RunProgress progress;
            const RunCounts counts = run_search(settings, progress);
            const auto bytes = static_cast<double>(read_file(folder / "MORVA.SLU").size());
            const Forecast& f = counts.forecast;
            ASSERT_TRUE(f.known);
            EXPECT_EQ(f.exact, std::string(c.method).starts_with("exact"));
            if (f.exact) {
                EXPECT_EQ(f.valid_exact.to_string(), std::to_string(counts.valid));
                EXPECT_EQ(f.bytes_exact.to_string(),
                          std::to_string(read_file(folder / "MORVA.SLU").size()));
                EXPECT_EQ(f.valid, static_cast<double>(counts.valid));
                EXPECT_EQ(f.bytes, bytes);
            }
            EXPECT_LE(f.valid_at_least, static_cast<double>(counts.valid));
            EXPECT_LE(f.bytes_at_least, bytes);
            EXPECT_GE(f.valid, f.valid_at_least);
        }
    }
}

// The elimination of the smallest piece reaches lists whose table of all levels would not fit:
// a stock of 10^7 with a piece of 1 first among rebar lengths in steps of 500 is a table of 20001
// entries. Its count agrees with the one of all levels on a stock small enough for both.
TEST(Census, EliminationGivesTheCountOfAllLevels) {
    const std::vector<double> pieces = [] {
        std::vector<double> p = from(1000, 25, 500);
        p.insert(p.begin(), 1);
        return p;
    }();
    for (const double stock : {2000.0, 4999.0, 30000.0}) {
        SCOPED_TRACE(stock);
        const StockLevels levels = stock_levels(1, stock, pieces, 1);
        ReachTable reach;  // asking for the reach table counts every level
        const StockCensus all = take_census(levels, pieces.size(), Encoding::utf8, &reach);
        const StockCensus eliminated = take_census(levels, pieces.size(), Encoding::utf8, nullptr);
        EXPECT_STREQ(all.method, "exact");
        EXPECT_STREQ(eliminated.method, "exact, smallest piece eliminated");
        EXPECT_TRUE(all.valid == eliminated.valid);
        EXPECT_TRUE(all.bytes == eliminated.bytes);
    }
    const StockLevels big = stock_levels(1, 1e7, pieces, 1);
    const StockCensus c = take_census(big, pieces.size(), Encoding::utf8, nullptr);
    EXPECT_TRUE(c.exact);
    EXPECT_EQ(c.valid.to_string(), "66707943236280121245980266757258935733261348321696461859");
}

// Lists beyond every exact table are estimates with proven bounds around them.
TEST(Census, EstimatesLieWithinTheirBounds) {
    struct Case {
        const char* name;
        double stock;
        std::vector<double> pieces;
        const char* method;
        double least_at_least;  ///< the lower bound is at least this
        double spread;          ///< the upper bound over the lower is at most this
    };
    const Case cases[] = {
        {"thirty near-equal pieces in 10^8", 1e8, from(100, 30, 1), "coarse grid", 1e120, 1e10},
        {"fifty pieces of no common step in 10^8", 1e8, from(1001, 50, 7), "coarse grid", 1e100,
         1e20},
        // Counts of 560 bits: wide ones would take 128 MB, doubles 8. Within a hair both ways.
        {"fifty short pieces in 2^20", 1048576, from(1, 50, 1), "doubles", 1e160,
         1 + 1.0 / (1 << 18)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StockLevels levels = stock_levels(1, c.stock, c.pieces, smallest_of(c.pieces));
        const StockCensus census = take_census(levels, c.pieces.size(), Encoding::utf8, nullptr);
        EXPECT_FALSE(census.exact);
        EXPECT_STREQ(census.method, c.method);
        EXPECT_LE(census.valid_at_most, census.valid_at_least * c.spread);
        EXPECT_GE(census.valid_at_least, c.least_at_least);
        EXPECT_LE(census.valid_at_least, census.valid_about);
        EXPECT_LE(census.valid_about, census.valid_at_most);
        EXPECT_GT(census.bytes_at_least, census.valid_at_least * 100);
    }
}

// The sub-box bound: with counts in multiples of 1 it is the count itself (in doubles), with
// coarser multiples fewer patterns but never more than the run writes.
TEST(Census, TheSubBoxBoundIsTheCountOnTheFullBoxAndBelowItElsewhere) {
    const auto filled = [](std::vector<double> pieces, double filler, double last) {
        while (pieces.size() < 50) pieces.push_back(filler);
        pieces.push_back(last);
        return pieces;
    };
    const ForecastCase cases[] = {
        {"the smallest piece past position 50", {2000}, filled(from(300, 10, 50), 5000, 7), ""},
        {"the smallest piece at 51, the window as wide as the pieces' step",
         {2100},
         filled(from(2000, 10, 10), 3000, 1999),
         ""},
        {"the smallest piece enumerated", {250}, {3, 1, 7}, ""},
        {"the smallest piece not first", {1000}, {301, 457, 89, 233}, ""},
        {"one piece", {1000}, {7}, ""},
        {"even pieces, an odd stock, remnants below 1: none valid",
         {21},
         filled({2, 4, 6, 8, 10}, 1000, 1),
         ""},
    };
    for (const ForecastCase& c : cases) {
        SCOPED_TRACE(c.name);
        const StockLevels levels = stock_levels(1, c.stocks[0], c.pieces, smallest_of(c.pieces));
        const StockCensus census = take_census(levels, c.pieces.size(), Encoding::utf8, nullptr);
        ASSERT_TRUE(census.exact);
        const double valid = census.valid.to_double();
        const double full = sub_box_valid_at_least(levels, 1 << 20);
        EXPECT_LE(full, valid);
        EXPECT_GE(full, valid * (1 - 1e-5));
        for (const std::int64_t entries : {1, 3, 16, 100}) {
            EXPECT_LE(sub_box_valid_at_least(levels, entries), valid) << entries;
        }
    }
}

// A run whose estimate's lower bound cannot fit on the disk fails before it writes anything,
// with the estimate and the bound in the message; an estimate whose bound is 0 (lengths on no
// short decimal grid) leaves the run to the disk.
TEST(Census, TheDiskGuardRefusesOnALowerBound) {
    const std::vector<std::pair<const char*, std::string>> lists{
        {"whole lengths, coarse grid", bar_list_text({1e8}, from(100, 30, 1))},
        {"lengths in tenths", bar_list_text({3000.5}, from(10.5, 30, 1))},
        {"whole lengths, the smallest past position 50",
         bar_list_text({1e9},
                       [] {
                           std::vector<double> pieces = from(1000, 50, 100);
                           pieces.push_back(1);
                           return pieces;
                       }())},
    };
    for (const auto& [name, text] : lists) {
        SCOPED_TRACE(name);
        TempFolder folder;
        write_file(folder / "TRAVONIK.CSV", text);
        write_file(folder / "MORVA.SLU", "previous\r\n");
        RunProgress progress;
        try {
            run_search(settings_for_data_dir(folder.path()), progress);
            ADD_FAILURE() << "the run started";
        } catch (const RunError& e) {
            EXPECT_EQ(e.info().kind, ErrorKind::disk_too_small);
            EXPECT_TRUE(e.info().estimated);
            EXPECT_GT(e.info().bytes_at_least, e.info().free_bytes);
            EXPECT_NE(std::string(e.what()).find("at least"), std::string::npos) << e.what();
        }
        EXPECT_EQ(read_file(folder / "MORVA.SLU"), "previous\r\n");
        EXPECT_EQ(folder.entries(), (std::vector<std::string>{"MORVA.SLU", "TRAVONIK.CSV"}));
    }
    const std::vector<double> hair(10, 1.0000000001);
    const Forecast f = forecast_run({100}, hair, hair[0], Encoding::utf8);
    EXPECT_FALSE(f.exact);
    EXPECT_GT(f.valid, 1e12);
    EXPECT_EQ(f.valid_at_least, 0.0);
}

}  // namespace
}  // namespace rebarcut
