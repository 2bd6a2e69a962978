// STOCK-AFTER.CSV: the stock file as it was, less what the plan takes, with its offcuts added.
#include "report/stock_after.h"

#include <gtest/gtest.h>

#include "order/plan_input.h"
#include "plan/job.h"
#include "report/plan_csv_reading.h"
#include "report/run_plan.h"
#include "support/temp_folder.h"

namespace rebarcut {
namespace {

std::vector<CsvRow> rows_of(std::vector<std::vector<std::string>> cells) {
    std::vector<CsvRow> rows;
    for (auto& c : cells) rows.push_back({static_cast<int>(rows.size()) + 1, std::move(c)});
    return rows;
}

TEST(StockAfter, LimitedRowsLessWhatIsTakenAndTheOffcutsAdded) {
    // A stock in metres, with a column of its own and a semicolon, as a spreadsheet saved it.
    TableFile stock;
    stock.separator = ';';
    stock.rows = rows_of({{"號數", "長度(m)", "庫存", "備註"},
                          {"D13", "12", "", "new"},
                          {"D13", "6", "10", "yard"},
                          {"D13", "4.2", "3", "yard"}});
    for (CsvRow& r : stock.rows) r.separator = ';';
    const PlanInput input = make_plan_input(
        rows_of({{"號數", "長度", "數量"}, {"D13", "5000", "3"}, {"D13", "4000", "3"}}),
        "ORDER.CSV", stock.rows, "STOCK.CSV", "0");
    JobPlan job;
    job.offcut = 1000;
    JobSize s;
    s.size = "D13";
    s.plan.stock = input.stock;  // rows 2, 3 and 4 of the file
    s.plan.order = input.order;
    s.order_rows = {0, 1};
    s.plan.patterns = {{1, 1, {{0, 1}}, 1000},   // 6 m less 5000: an offcut of 1000
                       {2, 3, {{1, 1}}, 200},    // every 4.2 m bar
                       {0, 2, {{0, 1}}, 7000}};  // 12 m less 5000
    add_size(job, std::move(s));
    // The 4.2 m row used up; the 6 m one less its bar; the cost column the offcuts need added.
    EXPECT_EQ(stock_after_text(job, stock, "STOCK-AFTER.CSV"),
              "\xEF\xBB\xBF號數;長度(m);庫存;備註;單價\r\nD13;12;;new;\r\nD13;6;9;yard;\r\n"
              "D13;4.2;0;yard;\r\nD13;7;2;;0\r\nD13;1;1;;0\r\n");
    const std::vector<UsedUpRow> used = used_up_rows(job);
    ASSERT_EQ(used.size(), 1u);
    EXPECT_EQ(used[0].row, 4);
    EXPECT_EQ(used[0].length, "4200");
}

}  // namespace
}  // namespace rebarcut

namespace rebarcut {
namespace {

// The next job's STOCK.CSV is this job's STOCK-AFTER.CSV: its offcuts cut first, its used-up
// rows no more.
TEST(StockAfter, TheNextJobPlansFromWhatIsLeft) {
    testing::TempFolder folder;
    PlanSettings settings = plan_settings_for_data_dir(folder.path());
    settings.offcut = "1000";
    settings.time_limit = 2;
    testing::write_file(folder / "ORDER.CSV", "長度,數量,編號\n7000,4,C1\n");
    testing::write_file(folder / "STOCK.CSV", "長度,可用支數,單價\n12000,,12000\n9000,2,9000\n");
    PlanProgress progress;
    const PlanOutcome first = run_plan(settings, progress);
    // 2 bars of 9000 (2000 each kept) and 2 of 12000 (5000 each kept).
    EXPECT_EQ(testing::read_file(folder / "STOCK-AFTER.CSV"),
              "\xEF\xBB\xBF長度,可用支數,單價\r\n12000,,12000\r\n9000,0,9000\r\n5000,2,0\r\n"
              "2000,2,0\r\n");
    // Written over by its bytes: mingw's copy_file refuses to overwrite whatever its options.
    testing::write_file(folder / "STOCK.CSV", testing::read_file(folder / "STOCK-AFTER.CSV"));
    testing::write_file(folder / "ORDER.CSV", "長度,數量,編號\n4800,2,B1\n1900,2,S1\n");
    const PlanOutcome next = run_plan(settings, progress);
    const Plan& plan = next.job.sizes.at(0).plan;
    EXPECT_EQ(plan.cost, 0);  // cut from the offcuts alone
    for (std::size_t j = 0; j < plan.stock.size(); ++j) {
        if (plan.stock[j].length == 9000) {
            EXPECT_EQ(bars_of_stock(plan, j), 0);
        }
    }
}

}  // namespace
}  // namespace rebarcut

namespace rebarcut {
namespace {

// Cut by lot, A's offcut of 5000 is B's bar for 4800: it is no offcut of the job, which keeps
// only B's 4000 (of its 12000 less 8000), in OFFCUTS.CSV and in STOCK-AFTER.CSV alike; the
// report groups B's bars of A's offcut under a heading that says so.
TEST(StockAfter, CutByLotKeepsTheOffcutsNoLaterLotCuts) {
    testing::TempFolder folder;
    PlanSettings settings = plan_settings_for_data_dir(folder.path());
    settings.offcut = "1000";
    settings.time_limit = 2;
    settings.by_lot = true;
    testing::write_file(folder / "ORDER.CSV",
                        "樓層,號數,長度,數量,編號\nA,D13,7000,1,C1\nB,D13,4800,1,B1\n"
                        "B,D13,8000,1,G1\n");
    testing::write_file(folder / "STOCK.CSV", "號數,長度,可用支數\nD13,12000,\n");
    PlanProgress progress;
    const PlanOutcome outcome = run_plan(settings, progress);
    const PlanTotals t = totals_of(outcome.job);
    EXPECT_EQ(t.cost, 24000);
    EXPECT_EQ(t.stock_used, 24000);
    EXPECT_EQ(t.remnants.offcuts, 1);
    EXPECT_EQ(testing::read_file(folder / "OFFCUTS.CSV"),
              "\xEF\xBB\xBF號數,長度,數量,單價\r\nD13,4000,1,0\r\n");
    EXPECT_EQ(testing::read_file(folder / "STOCK-AFTER.CSV"),
              "\xEF\xBB\xBF號數,長度,可用支數,單價\r\nD13,12000,,\r\nD13,4000,1,0\r\n");
    const std::string report = testing::read_file(folder / "PLAN.HTML");
    EXPECT_NE(report.find("B　供給尺寸 5000（A 餘料）：1 支"), std::string::npos);
    EXPECT_NE(report.find("4800 B1（B）"), std::string::npos);
    EXPECT_NE(report.find("依樓層分批"), std::string::npos);
    EXPECT_NE(report.find("分批下料成本"), std::string::npos);
    // Read back, as the window shows the last plan: its bar of 5000, of no stock length, is the
    // offcut A's bar leaves; the plan follows the order.
    const std::optional<PlanCsv> read = read_plan_csv(settings.plan_path, settings.plan_name);
    ASSERT_TRUE(read);
    const PlanInput input = read_plan_input(settings);
    EXPECT_TRUE(plan_csv_follows(*read, input));
}

}  // namespace
}  // namespace rebarcut
