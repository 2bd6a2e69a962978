// PLAN.CSV read back: what the window shows of the last plan when it opens.
#include "report/plan_csv_reading.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "plan/plan_solver.h"
#include "report/plan_csv.h"
#include "report/plan_fixtures.h"
#include "support/temp_folder.h"

namespace rebarcut {
namespace {

using Column = PlanCsv::Column;

std::vector<std::string> column_words(const PlanCsv& plan) {
    std::vector<std::string> out;
    for (const Column& c : plan.columns)
        out.push_back(c.size + "|" + plain_decimal(c.length, plan.decimals) + "|" + c.mark);
    return out;
}

std::vector<CsvRow> rows_of(std::vector<std::vector<std::string>> cells) {
    std::vector<CsvRow> rows;
    for (auto& c : cells) rows.push_back({static_cast<int>(rows.size()) + 1, std::move(c)});
    return rows;
}

// A plan as the solver makes it, with a kerf, so that its remnants are the solver's own.
Plan solved_plan() {
    const PlanInput input =
        make_plan_input(rows_of({{"length", "quantity", "mark"},
                                 {"5800", "4", "B1"},
                                 {"2900", "7", "B2 \"x\", y"},
                                 {"1200.5", "9"},
                                 {"6000", "2"}}),
                        "ORDER.CSV", rows_of({{"length"}, {"12000"}, {"9000"}}), "STOCK.CSV", "5");
    SolveOptions options;
    options.deadline = deadline_after(std::chrono::steady_clock::now(), 1.0);
    return solve_plan(input, options);
}

TEST(PlanCsvReading, ReadsWhatThePlanWrote) {
    // The hand-made plans have no kerf; the solved one has. Every order row of these is cut and
    // named apart, so each is one column, in the order the lines first name them.
    for (const Plan& plan : {solved_plan(), testing::sample_plan(), testing::crowded_plan()}) {
        const std::optional<PlanCsv> read =
            parse_plan_csv(plan_csv_text(single_size_job(plan), Encoding::utf8, "P"));
        ASSERT_TRUE(read);
        EXPECT_FALSE(read->wide);
        EXPECT_EQ(read->kerf, plan.kerf);
        ASSERT_EQ(read->columns.size(), plan.order.size());
        std::vector<std::size_t> row_of(read->columns.size());  // column -> order row
        for (std::size_t c = 0; c < read->columns.size(); ++c) {
            const auto row = std::find_if(plan.order.begin(), plan.order.end(), [&](auto& o) {
                return o.mark == read->columns[c].mark &&
                       plain_decimal(o.length, plan.decimals) ==
                           plain_decimal(read->columns[c].length, read->decimals);
            });
            ASSERT_NE(row, plan.order.end()) << read->columns[c].mark;
            row_of[c] = static_cast<std::size_t>(row - plan.order.begin());
        }
        ASSERT_EQ(read->patterns.size(), plan.patterns.size());
        for (std::size_t k = 0; k < plan.patterns.size(); ++k) {
            const PlanPattern& p = plan.patterns[k];
            const PlanCsv::Pattern& r = read->patterns[k];
            EXPECT_EQ(r.times, p.times);
            EXPECT_EQ(plain_decimal(r.stock, read->decimals),
                      plain_decimal(plan.stock[p.stock].length, plan.decimals));
            EXPECT_EQ(plain_decimal(r.remnant, read->decimals),
                      plain_decimal(p.remnant, plan.decimals));
            std::int64_t pieces = 0;
            for (const PatternPiece& piece : r.pieces) {
                EXPECT_EQ(piece.count, count_of(p, row_of[piece.order]));
                pieces += piece.count;
            }
            std::int64_t want = 0;
            for (const PatternPiece& piece : p.pieces) want += piece.count;
            EXPECT_EQ(pieces, want);
        }
    }
}

TEST(PlanCsvReading, ReadsTheLongFormWhateverOrderItsLinesStandIn) {
    // Lines of one pattern apart (sorted by mark in a spreadsheet), two order rows named alike,
    // the order's own columns, and sizes that look like numbers.
    const std::optional<PlanCsv> read = parse_plan_csv(
        "\xEF\xBB\xBF號數,方案,支數,供給尺寸,編號,長度,每支根數,殘料長度,形狀,備註\r\n"
        "D13,1,3,12000,B1,5800,2,400,L,\r\n"
        "13,1,5,12000,,1200,9,220,,\r\n"
        "D13,2,1,12000,B1,5800,1,6200,L,\r\n"
        "13,1,5,12000,S2,980,1,220,U,\"a, b\"\r\n");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->extra_columns, (std::vector<std::string>{"形狀", "備註"}));
    EXPECT_EQ(column_words(*read),
              (std::vector<std::string>{"D13|5800|B1", "13|1200|", "13|980|S2"}));
    EXPECT_EQ(read->columns[2].extra, (std::vector<std::string>{"U", "a, b"}));
    ASSERT_EQ(read->patterns.size(), 3u);
    EXPECT_EQ(read->patterns[1].pieces, (std::vector<PatternPiece>{{1, 9}, {2, 1}}));
    EXPECT_EQ(read->patterns[2].pieces, (std::vector<PatternPiece>{{0, 1}}));
    const std::optional<JobPlan> job = job_of_plan_csv(*read, 0);
    ASSERT_TRUE(job);
    ASSERT_EQ(job->sizes.size(), 2u);
    EXPECT_EQ(job->sizes[0].plan.order[0].quantity, 7);
    EXPECT_EQ(job->sizes[1].plan.order[1].extra, (std::vector<std::string>{"U", "a, b"}));
    // Written again, it is the file it was, but for the lines in their own order.
    EXPECT_NE(plan_csv_text(*job, Encoding::utf8, "P").find("13,1,5,12000,S2,980,1,220,U,\"a, b\""),
              std::string::npos);

