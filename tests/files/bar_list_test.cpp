#include "files/bar_list.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "runtime/path_text.h"
#include "runtime/run_error.h"
#include "support/temp_folder.h"

namespace rebarcut {
namespace {

BarList read_text(const std::string& text) {
    // A real file (not fmemopen, which Windows lacks), read as the program reads one.
    const testing::TempFolder folder;
    testing::write_file(folder / "TRAVONIK.CSV", text);
    std::FILE* f = std::fopen(path_text(folder / "TRAVONIK.CSV").c_str(), "rb");
    if (f == nullptr) throw std::runtime_error("cannot open the test's bar list");
    BarList bars;
    try {
        bars = read_bar_list(f, "TRAVONIK.CSV");
    } catch (...) {
        std::fclose(f);
        throw;
    }
    std::fclose(f);
    return bars;
}

std::string error_of(const std::string& text) {
    try {
        read_text(text);
    } catch (const RunError& e) {
        return e.what();
    }
    return "no error";
}

std::string numbers(int count, const char* each) {
    std::string s;
    for (int i = 0; i < count; ++i) s += std::string(each) + ",";
    return s;
}

struct ReadCase {
    const char* name;
    std::string text;
    std::vector<double> stocks;
    std::vector<double> pieces;
};

TEST(BarList, ReadsTheFourSectionsWhateverTheLayout) {
    const ReadCase cases[] = {
        {"worked example", "2,10,7,2,3,4", {10, 7}, {3, 4}},
        {"one per line, CR LF", "2\r\n10\r\n7\r\n2\r\n3\r\n4\r\n", {10, 7}, {3, 4}},
        {"blank lines, blanks, tabs and trailing commas",
         "2,,\n\n 10 ,\t7,,,\n2\n3,4,,\n",
         {10, 7},
         {3, 4}},
        {"byte order mark",
         "\xEF\xBB\xBF"
         "2,10,7,2,3,4",
         {10, 7},
         {3, 4}},
        {"quoted fields", "\"2\",\"10\",7,2,\"3\",4", {10, 7}, {3, 4}},
        {"extra fields after the last piece are never read", "1,10,1,3,junk,\"x,5", {10}, {3}},
        {"no stock lengths: the next field is the piece list size", "0,2,3,4", {}, {3, 4}},
        {"no piece lengths: nothing after the size is read", "1,10,0,abc", {10}, {}},
        {"a negative size reads no entries", "-3,1,5", {}, {5}},
        {"a fractional size reads the whole entries below it", "2.5,10,7,1.9,3", {10, 7}, {3}},
        {"number forms", "3,3.,.5,-1.25e1,1,+2E+0", {3, 0.5, -12.5}, {2}},
        {"an underflow is accepted", "1,1e-400,1,4", {0.0}, {4}},
        {"fifty stocks and a hundred pieces",
         "50," + numbers(50, "12") + "100," + numbers(100, "1"), std::vector<double>(50, 12),
         std::vector<double>(100, 1)},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const BarList bars = read_text(c.text);
        EXPECT_EQ(bars.stocks, c.stocks);
        EXPECT_EQ(bars.pieces, c.pieces);
    }
}

TEST(BarList, RemembersWhereEachLengthStands) {
    const BarList bars = read_text("2\n10, 7\n2\n3 4\n");
    ASSERT_EQ(bars.piece_places.size(), 2u);
    EXPECT_EQ(bars.stock_places[1].line, 2);
    EXPECT_EQ(bars.stock_places[1].column, 5);
    EXPECT_EQ(bars.piece_places[1].line, 4);
    EXPECT_EQ(bars.piece_places[1].column, 3);
}

TEST(BarList, EveryLineEndCountsOnceForPositions) {
    struct Case {
        const char* name;
        std::string text;
        int line, column;  // of the second piece length
    } cases[] = {
        {"LF", "1\n10\n2\n3\n 4", 5, 2},
        {"CR LF counts once", "1\r\n10\r\n2\r\n3\r\n 4", 5, 2},
        {"a lone CR ends a line", "1\r10\r2\r3\r 4", 5, 2},
        {"CR, then LF apart", "1\r\r\n\n10,2,3, 4", 4, 9},
        {"LF CR is two line ends", "1\n\r10 2 3 4", 3, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BarList bars = read_text(c.text);
        ASSERT_EQ(bars.piece_places.size(), 2u);
        EXPECT_EQ(bars.piece_places[1].line, c.line);
        EXPECT_EQ(bars.piece_places[1].column, c.column);
    }
}

struct ErrorCase {
    const char* name;
    std::string text;
    std::string message;
};

TEST(BarList, RejectsBadInputWithWhereAndWhat) {
    const ErrorCase cases[] = {
        {"empty file", "",
         "TRAVONIK.CSV: the bar list ends after 0 fields; the stock list size is missing"},
        {"ends in the stock list", "3,10,7",
         "TRAVONIK.CSV: the bar list ends after 3 fields; the stock list needs 1 more"},
        {"ends before the piece list size", "2,10,7",
         "TRAVONIK.CSV: the bar list ends after 3 fields; the piece list size is missing"},
        {"ends in the piece list", "2,10,7,3,3",
         "TRAVONIK.CSV: the bar list ends after 5 fields; the piece list needs 2 more"},
        {"text", "2,10,7,2\n3,abc", "TRAVONIK.CSV:2:3: \"abc\" is not a number"},
        {"text as a list size", "x,1", "TRAVONIK.CSV:1:1: \"x\" is not a number"},
        {"inf", "1,inf,1,2", "TRAVONIK.CSV:1:3: \"inf\" is not a number"},
        {"nan", "1,nan,1,2", "TRAVONIK.CSV:1:3: \"nan\" is not a number"},
        {"hex", "1,0x10,1,2", "TRAVONIK.CSV:1:3: \"0x10\" is not a number"},
        {"beyond the range of a double", "1,1e999,1,2",
         "TRAVONIK.CSV:1:3: \"1e999\" is beyond the range of numbers"},
        {"a lone quote", "1,\",1,2", "TRAVONIK.CSV:1:3: \"\\x22\" is not a number"},
        {"NUL bytes",
         std::string("1,1\0"
                     "2,1,2",
                     9),
         "TRAVONIK.CSV:1:3: \"1\\x002\" is not a number"},
        {"sign without digits", "1,-,1,2", "TRAVONIK.CSV:1:3: \"-\" is not a number"},
        {"exponent without digits", "1,1e,1,2", "TRAVONIK.CSV:1:3: \"1e\" is not a number"},
        {"51 stocks", "51," + numbers(51, "10") + "1,3",
         "TRAVONIK.CSV:1:1: the stock list has more than 50 lengths"},
        {"51 stocks, file ends after the 50th: the missing field comes first",
         "51," + numbers(50, "10"),
         "TRAVONIK.CSV: the bar list ends after 51 fields; the stock list needs 1 more"},
        {"101 pieces", "1,10,101," + numbers(101, "1"),
         "TRAVONIK.CSV:1:6: the piece list has more than 100 lengths"},
        {"a huge size", "1e300," + numbers(60, "1"),
         "TRAVONIK.CSV:1:1: the stock list has more than 50 lengths"},
        {"a field too long to be a number", "1," + std::string(5000, '1'),
         "TRAVONIK.CSV:1:3: \"" + std::string(40, '1') + "...\" is too long to be a number"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(error_of(c.text), c.message);
    }
}

TEST(BarList, AMissingFileOrFolderCannotBeOpened) {
    testing::TempFolder folder;
    try {
        read_bar_list(folder / "missing" / "TRAVONIK.CSV", "TRAVONIK.CSV");
        FAIL();
    } catch (const RunError& e) {
        EXPECT_STREQ(e.what(), "TRAVONIK.CSV: cannot open: No such file or directory");
    }
    try {
        read_bar_list(folder.path(), "DATA");
        FAIL();
    } catch (const RunError& e) {
        EXPECT_STREQ(e.what(), "DATA: cannot open: it is a folder, not a file");
    }
}

}  // namespace
}  // namespace rebarcut
