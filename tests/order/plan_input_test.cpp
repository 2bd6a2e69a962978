#include "order/plan_input.h"

#include <gtest/gtest.h>

#include "order/csv_table.h"
#include "order/exact_decimal.h"
#include "order/plan_error.h"
#include "support/temp_folder.h"

namespace rebarcut {
namespace {

using testing::TempFolder;
using testing::write_file;

PlanInput input_of(const std::string& order, const std::string& stock = "12000\n",
                   const std::string& kerf = "0") {
    return make_plan_input(parse_csv_table(order, "ORDER.CSV"), "ORDER.CSV",
                           parse_csv_table(stock, "STOCK.CSV"), "STOCK.CSV", kerf);
}

std::string error_of(const std::string& order, const std::string& stock = "12000\n",
                     const std::string& kerf = "0") {
    try {
        input_of(order, stock, kerf);
    } catch (const PlanError& e) {
        return e.what();
    }
    return "no error";
}

TEST(CsvTable, QuotingSeparatorsAndRows) {
    const std::vector<CsvRow> rows =
        parse_csv_table("a;\"b;c\";\"say \"\"hi\"\"\"\r\n\r\n ; \n\"two\nlines\";x\n1;2", "T");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].cells, (std::vector<std::string>{"a", "b;c", "say \"hi\""}));
    EXPECT_EQ(rows[0].line, 1);
    EXPECT_EQ(rows[1].cells, (std::vector<std::string>{"two\nlines", "x"}));
    EXPECT_EQ(rows[1].line, 4);  // the blank rows 2 and 3 are dropped; the record starts on line 4
    EXPECT_EQ(rows[2].line, 6);
    EXPECT_EQ(parse_csv_table("1\t2\tx,y\n", "T")[0].cells,
              (std::vector<std::string>{"1", "2", "x,y"}));
    EXPECT_EQ(parse_csv_table("1,2\n", "T")[0].cells, (std::vector<std::string>{"1", "2"}));
}

TEST(ExactDecimal, ReadsTheNumberAsWritten) {
    struct Case {
        const char* text;
        int decimals;
        long long units;  // at 10^decimals; -1: not whole there
    };
    for (const Case& c : std::vector<Case>{{"12", 0, 12},
                                           {"12.50", 1, 125},
                                           {"1.2e3", 0, 1200},
                                           {"3.", 0, 3},
                                           {".5", 1, 5},
                                           {"-0", 0, 0},
                                           {"0.1234567", 6, -1},
                                           {"9007199254740991", 0, 9007199254740991LL},
                                           {"9007199254740992", 0, -1},
                                           {"1e300", 0, -1}}) {
        const std::optional<ExactDecimal> d = parse_exact_decimal(c.text);
        ASSERT_TRUE(d) << c.text;
        const std::optional<Units> u = scaled_units(*d, c.decimals);
        EXPECT_EQ(u ? *u : -1, c.units) << c.text;
    }
    for (const char* text : {"", "abc", "1,5", "0x10", "inf", "nan", "1e", "--1", "1 2"})
        EXPECT_FALSE(parse_exact_decimal(text)) << text;
}

TEST(PlanInput, OneCommonPowerOfTenAndTheDefaults) {
    const PlanInput in = input_of("length,quantity,mark\n6000,10,B6\n2450.5,3\n\n",
                                  "12000,,\n6000,4,0.75\n", "3.25");
    EXPECT_EQ(in.decimals, 2);
    EXPECT_EQ(in.kerf, 325);
    ASSERT_EQ(in.order.size(), 2u);
    EXPECT_EQ(in.order[0].length, 600000);
    EXPECT_EQ(in.order[0].mark, "B6");
    EXPECT_EQ(in.order[1].length, 245050);
    EXPECT_EQ(in.order[1].row, 3);
    ASSERT_EQ(in.stock.size(), 2u);
    EXPECT_EQ(in.stock[0].available, -1);
    EXPECT_EQ(in.stock[1].available, 4);
    // The first cost defaults to the length, so costs share the lengths' power of ten.
    EXPECT_EQ(in.cost_decimals, 2);
    EXPECT_EQ(in.stock[0].cost, 1200000);
    EXPECT_EQ(in.stock[1].cost, 75);
}