    // Lots: the same mark in two lots is two order rows.
    const std::optional<PlanCsv> lots = parse_plan_csv(
        "號數,樓層,方案,支數,供給尺寸,編號,長度,每支根數,殘料長度\r\n"
        "D13,1F,1,2,12000,B1,5800,1,400\r\n"
        "D13,4F,1,2,12000,B1,5800,1,400\r\n");
    ASSERT_TRUE(lots);
    ASSERT_EQ(lots->columns.size(), 2u);
    EXPECT_EQ(lots->columns[1].row_group, "4F");
    const std::optional<JobPlan> lot_job = job_of_plan_csv(*lots, 0);
    ASSERT_TRUE(lot_job);
    EXPECT_EQ(lot_job->sizes[0].plan.order[0].row_group, "1F");

    const char* const refused[] = {
        // one pattern's lines disagree on its bars, its stock, its remnant
        "號數,方案,支數,供給尺寸,編號,長度,每支根數,殘料長度\r\n,1,2,12000,,5800,1,400\r\n"
        ",1,3,12000,,5800,1,400\r\n",
        "號數,方案,支數,供給尺寸,編號,長度,每支根數,殘料長度\r\n,1,2,12000,,5800,1,400\r\n"
        ",1,2,9000,,5800,1,400\r\n",
        "號數,方案,支數,供給尺寸,編號,長度,每支根數,殘料長度\r\n,1,2,12000,,5800,1,400\r\n"
        ",1,2,12000,,5800,1,300\r\n",
        // no pieces, a pattern number of 0, pieces beyond the bar, a short line
        "號數,方案,支數,供給尺寸,編號,長度,每支根數,殘料長度\r\n,1,2,12000,,5800,0,12000\r\n",
        "號數,方案,支數,供給尺寸,編號,長度,每支根數,殘料長度\r\n,0,2,12000,,5800,2,400\r\n",
        "號數,方案,支數,供給尺寸,編號,長度,每支根數,殘料長度\r\n,1,2,12000,,5800,3,0\r\n",
        "號數,方案,支數,供給尺寸,編號,長度,每支根數,殘料長度,形狀\r\n,1,2,12000,,5800,2,400\r\n",
    };
    for (const char* text : refused) EXPECT_FALSE(parse_plan_csv(text)) << text;
}

// The wide form of earlier versions, a column per order row, is still read back.
TEST(PlanCsvReading, ReadsSizesLengthsAndMarksFromTheWideHeader) {
    // With the 號數 column: a size may look like a number; the patterns tell which it is.
    const std::optional<PlanCsv> read = parse_plan_csv(
        "\xEF\xBB\xBF號數,方案,支數,供給尺寸,D13 5800 B1 柱主筋,13 1200,13 980 S2,D10 2.5,"
        "D16 4000 never cut,殘料長度\r\n"
        "D13,1,3,12000,2,0,0,0,0,400\r\n"
        "13,1,5,12000,0,9,1,0,0,220\r\n"
        "D10,1,1,6000,0,0,0,2400,0,0\r\n");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->decimals, 1);
    EXPECT_EQ(column_words(*read),
              (std::vector<std::string>{"D13|5800|B1 柱主筋", "13|1200|", "13|980|S2", "D10|2.5|",
                                        "D16|4000|never cut"}));
    ASSERT_EQ(read->patterns.size(), 3u);
    EXPECT_EQ(read->patterns[1].size, "13");
    EXPECT_EQ(read->patterns[2].stock, 60000);
    // One size's plan: its columns and its patterns only.
    std::vector<std::size_t> columns;
    const std::optional<Plan> thirteen = size_plan_of_plan_csv(*read, "13", &columns);
    ASSERT_TRUE(thirteen);
    EXPECT_EQ(columns, (std::vector<std::size_t>{1, 2}));
    ASSERT_EQ(thirteen->order.size(), 2u);
    EXPECT_EQ(thirteen->order[0].quantity, 45);
    EXPECT_EQ(thirteen->order[1].mark, "S2");
    EXPECT_EQ(thirteen->bars, 5);
    ASSERT_EQ(thirteen->patterns.size(), 1u);
    EXPECT_EQ(thirteen->patterns[0].pieces, (std::vector<PatternPiece>{{0, 9}, {1, 1}}));
    EXPECT_EQ(thirteen->ordered, 5 * (9 * 12000 + 9800));
    EXPECT_FALSE(plan_of_plan_csv(*read));  // sizes: no plan of one order
    EXPECT_TRUE(read->wide);
    // Without it, as PLAN.CSV was before sizes.
    const std::optional<PlanCsv> old =
        parse_plan_csv("方案,支數,供給尺寸,5800 B1,2900,殘料長度\r\n1,2,12000,2,0,400\r\n");
    ASSERT_TRUE(old);
    EXPECT_EQ(column_words(*old), (std::vector<std::string>{"|5800|B1", "|2900|"}));
}

