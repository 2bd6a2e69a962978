/*
 * Runs the whole search on small bar lists in temporary folders and checks the solution file, the
 * counts and the progress it leaves. Tests that need only the result go through run_in_folder,
 * which writes the list as TRAVONIK.CSV, lets run_search write MORVA.SLU and returns its text with
 * the counts as an Outcome. The expected values stand in the tests, and one table is also compared
 * with blind_search over the same list. Tests of failures call run_search directly, because they
 * look at the folder, the thrown RunError or the RunProgress after the run has ended.
 */
#include "search/search_run.h"

#include <gtest/gtest.h>

#include <cmath>

#include "files/bar_list.h"
#include "runtime/print_form.h"
#include "runtime/run_error.h"
#include "search/blind_enumerator.h"
#include "support/temp_folder.h"

namespace rebarcut {
namespace {

using testing::read_file;
using testing::TempFolder;
using testing::write_file;

// The header for piece lengths 3 and 4. A number is printed with a blank or a minus sign in front
// and a blank behind, so 3 gives " 3 " and -4 gives "-4 "; the expected lines below depend on
// these blanks.
const std::string header_34 = "組合編號: 3 : 4 :殘料長度:供給尺寸\r\n";

// The fields of bars are the number of stock lengths, the stock lengths, the number of piece
// lengths and the piece lengths: "2,10,7,2,3,4" holds stocks 10 and 7 and pieces 3 and 4.
struct RunCase {
    const char* name;
    std::string bars;
    // For each stock, the product over the pieces of floor(stock / piece) + 1, summed over the
    // stocks. Stock 10 with pieces 3 and 4 gives 4 * 3 = 12, stock 7 gives 3 * 2 = 6, together 18.
    // The floor goes down for negatives too: 10 / -4 gives -3, a factor of -2.
    double total;
    // The patterns the enumeration passes through. It differs from the total when a limit is
    // negative (a total of -8 with 0 examined) or when a piece stands past position 50, which
    // counts in the total alone.
    double examined;
    std::uint64_t valid;
    std::string solution;  ///< empty: only checked against the blind search
};

struct Outcome {
    RunCounts counts;
    std::string solution;
};

// For runs that are meant to succeed: a RunError passes straight through to the test. The solution
// is read into a string before the return, because the folder and its files go away with the local
// TempFolder.
Outcome run_in_folder(const std::string& bars, Encoding encoding = Encoding::utf8) {
    TempFolder folder;
    write_file(folder / "TRAVONIK.CSV", bars);
    RunSettings settings = settings_for_data_dir(folder.path());
    settings.encoding = encoding;
    RunProgress progress;
    Outcome outcome;
    outcome.counts = run_search(settings, progress);
    outcome.solution = read_file(folder / "MORVA.SLU");
    // The result must be the only new entry, so a helper file left behind by the run fails here.
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"MORVA.SLU", "TRAVONIK.CSV"}));
    // The progress is what another thread would watch; once the run is over it must have arrived
    // at the returned counts.
    EXPECT_EQ(progress.total.load(), outcome.counts.total);
    EXPECT_EQ(progress.examined.load(), outcome.counts.examined);
    EXPECT_EQ(progress.valid.load(), outcome.counts.valid);
    return outcome;
}

// Stock 3, fifty pieces of 5 and ten of 1.5. No 5 fits, so the one pattern is all zeros, and its
// remnant of 3 is not below the smallest piece, 1.5.
std::string sixty_pieces() {
    std::string s = "1,3,60";
    for (int i = 0; i < 60; ++i) s += i < 50 ? ",5" : ",1.5";
    return s;
}

// Stock, fifty pieces of 5 (none fits) and a 51st piece that only sets the smallest.
std::string fifty_fives_and(const std::string& stock, const std::string& last) {
    std::string s = "1," + stock + ",51";
    for (int i = 0; i < 50; ++i) s += ",5";
    return s + "," + last;
}
// The header that goes with fifty_fives_and. The caller passes the same text for the last piece to
// both, which works while that text is also its print form, as with 1.5 and 2.
std::string fifty_fives_header(const std::string& last) {
    std::string s = "組合編號:";
    for (int i = 0; i < 50; ++i) s += " 5 :";
    return s + " " + last + " :殘料長度:供給尺寸\r\n";
}