TEST(PlanInput, BadInputNamesFileRowAndCell) {
    struct Case {
        std::string order, stock, kerf, message;
    };
    const std::vector<Case> cases{
        {"", "12000", "0", "ORDER.CSV: the order holds no pieces"},
        {"length,quantity\n", "12000", "0", "ORDER.CSV: the order holds no pieces"},
        {"6000,0", "12000", "0", "ORDER.CSV:1:2: \"0\" is not a quantity from 1 to 1000000000"},
        {"length,qty\n6000,2\n6000,1.5", "12000", "0",
         "ORDER.CSV:3:2: \"1.5\" is not a whole quantity"},
        {"6000,-3", "12000", "0", "ORDER.CSV:1:2: \"-3\" is not a quantity from 1 to 1000000000"},
        {"6000,1000000001", "12000", "0",
         "ORDER.CSV:1:2: \"1000000001\" is not a quantity from 1 to 1000000000"},
        {"0,5", "12000", "0", "ORDER.CSV:1:1: \"0\" is not a length (a number above 0)"},
        {"6000,5\nabc,5", "12000", "0", "ORDER.CSV:2:1: \"abc\" is not a number"},
        {"6000,many", "12000", "0", "ORDER.CSV:1:2: \"many\" is not a number"},
        {"6000", "12000", "0", "ORDER.CSV:1:2: the quantity is missing"},
        {"6000.0000001,5", "12000", "0",
         "ORDER.CSV:1:1: \"6000.0000001\" has more than 6 decimals"},
        {"6000,5\n13000,2,B13", "12000\n9000", "0",
         "ORDER.CSV:2:1: piece \"13000\" (B13) is longer than every stock length (the longest "
         "is 12000); to splice it, give a lap: --lap 40d or a 搭接 column"},
        {"長度,數量,搭接\n6000,5,40x", "12000", "0",
         "ORDER.CSV:2:3: \"40x\" is not a lap (a multiple of the bar's diameter, as 40d, or a "
         "length)"},
        {"6000,5", "", "0", "STOCK.CSV: there is no stock length to cut from"},
        {"6000,5", "12000,2.5", "0", "STOCK.CSV:1:2: \"2.5\" is not a whole number of bars"},
        {"6000,5", "12000,-1", "0",
         "STOCK.CSV:1:2: \"-1\" is not a number of bars from 0 to 1000000000"},
        {"6000,5", "12000,,-1", "0", "STOCK.CSV:1:3: \"-1\" is not a cost (a number of 0 or more)"},
        {"6000,5", "12000", "-1",
         "--kerf: \"-1\" is not a kerf (a length of 0 or more, at most 6 decimals)"},
        {"6000,5", "12000", "abc",
         "--kerf: \"abc\" is not a kerf (a length of 0 or more, at most 6 decimals)"},
        {"0.000001,5", "9007199255", "0",
         "STOCK.CSV:1:1: \"9007199255\" is too large (it must stay below 2^53 in units of its "
         "last decimal)"},
    };
    for (const Case& c : cases) EXPECT_EQ(error_of(c.order, c.stock, c.kerf), c.message) << c.order;
}