TEST(PlanCsvReading, AJobReadBackIsWeighedAsTheRunWeighsIt) {
    const std::optional<PlanCsv> read = parse_plan_csv(
        "\xEF\xBB\xBF號數,方案,支數,供給尺寸,D22 5800,D10 2400,殘料長度\r\n"
        "D22,1,3,12000,2,0,400\r\n"
        "D10,1,1,6000,0,2,1200\r\n");
    ASSERT_TRUE(read);
    // Without the tables: by diameter, at CNS 560's nominal masses.
    const std::optional<JobPlan> nominal = job_of_plan_csv(*read, 0);
    ASSERT_TRUE(nominal && nominal->sizes.size() == 2);
    EXPECT_EQ(nominal->sizes[0].size, "D10");
    EXPECT_EQ(unit_mass_text(*nominal->sizes[1].unit_mass), "3.04");
    // With them, the stock's 單位重 wins, as in the run.
    const PlanInput input = make_plan_input(
        rows_of({{"號數", "長度", "數量"}, {"D22", "5800", "6"}, {"D10", "2400", "2"}}), "ORDER.CSV",
        rows_of({{"號數", "長度", "單位重"}, {"D22", "12000", "3.1"}, {"D10", "6000", ""}}),
        "STOCK.CSV", "0");
    const std::optional<JobPlan> job = job_of_plan_csv(*read, 0, &input);
    ASSERT_TRUE(job);
    EXPECT_EQ(unit_mass_text(*job->sizes[1].unit_mass), "3.1");
    EXPECT_EQ(unit_mass_text(*job->sizes[0].unit_mass), "0.56");
}