// Stock 14050, fifty pieces 1000 to 5900 in steps of 100 and a 1 at position 51: no pattern is
// valid, and the examined count is 163618657849389238940860416000000000, far past 2^64.
TEST(SearchRun, TheExaminedCountIsExactPastTwoToTheSixtyFour) {
    // Every length that gets cut is a multiple of 100, so a remnant of 14050 is at least 50 away
    // from 0 and can never lie from 0 up to the smallest piece, 1. The 1 itself stands past
    // position 50: it sets the smallest piece and is not cut.
    std::string bars = "1,14050,51";
    for (int p = 1000; p <= 5900; p += 100) {
        bars += ',';
        bars += std::to_string(p);
    }
    bars += ",1";
    const Outcome outcome = run_in_folder(bars);
    // Compares the whole double. The print form on the next line keeps 15 digits and would not
    // show an error in the last bits.
    EXPECT_EQ(outcome.counts.examined, 163618657849389238940860416000000000.0);
    EXPECT_EQ(print_form(outcome.counts.examined), " 1.63618657849389E+35 ");
    EXPECT_EQ(outcome.counts.valid, 0u);
    EXPECT_TRUE(outcome.counts.forecast.exact);
    EXPECT_EQ(outcome.counts.forecast.valid, 0.0);
}

std::string repeated(const std::string& field, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += "," + field;
    return s;
}

// Every failure is the first that the phases meet in their order: the combination total, stock
// by stock and piece by piece, before any stock's levels, then the levels stock by stock.
TEST(SearchRun, FailuresComeInTheOrderOfThePhases) {
    struct Case {
        const char* name;
        std::string bars;
        ErrorKind kind;
        // A stock of 0 means the position is not compared, as a zero piece is no one stock's
        // fault. A piece of 0 is compared: the sum over the stocks fails after the pieces, at no
        // piece of its own.
        int stock, piece;
    } cases[] = {
        {"the total of stock 1 overflows before the quotient of stock 2",
         "2,1,1e300,60" + repeated("2e-10", 60), ErrorKind::total_not_finite, 1, 32},
        {"a zero piece before a later piece's quotient", "2,1e300,1,3,1e-300,0,1",
         ErrorKind::quotient_not_finite, 1, 1},
        {"a zero piece of stock 1 before anything of stock 2", "2,1,1e300,2,0,1e-300",
         ErrorKind::zero_piece, 0, 1},
        {"the sum of two stocks' products overflows", "2,1.5e308,1.5e308,1,1",
         ErrorKind::total_not_finite, 2, 0},
        {"the total before any stock's levels", "3,1e16,1.5e308,1.5e308,1,1",
         ErrorKind::total_not_finite, 3, 0},
        {"stock 1's levels before stock 2's", "2,1e16,1e17,1,1", ErrorKind::limit_too_large, 1, 1},
        {"a used length beyond the range at stock 1", "2,1.7e308,1,2,1e308,9e307",
         ErrorKind::used_not_finite, 1, 2},
    };
    // In the first case each factor is about 1 / 2e-10 = 5e9: 31 of them make about 4.7e300 and
    // the 32nd goes past 1.8e308, hence piece 32. In the second, 1e300 / 1e-300 overflows at piece
    // 1 before the zero at piece 2 is met.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        write_file(folder / "TRAVONIK.CSV", c.bars);
        RunProgress progress;
        try {
            run_search(settings_for_data_dir(folder.path()), progress);
            ADD_FAILURE() << "the run did not fail";
        } catch (const RunError& e) {
            EXPECT_EQ(e.info().kind, c.kind) << e.what();
            if (c.stock > 0) {
                EXPECT_EQ(e.info().stock_position, c.stock) << e.what();
            }
            EXPECT_EQ(e.info().piece_position, c.piece) << e.what();
        }
    }
}

