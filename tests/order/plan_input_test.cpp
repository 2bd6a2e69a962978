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
        {"l,q\n6000,2\n6000,1.5", "12000", "0", "ORDER.CSV:3:2: \"1.5\" is not a whole quantity"},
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
         "is 12000)"},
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
    write_file(folder / "ORDER.CSV",
               "\xEF\xBB\xBF\xE9\x95\xB7\xE5\xBA\xA6,\xE6\x95\xB8\xE9\x87\x8F\n"
               "4000,3,\xE6\xA2\x81\n");
    write_file(folder / "TRAVONIK.CSV", "2\n12000\n6000\n1\n100\n");
    PlanInput in = read_plan_input(settings);
    ASSERT_EQ(in.order.size(), 1u);
    EXPECT_EQ(in.order[0].mark, "\xE6\xA2\x81");
    ASSERT_EQ(in.stock.size(), 2u);
    EXPECT_EQ(in.stock[1].length, 6000);
    EXPECT_EQ(in.stock[1].row, 3);
    EXPECT_EQ(in.stock_file, "TRAVONIK.CSV");

    // Bytes that are not UTF-8 name their line; read as Big5 they are the same mark.
    write_file(folder / "ORDER.CSV", "4000,3\n4000,3,\xB1\xE7\n");
    EXPECT_EQ(message(), "ORDER.CSV:2: the row is not UTF-8 text");
    settings.encoding = Encoding::big5;
    in = read_plan_input(settings);
    EXPECT_EQ(in.order[1].mark, "\xE6\xA2\x81");

    // A stock file that is there must be readable.
    std::filesystem::create_directory(folder / "STOCK.CSV");
    EXPECT_EQ(message(), "STOCK.CSV: cannot open: Is a directory");
}

}  // namespace
}  // namespace rebarcut