TEST(PlanCsvReading, FindsTheKerfInTheRemnants) {
    // Each piece takes its length and one kerf: 12000 - 2 × (5900 + 100) = 0 would hide it, but
    // 12000 - (5900 + 100) - (3000 + 100) = 2900 pins it down.
    const std::optional<PlanCsv> read = parse_plan_csv(
        "方案,支數,供給尺寸,5900,3000,殘料長度\r\n1,2,12000,2,0,0\r\n2,1,12000,1,1,2900\r\n");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->kerf, 100);
    EXPECT_TRUE(read->kerf_known);
    // A remnant of 0 alone: any kerf up to 200 leaves it (the last piece may end the bar).
    const std::optional<PlanCsv> hidden =
        parse_plan_csv("方案,支數,供給尺寸,5900,殘料長度\r\n1,2,12000,2,0\r\n");
    ASSERT_TRUE(hidden);
    EXPECT_EQ(hidden->kerf, 100);  // the least: (12000 - 11800) / 2
    EXPECT_FALSE(hidden->kerf_known);
    // One plan has one kerf: a second bar whose cuts took 150 each is no plan of ours.
    EXPECT_FALSE(parse_plan_csv(
        "方案,支數,供給尺寸,5900,3000,殘料長度\r\n1,1,12000,1,1,2800\r\n2,1,12000,1,0,6000\r\n"));
}

TEST(PlanCsvReading, RefusesWhatIsNoPlanOfOurs) {
    const char* const texts[] = {
        "",
        "length,quantity\r\n6000,2\r\n",                              // an order
        "方案,支數,供給尺寸,5800\r\n1,2,12000,2\r\n",                 // no 殘料長度
        "方案,支數,供給尺寸,5800,殘料長度\r\n1,2,12000,2.5,400\r\n",  // a count with a fraction
        "方案,支數,供給尺寸,5800,殘料長度\r\n1,0,12000,2,400\r\n",    // no bars
        "方案,支數,供給尺寸,5800,殘料長度\r\n1,2,12000,2,401\r\n",    // a remnant too long
        "方案,支數,供給尺寸,5800,殘料長度\r\n1,2,12000,3,0\r\n",      // pieces beyond the bar
        "方案,支數,供給尺寸,5800,殘料長度\r\n1,2,12000,0,12000\r\n",  // a bar with no piece
        "方案,支數,供給尺寸,5800,殘料長度\r\n1,2,12000,2\r\n",        // a short row
        "方案,支數,供給尺寸,B1,殘料長度\r\n1,2,12000,2,400\r\n",      // no length
        "號數,方案,支數,供給尺寸,D13 5800,殘料長度\r\nD13,1,1,12000,1,6200\r\n"
        "D16,1,1,12000,1,6200\r\n",  // a row of two sizes
    };
    for (const char* text : texts) EXPECT_FALSE(parse_plan_csv(text)) << text;
}

TEST(PlanCsvReading, ReadsTheFileInItsEncoding) {
    testing::TempFolder folder;
    EXPECT_FALSE(read_plan_csv(folder / "PLAN.CSV", "PLAN.CSV"));
    const Plan plan = testing::sample_plan();
    testing::write_file(folder / "PLAN.CSV",
                        plan_csv_text(single_size_job(plan), Encoding::big5, "PLAN.CSV"));
    const std::optional<PlanCsv> read = read_plan_csv(folder / "PLAN.CSV", "PLAN.CSV");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->patterns.size(), plan.patterns.size());
    std::filesystem::create_directory(folder / "DIR.CSV");
    EXPECT_FALSE(read_plan_csv(folder / "DIR.CSV", "DIR.CSV"));
}