// A pattern is valid when its remnant is not negative and is below the smallest piece. Stock 3
// with pieces 3 and 4 shows the edge: cutting nothing leaves 3, which is not below 3, while one
// piece of 3 leaves 0, so one of the two patterns counts. With no pieces there is no upper bound,
// and stock 10 is its own remnant.
TEST(SearchRun, TableOfBarLists) {
    const RunCase cases[] = {
        {"worked example", "2,10,7,2,3,4", 18, 18, 5,
         header_34 + "組合 1 : 0 : 2 : 2 : 10 \r\n"
                     "組合 2 : 2 : 1 : 0 : 10 \r\n"
                     "組合 3 : 3 : 0 : 1 : 10 \r\n"
                     "組合 4 : 1 : 1 : 0 : 7 \r\n"
                     "組合 5 : 2 : 0 : 1 : 7 \r\n"},
        {"no stock lengths", "0,2,3,4", 0, 0, 0, header_34},
        {"no stock lengths with a zero piece: no division is made", "0,2,0,4", 0, 0, 0,
         "組合編號: 0 : 4 :殘料長度:供給尺寸\r\n"},
        {"no piece lengths", "2,10,-1,0", 2, 2, 1,
         "組合編號:殘料長度:供給尺寸\r\n組合 1 : 10 : 10 \r\n"},
        {"stock shorter than every piece", "1,2,2,3,4", 1, 1, 1,
         header_34 + "組合 1 : 0 : 0 : 2 : 2 \r\n"},
        {"stock of 0", "1,0,2,3,4", 1, 1, 1, header_34 + "組合 1 : 0 : 0 : 0 : 0 \r\n"},
        {"stock equal to the smallest piece", "1,3,2,3,4", 2, 2, 1,
         header_34 + "組合 1 : 1 : 0 : 0 : 3 \r\n"},
        {"equal pieces are two positions", "1,10,2,3,3", 16, 16, 4,
         "組合編號: 3 : 3 :殘料長度:供給尺寸\r\n"
         "組合 1 : 0 : 3 : 1 : 10 \r\n組合 2 : 1 : 2 : 1 : 10 \r\n"
         "組合 3 : 2 : 1 : 1 : 10 \r\n組合 4 : 3 : 0 : 1 : 10 \r\n"},
        {"a negative piece: no pattern, a negative total", "1,10,2,3,-4", -8, 0, 0,
         "組合編號: 3 :-4 :殘料長度:供給尺寸\r\n"},
        {"a negative stock with positive pieces", "1,-5,1,2", -2, 0, 0, ""},
        {"a negative stock and a negative piece", "1,-7,2,-2,-3", 12, 12, 0, ""},
        {"a negative smallest piece: no remnant can be valid", "1,-7,2,-2,-3", 12, 12, 0,
         "組合編號:-2 :-3 :殘料長度:供給尺寸\r\n"},
        {"fractional lengths round in the documented order", "1,1,3,0.1,0.2,0.3", 0, 0, 0, ""},
        {"fractional multiples", "2,12.5,7.05,3,2.35,0.1,1.2", 0, 0, 0, ""},
        {"the valid count runs on across stocks", "3,7,7,8,2,3,4", 0, 0, 0, ""},
        {"sixty pieces: 51 to 60 are never enumerated", sixty_pieces(), 2, 1, 0, ""},
        {"stock 1.5, fifty pieces of 5 and a 51st of 1.5: a remnant equal to the smallest",
         fifty_fives_and("1.5", "1.5"), 2, 1, 0, fifty_fives_header("1.5")},
        {"stock 1.5, fifty pieces of 5 and a 51st of 2: the remnant is valid",
         fifty_fives_and("1.5", "2"), 1, 1, 1,
         fifty_fives_header("2") + "組合 1 :" +
             [] {
                 // Fifty cells of 0 for the enumerated positions. The lone colon added after them
                 // is the empty cell of the piece at position 51.
                 std::string cells;
                 for (int i = 0; i < 50; ++i) cells += " 0 :";
                 return cells;
             }() +
             ": 1.5 : 1.5 \r\n"},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = run_in_folder(c.bars);
        // With an empty solution the numbers of the row are not compared either; such a row rests
        // on the blind search below.
        if (!c.solution.empty()) {
            EXPECT_EQ(outcome.solution, c.solution);
            EXPECT_EQ(outcome.counts.total, c.total);
            EXPECT_EQ(outcome.counts.examined, c.examined);
            EXPECT_EQ(outcome.counts.valid, c.valid);
        }
        // Every case also agrees with the literal blind search.
        TempFolder folder;
        write_file(folder / "TRAVONIK.CSV", c.bars);
        // The lengths are parsed from the same text instead of being typed in again, so both
        // searches work on the same fractions.
        const BarList bars = read_bar_list(folder / "TRAVONIK.CSV", "TRAVONIK.CSV");
        const testing::BlindResult blind = testing::blind_search(bars.stocks, bars.pieces);
        // An ASSERT, since the result of a blind search that failed is nothing to compare with; it
        // ends the whole test, not just this case.
        ASSERT_FALSE(blind.failed);
        EXPECT_EQ(outcome.solution, blind.solution_file);
        EXPECT_EQ(outcome.counts.total, blind.total);
        EXPECT_EQ(outcome.counts.examined, blind.examined);
        EXPECT_EQ(static_cast<double>(outcome.counts.valid), blind.valid);
    }
}