TEST(PlanInput, FilesInTheirEncodings) {
    TempFolder folder;
    PlanSettings settings = plan_settings_for_data_dir(folder.path());
    settings.order_name = "ORDER.CSV";
    settings.stock_name = "STOCK.CSV";
    settings.bars_name = "TRAVONIK.CSV";
    const auto message = [&] {
        try {
            read_plan_input(settings);
        } catch (const PlanError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message(), "ORDER.CSV: cannot open: No such file or directory");

    // A byte order mark and a Chinese header; no STOCK.CSV: the bar list's stock lengths.
    write_file(folder / "ORDER.CSV", "\xEF\xBB\xBF長度,數量,編號\n4000,3,梁\n");
    write_file(folder / "TRAVONIK.CSV", "2\n12000\n6000\n1\n100\n");
    PlanInput in = read_plan_input(settings);
    ASSERT_EQ(in.order.size(), 1u);
    EXPECT_EQ(in.order[0].mark, "梁");
    EXPECT_TRUE(in.read_as_big5.empty());
    ASSERT_EQ(in.stock.size(), 2u);
    EXPECT_EQ(in.stock[1].length, 6000);
    EXPECT_EQ(in.stock[1].row, 3);
    EXPECT_EQ(in.stock_file, "TRAVONIK.CSV");

    // Bytes that are not UTF-8 but read whole as Big5 are Big5, and the input says so.
    write_file(folder / "ORDER.CSV", "4000,3\n4000,3,\xB1\xE7\n");
    in = read_plan_input(settings);
    EXPECT_EQ(in.order[1].mark, "梁");
    EXPECT_EQ(in.read_as_big5, std::vector<std::string>{"ORDER.CSV"});
    // Told UTF-8, they are not text, on the line that holds them.
    settings.order_encoding = Encoding::utf8;
    EXPECT_EQ(message(), "ORDER.CSV:2: the row is not UTF-8 text");
    // Told Big5, the same; and a UTF-8 byte order mark says UTF-8 whatever is told.
    settings.order_encoding = Encoding::big5;
    EXPECT_EQ(read_plan_input(settings).order[1].mark, "梁");
    write_file(folder / "ORDER.CSV",
               "\xEF\xBB\xBF"
               "4000,3,梁\n");
    EXPECT_EQ(read_plan_input(settings).order[0].mark, "梁");
    // Neither UTF-8 nor Big5: what to do.
    settings.order_encoding.reset();
    write_file(folder / "ORDER.CSV", "4000,3\n4000,3,\xFF\xFE\n");
    EXPECT_EQ(message(),
              "ORDER.CSV:2: the row is neither UTF-8 nor Big5 text; save the file as UTF-8 text");
    // A byte order mark twice over (a tool that added its own to one already there).
    write_file(folder / "ORDER.CSV",
               "\xEF\xBB\xBF\xEF\xBB\xBF"
               "3450,24,B1\n");
    EXPECT_EQ(message(),
              "ORDER.CSV:1:1: the file starts with two byte order marks; save it again as UTF-8 "
              "(one mark or none)");
    write_file(folder / "ORDER.CSV", "4000,3\n");

    // A stock file that is there must be readable.
    std::filesystem::create_directory(folder / "STOCK.CSV");
    EXPECT_EQ(message(), "STOCK.CSV: cannot open: it is a folder, not a file");
}

// Orders as shops save them, each of which today's reader read wrongly without a word: the
// first row taken for a header and dropped, a mark cut at its comma, a quote that swallows the
// rows after it, metres among millimetres. Each is now refused, naming the cell and what to write.
TEST(PlanInput, ShopOrdersReadWrongAreRefusedWithWhatToWrite) {
    struct Case {
        std::string order, message;
    };
    const std::string rest = "\n2750,40,B2\n";
    const std::vector<Case> cases{
        {"3450mm,24,B1" + rest,
         "ORDER.CSV:1:1: \"3450mm\" is not a number; write the number alone, without a unit "
         "(3450)"},
        {"3450,24支,B1" + rest,
         "ORDER.CSV:1:2: \"24支\" is not a number; write the number alone, without a unit (24)"},
        {"3450mm,24支,B1" + rest,
         "ORDER.CSV:1:1: \"3450mm\" is not a number; write the number alone, without a unit "
         "(3450)"},
        {"\"3,450\",24,B1" + rest,
         "ORDER.CSV:1:1: \"3,450\" is not a number; write it without the thousands separator "
         "(3450)"},
        {"\"3,45\",24,B1" + rest,
         "ORDER.CSV:1:1: \"3,45\" is not a number; write a point as the decimal mark (3.45)"},
        {"6OOO,24,B1" + rest,
         "ORDER.CSV:1:1: \"6OOO\" is not a number; it holds the letter O where a zero belongs "
         "(6000)"},
        {"nan,24,B1" + rest,
         "ORDER.CSV:1:1: \"nan\" is not a number; write a plain decimal number (digits with an "
         "optional point)"},
        {"inf,24,B1" + rest,
         "ORDER.CSV:1:1: \"inf\" is not a number; write a plain decimal number (digits with an "
         "optional point)"},
        {"0x10,24,B1" + rest,
         "ORDER.CSV:1:1: \"0x10\" is not a number; write a plain decimal number (digits with an "
         "optional point)"},
        {"3450,24,B1\n2750,40,\"B2 彎鉤\n1850,36,S1\n1200,60,S2\n4100,18,B3\n",
         "ORDER.CSV:2:3: the quote that opens \"B2 彎鉤\" runs on into row 3, which reads as a "
         "row of its own; close the quote on its own row"},
        {"3450,24,B1\n2750,40,\"B2 彎鉤\n",
         "ORDER.CSV:2:3: the quote that opens \"B2 彎鉤\" is never closed; add the closing quote "
         "on its own row"},
        {"3450,24,B1\n2.875,40,B2\n1200,120,S1\n",
         "ORDER.CSV:2:1: 2.875 looks like metres among millimetres (the order's median length is "
         "1200); write 2875, or plan it as typed with --mixed-units"},
        {"1200,40,B1, 2F\n",
         "ORDER.CSV:1:4: \"2F\" is beyond the 3 columns a table without a header has; a mark "
         "with a comma needs quotes: \"B1, 2F\" (or name the columns in a header row)"},
        {"長度,數量\n1200,40,B1\n",
         "ORDER.CSV:2:3: \"B1\" is beyond the 2 columns the header names; a cell with a comma "
         "needs quotes"},
        {"編號,長度,數量\nB1, 2F,1200,40\n",
         "ORDER.CSV:2:4: \"40\" is beyond the 3 columns the header names; a mark with a comma "
         "needs quotes: \"B1, 2F,1200,40\""},
        {"L,Q\n1200,40\n", "ORDER.CSV:1: the header names no length column; name one 長度"},
        {"長度,編號\n1200,B1\n", "ORDER.CSV:1: the header names no quantity column; name one 數量"},
        {"長度,數量,length\n1200,40,1\n",
         "ORDER.CSV:1:3: \"length\" names the length column a second time (column 1 names it "
         "too)"},
        {"長度,數量,號數\n1200,,D13\n", "ORDER.CSV:2:2: the quantity is missing"},
    };
    for (const Case& c : cases) EXPECT_EQ(error_of(c.order), c.message) << c.order;
}

TEST(PlanInput, NumbersAsSpreadsheetsWriteThem) {
    // Full-width digits and point, as a Chinese input method types them.
    PlanInput in = input_of("３４５０,２４,B1\n１２００．５,１\n");
    EXPECT_EQ(in.decimals, 1);
    EXPECT_EQ(in.order[0].length, 34500);
    EXPECT_EQ(in.order[0].quantity, 24);
    EXPECT_EQ(in.order[1].length, 12005);
    // In a semicolon table a comma is the decimal mark; its stock too.
    in = input_of("長度;數量;編號\n3,45;2;B1\n1,2;1\n", "長度;單價\n12;0,5\n");
    EXPECT_EQ(in.decimals, 2);
    EXPECT_EQ(in.order[0].length, 345);
    EXPECT_EQ(in.order[0].mark, "B1");
    EXPECT_EQ(in.stock[0].cost, 5);
    EXPECT_EQ(in.cost_decimals, 1);
    // A number in a semicolon table with both marks is no number.
    EXPECT_EQ(error_of("長度;數量\n3.450,5;2\n"), "ORDER.CSV:2:1: \"3.450,5\" is not a number");
}

TEST(PlanInput, ColumnsByNameInAnyOrder) {
    const PlanInput in = input_of(
        " Qty ,編號,號數,備註,切斷長度,樓層\n"
        "24,B1 柱主筋,D13,轉角,3450,2F\n"
        "40,B2,#4,,2750\n",
        "號數,長度,單位重,可用支數,單價,產地\n"
        "D13,12000,0.995,10,,台中\n"
        ",9000,,,900\n");
    ASSERT_EQ(in.order.size(), 2u);
    EXPECT_EQ(in.order[0].length, 3450);
    EXPECT_EQ(in.order[0].quantity, 24);
    EXPECT_EQ(in.order[0].mark, "B1 柱主筋");
    EXPECT_EQ(in.order[0].size, "D13");
    EXPECT_EQ(in.order[0].extra, (std::vector<std::string>{"轉角"}));
    EXPECT_EQ(in.order[0].row_group, "2F");
    EXPECT_EQ(in.order[1].size, "D13");  // #4 is D13, shown in the D form
    EXPECT_EQ(in.order[1].extra, (std::vector<std::string>{""}));
    EXPECT_EQ(in.order[1].row_group, "");
    EXPECT_EQ(in.extra_columns, (std::vector<std::string>{"備註"}));
    ASSERT_EQ(in.stock.size(), 2u);
    EXPECT_EQ(in.stock[0].size, "D13");
    EXPECT_EQ(in.stock[0].unit_mass, "0.995");
    EXPECT_EQ(in.stock[0].available, 10);
    EXPECT_EQ(in.stock[0].cost, 12000);
    EXPECT_EQ(in.stock[1].size, "");
    EXPECT_EQ(in.stock[1].available, -1);
    EXPECT_EQ(in.stock[1].cost, 900);
    EXPECT_EQ(error_of("3450,2", "長度,單位重\n12000,0\n"),
              "STOCK.CSV:2:2: \"0\" is not a unit mass (kilograms per metre, a number above 0 and "
              "below 1000000)");
    // A unit in brackets after a name; a no-break space after a number.
    EXPECT_EQ(input_of("長度(mm),數量（支）\n3450\xC2\xA0,2\n").order[0].length, 3450);
    // English names, any case; without a header the old three columns.
    EXPECT_EQ(input_of("LENGTH,Quantity,Mark,Bar Size\n3450,2,B1,D10\n").order[0].size, "D10");
    EXPECT_EQ(input_of("3450,2,B1\n").order[0].mark, "B1");
}

TEST(PlanInput, WhatIsAHeader) {
    struct Case {
        std::string order;
        std::size_t rows;  // order rows read
    };
    for (const Case& c : std::vector<Case>{
             {"長度,數量\n3450,2\n", 1},
             {"3450,2\n2750,1\n", 2},
             // No number in it: a header, though it names one column we know of only by
             // position; a number among known names still leaves it a header.
             {"長度,數量,2024\n3450,2,1\n", 1},
         }) {
        EXPECT_EQ(input_of(c.order).order.size(), c.rows) << c.order;
    }
    // A first row with a number is data: its bad cell is an error, never a header.
    EXPECT_EQ(error_of("3450,2,B1,x\n"),
              "ORDER.CSV:1:4: \"x\" is beyond the 3 columns a table without a header has; a "
              "mark with a comma needs quotes: \"B1,x\" (or name the columns in a header row)");
    // Excel's line that names the separator is no row, and settles the separator.
    const PlanInput in = input_of("sep=;\n長度;數量;編號\n3,5;2;B1, 2F\n");
    EXPECT_EQ(in.order[0].length, 35);
    EXPECT_EQ(in.order[0].mark, "B1, 2F");
    EXPECT_EQ(in.order[0].row, 3);
}

TEST(PlanInput, MixedUnitsAsTypedWhenAsked) {
    const auto parse = [](const std::string& text) { return parse_csv_table(text, "ORDER.CSV"); };
    const std::string order = "3450,24,B1\n2.875,40,B2\n1200,120,S1\n";
    const PlanInput in = make_plan_input(parse(order), "ORDER.CSV", parse("12000\n"), "STOCK.CSV",
                                         "0", ReadOptions{true});
    EXPECT_EQ(in.decimals, 3);
    EXPECT_EQ(in.order[1].length, 2875);
    // Short pieces that are not 1000 times shorter than the others are no unit mix.
    EXPECT_EQ(input_of("3450,24\n20,4\n1200,12\n").order[1].length, 20);
    EXPECT_EQ(input_of("3.45,24\n2.875,4\n").order[1].length, 2875);
}

TEST(CsvTable, AQuotedCellMayHoldLinesThatAreNoRows) {
    const std::vector<CsvRow> rows =
        parse_csv_table("3450,24,\"B1\n彎鉤 135 度\"\n2750,40,\"B2\r\n\"\"x\"\"\"\n", "T");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].cells[2], "B1\n彎鉤 135 度");
    EXPECT_EQ(rows[1].line, 3);
    EXPECT_EQ(rows[1].cells[2], "B2\r\n\"x\"");
    EXPECT_EQ(parse_csv_table("1;2\n", "T")[0].separator, ';');
}

}  // namespace
}  // namespace rebarcut

