// A schedule in the shop's own words: the names, units, sizes and prices a Taiwanese bar bending
// schedule writes, each read as meant or refused with what to write.
#include <gtest/gtest.h>

#include "order/bar_size.h"
#include "order/csv_table.h"
#include "order/exact_decimal.h"
#include "order/plan_error.h"
#include "order/plan_input.h"
#include "order/table_columns.h"
#include "order/text_encoding.h"

namespace rebarcut {
namespace {

PlanInput input_of(const std::string& order, const std::string& stock = "12000\n") {
    return make_plan_input(parse_csv_table(order, "ORDER.CSV"), "ORDER.CSV",
                           parse_csv_table(stock, "STOCK.CSV"), "STOCK.CSV", "0");
}

std::string error_of(const std::string& order, const std::string& stock = "12000\n") {
    try {
        input_of(order, stock);
    } catch (const PlanError& e) {
        return e.what();
    }
    return "no error";
}

TEST(ShopWords, ColumnNamesAsShopsWriteThem) {
    struct Case {
        const char* name;
        TableKind kind;
        TableColumn role;
    };
    const TableKind o = TableKind::order, s = TableKind::stock;
    for (const Case& c : std::vector<Case>{
             {"規格", o, TableColumn::size},
             {"鋼筋規格", o, TableColumn::size},
             {"稱號", o, TableColumn::size},
             {"鋼筋號數", s, TableColumn::size},
             {"Bar", o, TableColumn::size},
             {"dia", s, TableColumn::size},
             {"支數", o, TableColumn::quantity},  // pieces wanted in an order
             {"根數", o, TableColumn::quantity},
             {"數量", o, TableColumn::quantity},
             {"支數", s, TableColumn::available},  // bars in the yard in a stock
             {"數量", s, TableColumn::available},
             {"庫存", s, TableColumn::available},
             {"庫存支數", s, TableColumn::available},
             {"現有支數", s, TableColumn::available},
             {"可用數量", s, TableColumn::available},
             {"Stock", s, TableColumn::available},
             {"on hand", s, TableColumn::available},
             {"定尺", s, TableColumn::length},
             {"定尺長度", s, TableColumn::length},
             {"length [mm]", s, TableColumn::length},
             {"長度（公尺）", o, TableColumn::length},
             {"單價(元/m)", s, TableColumn::cost},
             {"單價/噸", s, TableColumn::cost},
             {"每米單價", s, TableColumn::cost},
             {"噸價", s, TableColumn::cost},
             {"樓層", o, TableColumn::row_group},
             {"施工區", o, TableColumn::row_group},
             {"批次", o, TableColumn::row_group},
             {"Lot", o, TableColumn::row_group},
             {"形狀", o, TableColumn::none},
             {"庫存", o, TableColumn::none},
         })
        EXPECT_EQ(column_named(c.name, c.kind), c.role) << c.name;
}

TEST(ShopWords, UnitsInHeadersAreRead) {
    // Metres made millimetres, exactly.
    PlanInput in = input_of("長度(m),支數\n3.45,2\n", "定尺(m),庫存\n12,10\n");
    EXPECT_EQ(in.order[0].length, 3450);
    EXPECT_EQ(in.stock[0].length, 12000);
    EXPECT_EQ(in.stock[0].available, 10);
    EXPECT_EQ(input_of("length [cm],qty\n34.5,2\n").order[0].length, 345);
    // A unit its column does not take is named with those it does.
    EXPECT_EQ(error_of("長度(吋),數量\n12,2\n"),
              "ORDER.CSV:1:1: \"長度(吋)\" gives a unit the length column does not take; write "
              "one of mm, cm, m");
    EXPECT_EQ(error_of("長度,數量\n1200,2\n", "長度,單價(元/捆)\n12000,300\n"),
              "STOCK.CSV:1:2: \"單價(元/捆)\" gives a unit the cost column does not take; write "
              "one of 元/支, 元/m, 元/kg, 元/噸, 元/t");
    EXPECT_EQ(error_of("長度,數量(kg)\n1200,2\n"),
              "ORDER.CSV:1:2: \"數量(kg)\" gives a unit the quantity column does not take; write "
              "one of 支, 根, pcs");
}

TEST(ShopWords, ACostSaysWhatItIsACostOf) {
    struct Case {
        const char* stock;
        Units cost;  // of one bar, at cost_decimals
        int cost_decimals;
    };
    for (const Case& c : std::vector<Case>{
             {"長度,單價\n12000,900\n", 900, 0},            // 單價 alone: one bar
             {"長度,單價(元/支)\n12000,900\n", 900, 0},     // per bar, said
             {"長度,單價(元/m)\n12000,75\n", 900, 0},       // per metre: 12 m
             {"長度,每米單價\n9000,75.5\n", 6795, 1},       // 679.5
             {"長度,米價\n6000,10\n", 60, 0},
             // Per kg and per tonne from the size's CNS 560 mass (D22: 3.04 kg/m).
             {"長度,號數,單價(元/kg)\n12000,D22,20\n", 7296, 1},   // 12 m × 3.04 × 20 = 729.6
             {"長度,號數,單價/噸\n12000,#7,24000\n", 87552, 2},  // 36.48 kg at 24 元/kg
             {"長度,號數,噸價\n12000,7號,24000\n", 87552, 2},
             // The row's 單位重 wins over the size's nominal mass.
             {"長度,號數,單位重,單價(元/t)\n12000,D22,3,25000\n", 900, 0},
             // A price with more than 6 decimals of 元 per bar rounds half up.
             {"長度,單位重,公斤價\n1,0.001,0.001\n", 0, 0},
         }) {
        const PlanInput in = input_of("長度,數量\n1,1\n", c.stock);
        EXPECT_EQ(in.stock[0].cost, c.cost) << c.stock;
        EXPECT_EQ(in.cost_decimals, c.cost_decimals) << c.stock;
        EXPECT_TRUE(in.priced);
    }
    EXPECT_FALSE(input_of("長度,數量\n1,1\n", "長度\n12000\n").priced);
    // Per kg without a mass: the row is named.
    EXPECT_EQ(error_of("長度,數量\n1,1\n", "長度,單價(元/kg)\n12000,20\n"),
              "STOCK.CSV:2:2: \"20\" is a price per kilogram, but the row gives no unit mass "
              "(單位重, kg/m) and no standard bar size; give the row its 號數 or 單位重");
    EXPECT_EQ(error_of("長度,數量\n1,1\n", "長度,號數,噸價\n12000,X9,20000\n"),
              "STOCK.CSV:2:3: \"20000\" is a price per tonne, but the row gives no unit mass "
              "(單位重, kg/m) and no standard bar size; give the row its 號數 or 單位重");
}

TEST(ShopWords, OneBarSizeWhateverItIsCalled) {
    for (const char* name : {"D22", "d22", "Ｄ２２", "#7", "＃7", "7號", "7#", "No. 7", "NO.7",
                             "no7", " D 22 "})
        EXPECT_EQ(size_key(name), "D22") << name;
    EXPECT_EQ(shown_size("#7"), "D22");
    EXPECT_EQ(shown_size(" SD420 "), "SD420");
    EXPECT_EQ(size_key("d20"), "D20");  // not in the table: itself
    EXPECT_EQ(size_key("#13"), "#13");
    EXPECT_EQ(size_key("D022"), "D022");
    EXPECT_FALSE(reads_as_bar_size("22"));
    EXPECT_FALSE(reads_as_bar_size("No. 1"));  // a serial number more likely than a size
    EXPECT_TRUE(reads_as_bar_size("D20"));
    // The CNS 560 table: every D name with its number.
    const std::vector<std::pair<int, int>> pairs = {{10, 3},  {13, 4},  {16, 5},  {19, 6}, {22, 7},
                                                    {25, 8},  {29, 9},  {32, 10}, {36, 11},
                                                    {39, 12}, {43, 14}, {50, 16}, {57, 18}};
    ASSERT_EQ(standard_sizes().size(), pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        EXPECT_EQ(standard_sizes()[i].diameter, pairs[i].first);
        EXPECT_EQ(standard_sizes()[i].number, pairs[i].second);
    }
    // In the order and the stock, as read.
    const PlanInput in = input_of("號數,長度,數量\n#7,3000,2\n7號,2000,1\n", "規格,長度\nD22,12000\n");
    EXPECT_EQ(in.order[0].size, "D22");
    EXPECT_EQ(in.order[1].size, "D22");
    EXPECT_EQ(in.stock[0].size, "D22");
}

TEST(ShopWords, ASizeColumnUnderAnotherNameIsNeverOnePile) {
    // 尺寸 is the size where its cells are sizes, else a column kept.
    EXPECT_EQ(input_of("尺寸,長度,數量\n#4,1000,1\n").order[0].size, "D13");
    EXPECT_EQ(input_of("尺寸,長度,數量\n30x40,1000,1\n").order[0].extra,
              std::vector<std::string>{"30x40"});
    EXPECT_EQ(error_of("鋼號,長度,數量\nD10,1000,1\nD13,1000,1\n"),
              "ORDER.CSV:1:1: \"鋼號\" is not a column name the plan reads, but its cells are bar "
              "sizes; name the column 號數 so that each size is cut from its own stock (or rename "
              "it if it is not the size)");
    // One size only is no mixed pile; a named size column makes another harmless.
    EXPECT_EQ(input_of("鋼號,長度,數量\nD10,1000,1\nD10,900,1\n").order.size(), 2u);
    EXPECT_EQ(input_of("號數,原號數,長度,數量\nD10,D10,1000,1\nD13,D13,900,1\n").order.size(), 2u);
}

TEST(ShopWords, TitlesSectionsAndTotalsAsASpreadsheetAddsThem) {
    const PlanInput in = input_of(
        "工程名稱：信義路住宅新建工程\n"
        "日期：2027/01/03,,,\n"
        "編號,號數,長度,支數,形狀\n"
        "一樓,,,,\n"
        "B1,D13,3450,24,直\n"
        "B2,D13,2750,10,\n"
        "小計,,,34\n"
        "二樓\n"
        "C1,D16,4000,6,L\n"
        "小計,,,7\n"
        "合計,,,40\n"
        " Total ,,10200\n");
    EXPECT_EQ(in.title_lines,
              (std::vector<std::string>{"工程名稱：信義路住宅新建工程", "日期：2027/01/03"}));
    ASSERT_EQ(in.order.size(), 3u);
    EXPECT_EQ(in.order[0].row_group, "一樓");
    EXPECT_EQ(in.order[1].row_group, "一樓");
    EXPECT_EQ(in.order[2].row_group, "二樓");
    EXPECT_EQ(in.order[2].row, 9);
    // The total length 10200 sums the lengths (it might as well sum the lengths cut).
    std::vector<std::string> said;
    for (const ReadNote& n : in.notes) said.push_back(english_note(n));
    EXPECT_EQ(said,
              (std::vector<std::string>{
                  "ORDER.CSV: the lines above the header are the job's title and notes: "
                  "工程名稱：信義路住宅新建工程; 日期：2027/01/03",
                  "ORDER.CSV: 2 rows of one text cell read as section headings, each the row group "
                  "of the rows below it: 一樓, 二樓",
                  "ORDER.CSV: 4 total rows (合計, 小計, 總計, total) skipped, the first at row 7",
                  "ORDER.CSV: columns kept but not read: 形狀",
                  // 小計 7 of the 6 pieces since the last total, 40 of the 40 above: one is wrong.
                  "ORDER.CSV:10:4: the total quantity \"7\" is not what the rows above it add up to "
                  "(6); check those rows",
              }));
    // A row's own 樓層 wins over the heading above it.
    const PlanInput floors = input_of("樓層,長度,數量\n基礎\nB1F,1000,1\n,900,2\n");
    EXPECT_EQ(floors.order[0].row_group, "B1F");
    EXPECT_EQ(floors.order[1].row_group, "基礎");
    // One text cell in the mark column, not the first, is a row whose length is missing.
    EXPECT_EQ(error_of("長度,數量,編號\n1000,1,A\n,,B2\n"),
              "ORDER.CSV:3:1: the length is missing");
    // A lone badly written number is no heading.
    EXPECT_EQ(error_of("長度,數量\n1000,1\n12OO\n"),
              "ORDER.CSV:3:1: \"12OO\" is not a number; it holds the letter O where a zero "
              "belongs (1200)");
    // Stock columns not read are named too.
    const PlanInput stock = input_of("長度,數量\n1000,1\n", "定尺,產地\n12000,台中\n");
    ASSERT_EQ(stock.notes.size(), 1u);
    EXPECT_EQ(english_note(stock.notes[0]), "STOCK.CSV: columns kept but not read: 產地");
}

TEST(ShopWords, EveryProblemAtOnce) {
    // The order's problems in row order, then the stock's.
    try {
        input_of("長度,數量\n0,1\n1000,x\n1000,2\n2000,1.5\n", "長度,庫存\n12000,-2\n");
        FAIL() << "accepted";
    } catch (const PlanError& e) {
        ASSERT_EQ(e.problems().size(), 4u);
        EXPECT_EQ(e.problems_found(), 4u);
        EXPECT_EQ(e.info().row, 2);
        EXPECT_EQ(std::string(e.what()),
                  "ORDER.CSV:2:1: \"0\" is not a length (a number above 0)\n"
                  "ORDER.CSV:3:2: \"x\" is not a number\n"
                  "ORDER.CSV:5:2: \"1.5\" is not a whole quantity\n"
                  "STOCK.CSV:2:2: \"-2\" is not a number of bars from 0 to 1000000000");
    }
    // Up to 50, then how many more.
    std::string order = "長度,數量\n";
    for (int i = 0; i < 60; ++i) order += "x,1\n";
    try {
        input_of(order);
        FAIL() << "accepted";
    } catch (const PlanError& e) {
        EXPECT_EQ(e.problems().size(), max_listed_problems);
        EXPECT_EQ(e.problems_found(), 60u);
        EXPECT_EQ(english_more_problems(e),
                  "... and 10 more problems (fix these and run again to see them)");
        EXPECT_EQ(e.problems().back().row, 51);
    }
    // Every piece longer than the stock, not only the first.
    try {
        input_of("長度,數量\n13000,1\n1000,1\n14000,1\n");
        FAIL() << "accepted";
    } catch (const PlanError& e) {
        ASSERT_EQ(e.problems().size(), 2u);
        EXPECT_EQ(e.problems()[1].row, 4);
    }
}

TEST(ShopWords, AFileOfTwoEncodingsIsNamedWhereTheyChange) {
    // OFFCUTS.CSV (UTF-8, its byte order mark) added whole to a Big5 STOCK.CSV, and the other way.
    const std::string big5 = "\xB8\xB9\xBC\xC6,\xAA\xF8\xAB\xD7\r\nD13,12000\r\n";  // 號數,長度
    const std::string utf8 = "\xEF\xBB\xBF號數,長度,數量,單價\r\nD13,4200,2,0\r\n";
    const auto message = [](const std::string& bytes) {
        try {
            decode_table_text(bytes, "STOCK.CSV", std::nullopt);
        } catch (const PlanError& e) {
            return std::string(e.what());
        }
        return std::string("read");
    };
    EXPECT_EQ(message(big5 + utf8),
              "STOCK.CSV:3: the file mixes two encodings: Big5 before this row, UTF-8 from it on "
              "(as when a table is added to one saved in the other); save the whole file again "
              "in one encoding");
    EXPECT_EQ(message("號數,長度\r\nD13,12000\r\n" + big5),
              "STOCK.CSV:3: the file mixes two encodings: UTF-8 before this row, Big5 from it on "
              "(as when a table is added to one saved in the other); save the whole file again "
              "in one encoding");
    // Bytes that are neither, in one file, stay what they were.
    EXPECT_EQ(message("1200,2\r\n\xFF\xFF\r\n"),
              "STOCK.CSV:2: the row is neither UTF-8 nor Big5 text; save the file as UTF-8 text");
}

TEST(ExactDecimal, ProductShiftAndRounding) {
    const auto text = [](const ExactDecimal& d) {
        std::string digits = d.digits.empty() ? "0" : d.digits;
        return (d.negative ? "-" : "") + digits + "e" + std::to_string(d.exponent);
    };
    const auto dec = [](const char* t) { return *parse_exact_decimal(t); };
    EXPECT_EQ(text(product(dec("3.04"), dec("12"))), "3648e-2");
    EXPECT_EQ(text(product(dec("-2.5"), dec("0.4"))), "-1e0");
    EXPECT_EQ(text(product(dec("0"), dec("7"))), "0e0");
    EXPECT_EQ(text(shifted(dec("3.45"), 3)), "345e1");
    EXPECT_EQ(text(rounded(dec("0.1234565"), 6)), "123457e-6");
    EXPECT_EQ(text(rounded(dec("0.9999995"), 6)), "1e0");
    EXPECT_EQ(text(rounded(dec("0.0000004"), 6)), "0e0");
    EXPECT_EQ(text(rounded(dec("1.5"), 6)), "15e-1");
}

}  // namespace
}  // namespace rebarcut