TEST(SearchRun, SixtyPiecesLeaveEmptyCellsPastFifty) {
    // Positions 51 to 60 take part in the smallest piece, the header and the total, never in the
    // enumeration: their cells in a solution line are empty.
    std::string bars = "1,3,60,2";
    // Position 1 is the 2 already in the text, positions 2 to 50 are 5 and positions 51 to 60 are
    // 1.5.
    for (int i = 2; i <= 60; ++i) bars += i <= 50 ? ",5" : ",1.5";
    const Outcome outcome = run_in_folder(bars);
    // The factors are floor(3 / 2) + 1 = 2 for the first piece, 1 for each 5 and floor(3 / 1.5) +
    // 1 = 3 for each of the last ten.
    EXPECT_EQ(outcome.counts.total, 2 * std::pow(3.0, 10));
    // Only the 2 can vary, from 0 to 1. Cutting none leaves 3, too much for a smallest piece of
    // 1.5; cutting one leaves 1, the single valid pattern.
    EXPECT_EQ(outcome.counts.examined, 2);
    EXPECT_EQ(outcome.counts.valid, 1u);
    std::string line = "組合 1 : 1 :";
    for (int i = 2; i <= 50; ++i) line += " 0 :";
    line += std::string(10, ':') + " 1 : 3 \r\n";
    // Skips the header, which ends at the first line break, so that only the pattern's line is
    // compared.
    EXPECT_EQ(outcome.solution.substr(outcome.solution.find("\r\n") + 2), line);
}

TEST(SearchRun, HugeLimitsAreSearchedNotStepped) {
    // Ten billion patterns and more per stock; a blind search would step through every one.
    const RunCase cases[] = {
        {"huge limit at the last level", "1,1e9,3,3e8,4e8,1", 12000000012, 12000000012, 8,
         "組合編號: 300000000 : 400000000 : 1 :殘料長度:供給尺寸\r\n"
         "組合 1 : 0 : 0 : 1000000000 : 0 : 1000000000 \r\n"
         "組合 2 : 0 : 1 : 600000000 : 0 : 1000000000 \r\n"
         "組合 3 : 0 : 2 : 200000000 : 0 : 1000000000 \r\n"
         "組合 4 : 1 : 0 : 700000000 : 0 : 1000000000 \r\n"
         "組合 5 : 1 : 1 : 300000000 : 0 : 1000000000 \r\n"
         "組合 6 : 2 : 0 : 400000000 : 0 : 1000000000 \r\n"
         "組合 7 : 2 : 1 : 0 : 0 : 1000000000 \r\n"
         "組合 8 : 3 : 0 : 100000000 : 0 : 1000000000 \r\n"},
        {"huge limit at the first level", "1,1e9,3,1,3e8,4e8", 12000000012, 12000000012, 8,
         "組合編號: 1 : 300000000 : 400000000 :殘料長度:供給尺寸\r\n"
         "組合 1 : 0 : 2 : 1 : 0 : 1000000000 \r\n"
         "組合 2 : 100000000 : 3 : 0 : 0 : 1000000000 \r\n"
         "組合 3 : 200000000 : 0 : 2 : 0 : 1000000000 \r\n"
         "組合 4 : 300000000 : 1 : 1 : 0 : 1000000000 \r\n"
         "組合 5 : 400000000 : 2 : 0 : 0 : 1000000000 \r\n"
         "組合 6 : 600000000 : 0 : 1 : 0 : 1000000000 \r\n"
         "組合 7 : 700000000 : 1 : 0 : 0 : 1000000000 \r\n"
         "組合 8 : 1000000000 : 0 : 0 : 0 : 1000000000 \r\n"},
        {"an examined count past 2^53 is exact, where adding 1.0 would stall",
         "1,1e15,3,3e14,4e14,1", 12000000000000012.0, 12000000000000012.0, 8, ""},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = run_in_folder(c.bars);
        // Here an empty solution skips only the file; the counts are compared for every row.
        if (!c.solution.empty()) {
            EXPECT_EQ(outcome.solution, c.solution);
        }
        EXPECT_EQ(outcome.counts.total, c.total);
        EXPECT_EQ(outcome.counts.examined, c.examined);
        EXPECT_EQ(outcome.counts.valid, c.valid);
    }
}