namespace rebarcut {
namespace {

// A long order's reading answers a stop as it goes: the split into rows, the rows made into the
// plan's input, and the whole read of the files.
TEST(PlanInput, ALongOrderAnswersAStopAtEachStepOfItsReading) {
    std::string order = "length,quantity\n";
    for (int i = 0; i < 20000; ++i) order += std::to_string(1000 + i % 5000) + ",2\n";
    std::atomic<bool> stop{true};
    const auto stopped = [](const auto& step) {
        try {
            step();
        } catch (const PlanError& e) {
            return e.info().kind == PlanErrorKind::stopped;
        }
        return false;
    };
    EXPECT_TRUE(stopped([&] { parse_csv_table(order, "ORDER.CSV", &stop); }));
    const std::vector<CsvRow> rows = parse_csv_table(order, "ORDER.CSV");
    ReadOptions options;
    options.stop = &stop;
    EXPECT_TRUE(stopped([&] {
        make_plan_input(rows, "ORDER.CSV", parse_csv_table("12000\n", "STOCK.CSV"), "STOCK.CSV",
                        "0", options);
    }));
    TempFolder folder;
    write_file(folder / "ORDER.CSV", order);
    write_file(folder / "STOCK.CSV", "12000\n");
    PlanSettings settings;
    settings.order_path = folder / "ORDER.CSV";
    settings.order_name = "ORDER.CSV";
    settings.stock_path = folder / "STOCK.CSV";
    settings.stock_name = "STOCK.CSV";
    EXPECT_TRUE(stopped([&] { read_plan_input(settings, &stop); }));
    stop = false;
    EXPECT_EQ(make_plan_input(rows, "ORDER.CSV", parse_csv_table("12000\n", "STOCK.CSV"),
                              "STOCK.CSV", "0", options)
                  .order.size(),
              20000u);
}

}  // namespace
}  // namespace rebarcut