TEST(PlanCsvReading, TellsWhetherThePlanFollowsTheTables) {
    // The same plan in both forms; the order's own column travels in each.
    const char* const wide =
        "方案,支數,供給尺寸,5800 B1 L,2900,殘料長度\r\n1,2,12000,2,0,390\r\n2,1,9000,0,3,285\r\n";
    const char* const long_form =
        "號數,方案,支數,供給尺寸,編號,長度,每支根數,殘料長度,形狀\r\n,1,2,12000,B1,5800,2,390,L\r\n"
        ",2,1,9000,,2900,3,285,\r\n";
    struct Case {
        std::vector<std::vector<std::string>> order, stock;
        const char* kerf;
        bool follows;
    };
    const std::vector<std::vector<std::string>> order = {
        {"length", "quantity", "mark", "形狀"}, {"5800", "4", "B1", "L"}, {"2900", "3"}};
    const std::vector<std::vector<std::string>> stock = {{"length"}, {"12000"}, {"9000"}};
    const Case cases[] = {
        {order, stock, "5", true},
        {order, {{"length"}, {"12000.0"}, {"9000"}, {"6000"}}, "5.0", true},  // as decimals
        {{{"length", "quantity", "mark", "形狀"},
          {"5800", "3", "B1", "L"},
          {"5800", "1", "B1", "L"},
          {"2900", "3"}},
         stock,
         "5",
         true},                                        // rows named alike
        {order, stock, "0", false},                    // another kerf
        {order, {{"length"}, {"12000"}}, "5", false},  // 9000 gone
        {{{"length", "quantity", "mark", "形狀"}, {"5800", "5", "B1", "L"}, {"2900", "3"}},
         stock,
         "5",
         false},
        {{{"length", "quantity", "mark", "形狀"}, {"5800", "4", "B2", "L"}, {"2900", "3"}},
         stock,
         "5",
         false},
        {{{"length", "quantity", "mark", "形狀"}, {"5800", "4", "B1", "U"}, {"2900", "3"}},
         stock,
         "5",
         false},
        {{{"length", "quantity", "mark"}, {"5800", "4", "B1"}}, stock, "5", false},
        // A column the plan does not read: empty, it names nothing; filled, it names the row.
        {{{"length", "quantity", "mark", "形狀", "備註"},
          {"5800", "4", "B1", "L", ""},
          {"2900", "3", "", "", ""}},
         stock,
         "5",
         true},
        {{{"length", "quantity", "mark", "形狀", "備註"},
          {"5800", "4", "B1", "L", "一樓"},
          {"2900", "3"}},
         stock,
         "5",
         false},
    };
    for (const char* text : {wide, long_form}) {
        const std::optional<PlanCsv> read = parse_plan_csv(text);
        ASSERT_TRUE(read);
        ASSERT_EQ(read->kerf, 5);
        for (const Case& c : cases) {
            const PlanInput input = make_plan_input(rows_of(c.order), "ORDER.CSV", rows_of(c.stock),
                                                    "STOCK.CSV", c.kerf);
            EXPECT_EQ(plan_csv_follows(*read, input), c.follows)
                << text << c.order.size() << c.kerf;
        }
    }
}

// The cells of an order's own columns are part of the names PLAN.CSV gives its rows, and a plan
// written with them follows the order that holds them.
TEST(PlanCsvReading, APlanFollowsTheColumnsItDoesNotRead) {
    const std::optional<PlanCsv> read = parse_plan_csv(
        "方案,支數,供給尺寸,5800 B1 一樓,2900 二樓,殘料長度\r\n1,2,12000,2,0,400\r\n"
        "2,1,9000,0,3,300\r\n");
    ASSERT_TRUE(read);
    const auto follows = [&](std::vector<std::vector<std::string>> order) {
        return plan_csv_follows(
            *read, make_plan_input(rows_of(order), "ORDER.CSV",
                                   rows_of({{"length"}, {"12000"}, {"9000"}}), "STOCK.CSV", "0"));
    };
    EXPECT_TRUE(follows({{"長度", "數量", "編號", "備註"},
                         {"5800", "4", "B1", "一樓"},
                         {"2900", "3", "", "二樓"}}));
    EXPECT_FALSE(follows({{"長度", "數量", "編號", "備註"},
                          {"5800", "4", "B1", "一樓"},
                          {"2900", "3", "", "三樓"}}));
    // The names as written, wherever the column stands.
    EXPECT_TRUE(follows({{"長度", "備註", "數量", "編號"},
                         {"5800", "一樓", "4", "B1"},
                         {"2900", "二樓", "3", ""}}));
    OrderRow row;
    row.mark = "B1";
    row.row_group = "3F";
    row.extra = {"", "一樓", "", "彎"};
    EXPECT_EQ(plan_csv_row_name(row), "B1 3F 一樓 彎");
    row.mark.clear();
    EXPECT_EQ(plan_csv_row_name(row), "3F 一樓 彎");
}

}  // namespace
}  // namespace rebarcut