TEST(SearchRun, SecondRunGivesTheSameFileAndCounts) {
    TempFolder folder;
    write_file(folder / "TRAVONIK.CSV", "2,10,7,2,3,4");
    const RunSettings settings = settings_for_data_dir(folder.path());
    // A progress of its own for each run, so that the second starts from fresh counters while the
    // folder already holds the first result.
    RunProgress first, second;
    const RunCounts a = run_search(settings, first);
    const std::string file_a = read_file(folder / "MORVA.SLU");
    const RunCounts b = run_search(settings, second);
    EXPECT_EQ(read_file(folder / "MORVA.SLU"), file_a);
    EXPECT_EQ(a.valid, b.valid);
    EXPECT_EQ(a.examined, b.examined);
}

TEST(SearchRun, Big5Encoding) {
    // Stock 3 and one piece of 3 give one valid line: one piece cut, remnant 0. The labels are
    // given as raw bytes, while digits, colons and line ends are the same as in UTF-8.
    const Outcome outcome = run_in_folder("1,3,1,3", Encoding::big5);
    EXPECT_EQ(outcome.solution,
              "\xB2\xD5\xA6\x58\xBD\x73\xB8\xB9: 3 :\xB4\xDD\xAE\xC6\xAA\xF8\xAB\xD7:"
              "\xA8\xD1\xB5\xB9\xA4\xD8\xA4\x6F\r\n\xB2\xD5\xA6\x58 1 : 1 : 0 : 3 \r\n");
}

struct FailureCase {
    const char* name;
    std::string bars;
    std::string message;  ///< after the folder's path
};

// The cases fail at different stages, from reading the list to checking the levels. Columns count
// from 1: in "2,10,7,2,3,abc" the text starts at column 12.
TEST(SearchRun, FailuresLeaveThePreviousSolutionFileAsItWas) {
    const FailureCase cases[] = {
        {"text", "2,10,7,2,3,abc", "TRAVONIK.CSV:1:12: \"abc\" is not a number"},
        {"ends early", "2,10,7,2,3",
         "TRAVONIK.CSV: the bar list ends after 5 fields; the piece list needs 1 more"},
        {"zero piece", "1,10,2,3,0",
         "TRAVONIK.CSV:1:10: piece length 2 is 0; no stock length can be divided by it"},
        {"negative zero piece", "1,10,2,-0,3",
         "TRAVONIK.CSV:1:8: piece length 1 is 0; no stock length can be divided by it"},
        {"quotient not finite", "1,1e300,1,1e-300",
         "TRAVONIK.CSV: stock length 1, piece length 1: the stock length divided by the piece "
         "length is too large"},
        {"total not finite", "1,1e200,2,1e-100,1e-100",
         "TRAVONIK.CSV: the combination total is too large (beyond the range of numbers)"},
        {"used length not finite", "1,-1.5e308,2,-1e308,-1e308",
         "TRAVONIK.CSV: stock length 1, piece length 2: the used length of a pattern is beyond the "
         "range of numbers"},
        {"limit too large to count", "1,1e17,1,1",
         "TRAVONIK.CSV: stock length 1, piece length 1: the stock length holds too many pieces of "
         "this length to count"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        write_file(folder / "TRAVONIK.CSV", c.bars);
        // An old result has to be there first, or a run that emptied or replaced it before failing
        // would go unnoticed.
        write_file(folder / "MORVA.SLU", "previous result\r\n");
        RunProgress progress;
        try {
            run_search(settings_for_data_dir(folder.path()), progress);
            ADD_FAILURE() << "no error";
        } catch (const RunError& e) {
            // Compares the full message, which begins with the path of the input file inside this
            // folder.
            EXPECT_EQ(e.what(), (folder.path() / c.message).string());
        }
        EXPECT_EQ(read_file(folder / "MORVA.SLU"), "previous result\r\n");
        EXPECT_EQ(folder.entries(), (std::vector<std::string>{"MORVA.SLU", "TRAVONIK.CSV"}));
    }
}

TEST(SearchRun, AFailureLeavesTheProgressWhereTheRunGotTo) {
    TempFolder folder;
    // Stock length 1 is searched (one pattern, valid); stock length 2 then fails.
    write_file(folder / "TRAVONIK.CSV", "2,10,1.5e308,2,1e308,1e308");
    RunProgress progress;
    try {
        run_search(settings_for_data_dir(folder.path()), progress);
        ADD_FAILURE() << "no error";
    } catch (const RunError& e) {
        EXPECT_EQ(e.info().kind, ErrorKind::used_not_finite);
        EXPECT_EQ(e.info().stock_position, 2);
    }
    // The total is known before the first stock is searched, so it stays published although a
    // later stock fails. It is 1 for stock 10 plus 2 * 2 for stock 1.5e308, which makes 5.
    EXPECT_TRUE(progress.total_known.load());
    EXPECT_EQ(progress.total.load(), 5.0);
    EXPECT_TRUE(progress.examined_started.load());
    // The one pattern of stock 10 cuts nothing and leaves 10, far below 1e308, so it is examined
    // and valid. Stock 2 adds nothing: two pieces of 1e308 overflow the used length.
    EXPECT_EQ(progress.examined.load(), 1.0);
    EXPECT_EQ(progress.valid.load(), 1u);
}

TEST(SearchRun, AStopRequestEndsTheRunAndKeepsThePreviousFile) {
    TempFolder folder;
    write_file(folder / "TRAVONIK.CSV", "1,100,5,1,2,3,4,5");
    write_file(folder / "MORVA.SLU", "previous");
    RunProgress progress;
    // Set before the run starts, so the outcome does not depend on timing.
    progress.stop_requested = true;
    try {
        run_search(settings_for_data_dir(folder.path()), progress);
        ADD_FAILURE() << "no error";
    } catch (const RunError& e) {
        EXPECT_EQ(e.info().kind, ErrorKind::stopped);
    }
    EXPECT_EQ(read_file(folder / "MORVA.SLU"), "previous");
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"MORVA.SLU", "TRAVONIK.CSV"}));
}

TEST(SearchRun, AMissingFolderFailsClearly) {
    TempFolder folder;
    RunProgress progress;
    try {
        // A name inside a fresh folder cannot exist yet, so opening the list must fail with the
        // system's reason for a missing file.
        run_search(settings_for_data_dir(folder / "nowhere"), progress);
        ADD_FAILURE() << "no error";
    } catch (const RunError& e) {
        EXPECT_EQ(e.what(), (folder / "nowhere" / "TRAVONIK.CSV").string() +
                                ": cannot open: No such file or directory");
    }
}

// The approval is asked once, with the forecast, before the first line and before any count is
// published; a no leaves the old file and the counts as they were.
TEST(SearchRun, AsksForApprovalBeforeItsFirstLine) {
    for (const bool go : {false, true}) {
        SCOPED_TRACE(go ? "approved" : "refused");
        TempFolder folder;
        write_file(folder / "TRAVONIK.CSV", "2,10,7,2,3,4");
        write_file(folder / "MORVA.SLU", "previous");
        RunProgress progress;
        // Keeps each forecast it is called with, so the test can check both the number of calls
        // and what was announced.
        std::vector<Forecast> asked;
        const WriteApproval approve = [&](const Forecast& forecast) {
            asked.push_back(forecast);
            EXPECT_FALSE(progress.total_known.load());
            EXPECT_FALSE(progress.examined_started.load());
            return go;
        };
        try {
            const RunCounts counts =
                run_search(settings_for_data_dir(folder.path()), progress, approve);
            // Reached only when the run returns, so it fails the refused pass; the check at the
            // top of the handler does the same for the approved one.
            EXPECT_TRUE(go) << "no error";
            EXPECT_EQ(counts.valid, 5u);
            // An exact forecast must give the size of the written file to the byte.
            EXPECT_EQ(static_cast<double>(read_file(folder / "MORVA.SLU").size()),
                      asked.at(0).bytes);
        } catch (const RunError& e) {
            EXPECT_FALSE(go) << e.what();
            EXPECT_EQ(e.info().kind, ErrorKind::stopped);
            EXPECT_EQ(read_file(folder / "MORVA.SLU"), "previous");
            EXPECT_FALSE(progress.total_known.load());
            EXPECT_EQ(progress.valid.load(), 0u);
        }
        // An ASSERT, because the lines below read the first forecast.
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_TRUE(asked[0].exact);
        EXPECT_EQ(asked[0].valid, 5.0);
        EXPECT_EQ(folder.entries(), (std::vector<std::string>{"MORVA.SLU", "TRAVONIK.CSV"}));
    }
}

}  // namespace
}  // namespace rebarcut
