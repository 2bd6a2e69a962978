#include <gtest/gtest.h>

#include "order/csv_table.h"
#include "order/plan_error.h"
#include "report/bundle_tags.h"
#include "report/plan_csv.h"
#include "report/plan_files.h"
#include "report/plan_json.h"
#include "report/plan_report.h"
#include "report/run_plan.h"
#include "runtime/run_error.h"
#include "runtime/text_conversion.h"
#include "support/temp_folder.h"

namespace rebarcut {
namespace {

using testing::read_file;
using testing::TempFolder;
using testing::write_file;

// A plan of two patterns, one row short, with a mark that needs quoting.
Plan sample_plan() {
    Plan plan;
    plan.decimals = 1;
    plan.cost_decimals = 1;
    plan.order = {{60000, 3, "B6, top", 2}, {24505, 2, "\xE6\xA2\x81", 3}};
    plan.stock = {{120000, -1, 120000, 1}};
    plan.patterns = {{0, 1, {{0, 2}}, 0}, {0, 1, {{0, 1}, {1, 2}}, 10990}};
    plan.shortage = {};
    plan.bars = 2;
    plan.stock_used = 240000;
    plan.ordered = 229010;
    plan.waste = 10990;
    plan.cost = 240000;
    plan.lower_bound = 240000;
    plan.optimal = true;
    plan.seconds = 0.25;
    return plan;
}

TEST(PlanCsv, ALinePerPatternAndOrderRowInPlainDecimals) {
    const std::string utf8 =
        plan_csv_text(single_size_job(sample_plan()), Encoding::utf8, "PLAN.CSV");
    EXPECT_EQ(utf8,
              "\xEF\xBB\xBF"
              "號數,方案,支數,供給尺寸,編號,長度,每支根數,殘料長度\r\n"
              ",1,1,12000,\"B6, top\",6000,2,0\r\n"
              ",2,1,12000,\"B6, top\",6000,1,1099\r\n"
              ",2,1,12000,梁,2450.5,2,1099\r\n");
    // It reads back as the table it is.
    const std::vector<CsvRow> rows = parse_csv_table(utf8.substr(3), "PLAN.CSV");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1].cells[4], "B6, top");

    const std::string big5 =
        plan_csv_text(single_size_job(sample_plan()), Encoding::big5, "PLAN.CSV");
    EXPECT_EQ(big5.substr(0, 4), "\xB8\xB9\xBC\xC6");  // 號數, no byte order mark
    EXPECT_NE(big5.find(",\xB1\xE7,2450.5,"), std::string::npos);

    Plan emoji = sample_plan();
    emoji.order[1].mark = "\xF0\x9F\x94\xA9";
    try {
        plan_csv_text(single_size_job(emoji), Encoding::big5, "PLAN.CSV");
        FAIL() << "no error";
    } catch (const PlanError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "PLAN.CSV: \"\xF0\x9F\x94\xA9\" cannot be written in Big5");
    }
}

TEST(PlanCsv, TheOrdersOwnColumnsFollowEachLine) {
    Plan plan = sample_plan();
    plan.order[0].extra = {"L", "2F"};
    plan.order[1].extra = {"", "3F, east"};
    JobPlan job = single_size_job(plan);
    job.extra_columns = {"形狀", "備註"};
    EXPECT_EQ(plan_csv_text(job, Encoding::utf8, "PLAN.CSV"),
              "\xEF\xBB\xBF"
              "號數,方案,支數,供給尺寸,編號,長度,每支根數,殘料長度,形狀,備註\r\n"
              ",1,1,12000,\"B6, top\",6000,2,0,L,2F\r\n"
              ",2,1,12000,\"B6, top\",6000,1,1099,L,2F\r\n"
              ",2,1,12000,梁,2450.5,2,1099,,\"3F, east\"\r\n");
    // A column's name that Big5 cannot hold is named before anything goes out.
    job.extra_columns[1] = "\xF0\x9F\x94\xA9";
    EXPECT_THROW(plan_csv_text(job, Encoding::big5, "PLAN.CSV"), PlanError);

    // An order of lots: each line names its row's lot after the size.
    JobPlan lots = single_size_job(sample_plan());
    lots.sizes[0].plan.order[0].row_group = "1F";
    EXPECT_EQ(plan_csv_text(lots, Encoding::utf8, "PLAN.CSV"),
              "\xEF\xBB\xBF"
              "號數,樓層,方案,支數,供給尺寸,編號,長度,每支根數,殘料長度\r\n"
              ",1F,1,1,12000,\"B6, top\",6000,2,0\r\n"
              ",1F,2,1,12000,\"B6, top\",6000,1,1099\r\n"
              ",,2,1,12000,梁,2450.5,2,1099\r\n");
}

// A plan of a long order: 3000 order rows, 600 patterns of three pieces.
Plan long_order_plan() {
    Plan plan;
    plan.stock = {{12000, -1, 12000, 1}};
    for (int i = 0; i < 3000; ++i)
        plan.order.push_back({100 + i, 1, "M" + std::to_string(i), i + 2});
    for (std::size_t k = 0; k < 600; ++k)
        plan.patterns.push_back(
            {0, 1, {{k, 1}, {k + 1000, 2}, {2999 - k, 3}}, static_cast<Units>(k)});
    return plan;
}

TEST(PlanCsv, ALongOrdersPlanHasALinePerPatternAndPiece) {
    const Plan plan = long_order_plan();
    const JobPlan job = single_size_job(plan);
    const std::string whole = plan_csv_text(job, Encoding::utf8, "PLAN.CSV");
    // Each pattern's lines: its three rows, longest first, and its remnant on each.
    const std::vector<CsvRow> rows = parse_csv_table(whole.substr(3), "PLAN.CSV");
    ASSERT_EQ(rows.size(), 3 * plan.patterns.size() + 1);
    for (std::size_t k = 0; k < plan.patterns.size(); ++k) {
        const std::size_t rows_by_length[3] = {2999 - k, k + 1000, k};
        const std::int64_t counts[3] = {3, 2, 1};
        for (std::size_t i = 0; i < 3; ++i) {
            const std::vector<std::string>& cells = rows[1 + 3 * k + i].cells;
            ASSERT_EQ(cells.size(), 8u);
            EXPECT_EQ(cells[1], std::to_string(k + 1));
            EXPECT_EQ(cells[4], plan.order[rows_by_length[i]].mark) << k;
            EXPECT_EQ(cells[6], std::to_string(counts[i]));
            EXPECT_EQ(cells[7], std::to_string(k));
        }
    }

    // Text that Big5 cannot hold, or a stop, is answered before anything goes out.
    Plan emoji = long_order_plan();
    emoji.order[2999].mark = "\xF0\x9F\x94\xA9";
    bool written = false;
    const auto put = [&](std::string_view) { written = true; };
    EXPECT_THROW(write_plan_csv(single_size_job(emoji), Encoding::big5, "PLAN.CSV", put),
                 PlanError);
    const std::atomic<bool> stop{true};
    EXPECT_THROW(write_plan_csv(job, Encoding::utf8, "PLAN.CSV", put, &stop), RunError);
    EXPECT_FALSE(written);
    // Big5 is the same text converted.
    std::string big5;
    write_plan_csv(job, Encoding::big5, "PLAN.CSV", [&](std::string_view p) { big5 += p; });
    EXPECT_EQ(big5, *encode_text(whole.substr(3), Encoding::big5));
}

TEST(PlanCsv, ALongFileGoesOutInPiecesThatMakeTheWhole) {
    // 40,000 patterns of three lines: some 2.5 MB.
    Plan plan = long_order_plan();
    plan.patterns.clear();
    for (std::size_t k = 0; k < 40000; ++k)
        plan.patterns.push_back({0, 1, {{k % 1000, 1}, {1000 + k % 2000, 2}}, 7});
    const JobPlan job = single_size_job(plan);
    std::vector<std::string> pieces;
    write_plan_csv(job, Encoding::utf8, "PLAN.CSV",
                   [&](std::string_view piece) { pieces.emplace_back(piece); });
    ASSERT_GT(pieces.size(), 2u);
    std::string whole;
    for (const std::string& piece : pieces) {
        EXPECT_LT(piece.size(), (1u << 20) + 20000u);  // a piece and at most one pattern more
        whole += piece;
    }
    EXPECT_EQ(whole, plan_csv_text(job, Encoding::utf8, "PLAN.CSV"));
}

TEST(PlanReport, ALongReportGoesOutInPieces) {
    const JobPlan job = single_size_job(long_order_plan());
    std::vector<std::size_t> sizes;
    std::string whole;
    write_plan_report_html(job, "2026-01-02", "DATA", [&](std::string_view piece) {
        sizes.push_back(piece.size());
        whole += piece;
    });
    ASSERT_GE(sizes.size(), 2u);
    for (std::size_t size : sizes) EXPECT_LT(size, (1u << 20) + 20000u);
    EXPECT_TRUE(whole.starts_with("<!DOCTYPE html>"));
    EXPECT_TRUE(whole.ends_with("</html>\n"));
    EXPECT_EQ(whole, plan_report_html(job, "2026-01-02", "DATA"));
}

// The printed pages are made until their deadline and then end with a line saying what they
// leave out; the data files are whole whatever the time, and each file is as it was made once.
TEST(PlanFiles, PagesEndAtTheirDeadlineAndThePlanFileIsWhole) {
    const JobPlan job = single_size_job(long_order_plan());
    const std::size_t tags = bundle_tags(job, BundleLimits{}).size();
    ASSERT_GT(tags, 100u);
    const auto past = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    const auto far = std::chrono::steady_clock::time_point::max();
    struct Case {
        const char* name;
        std::chrono::steady_clock::time_point pages_deadline;
        bool cut;
    };
    for (const Case& c : {Case{"deadline passed", past, true}, Case{"no deadline", far, false}}) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const PlanSettings settings = plan_settings_for_data_dir(folder.path());
        const std::vector<std::string> cut =
            write_plan_files(job, settings, "2026-01-02", nullptr, c.pages_deadline);
        EXPECT_EQ(read_file(folder / "PLAN.CSV"), plan_csv_text(job, Encoding::utf8, "PLAN.CSV"));
        const std::string report = read_file(folder / "PLAN.HTML");
        const std::string tag_page = read_file(folder / "TAGS.HTML");
        EXPECT_TRUE(report.ends_with("</body>\n</html>\n"));
        EXPECT_TRUE(tag_page.ends_with("</body>\n</html>\n"));
        if (c.cut) {
            EXPECT_EQ(cut, (std::vector<std::string>{settings.report_name, settings.tags_name}));
            EXPECT_NE(report.find("時間已到，報表只印到這裡：自 鋼筋圖第 1 張 起"), std::string::npos);
            EXPECT_EQ(report.find("<svg"), std::string::npos);
            // Out of time before the bundles were made: no tag, and the page says so.
            EXPECT_NE(tag_page.find("時間已到，來不及排出鋼筋捆與標籤"), std::string::npos);
            EXPECT_EQ(tag_page.find("<div class=\"page\">"), std::string::npos);
        } else {
            EXPECT_TRUE(cut.empty());
            EXPECT_EQ(report, plan_report_html(job, "2026-01-02", report_title(settings)));
            EXPECT_EQ(report.find("時間已到"), std::string::npos);
            EXPECT_EQ(tag_page.find("時間已到"), std::string::npos);
        }
    }
}

// Tags past their deadline: the sheets made so far, closed, and a line counting the rest.
TEST(BundleTagsPage, PastItsDeadlineCountsTheTagsLeftOut) {
    const JobPlan job = single_size_job(long_order_plan());
    const std::vector<BundleTag> tags = bundle_tags(job, BundleLimits{});
    std::string page;
    EXPECT_TRUE(write_bundle_tags_html(
        tags, "DATA", "2026-01-02", TagForm::a4_8, [&](std::string_view p) { page += p; },
        {.deadline = std::chrono::steady_clock::now()}));
    EXPECT_NE(page.find("第 1 張起的 " + std::to_string(tags.size()) + " 張未印出（共 " +
                        std::to_string(tags.size()) + " 張）"),
              std::string::npos);
    EXPECT_TRUE(page.ends_with("</body>\n</html>\n"));
    EXPECT_FALSE(bundle_tags(job, BundleLimits{}, [] { return true; }).has_value());
}

// A report past its deadline ends before the next thing it would show, and names it.
TEST(PlanReport, PastItsDeadlineEndsNamingTheFirstThingLeftOut) {
    const JobPlan job = single_size_job(long_order_plan());
    std::string whole;
    const bool cut = write_plan_report_html(
        job, "2026-01-02", "DATA", [&](std::string_view piece) { whole += piece; },
        {.deadline = std::chrono::steady_clock::now()});
    EXPECT_TRUE(cut);
    EXPECT_NE(whole.find("自 鋼筋圖第 1 張 起"), std::string::npos);
    // The sections it opened are closed.
    const auto count = [&](std::string_view text) {
        std::size_t n = 0;
        for (std::size_t at = whole.find(text); at != std::string::npos;
             at = whole.find(text, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("<section"), count("</section>"));
    std::atomic<bool> stop{true};
    EXPECT_THROW(write_plan_report_html(
                     job, "2026-01-02", "DATA", [](std::string_view) {}, {.stop = &stop}),
                 RunError);
}

TEST(PlanJson, TheObjectOfAPlan) {
    Plan plan = sample_plan();
    plan.shortage = {{1, 1}};
    plan.shortage_proven = true;
    EXPECT_EQ(
        plan_json(single_size_job(plan), {"PLAN.CSV", "PLAN.HTML", ""}),
        "{\"bars\": 2, \"stock_used\": 24000, \"ordered\": 22901, \"waste\": 1099, \"offcuts\": "
        "{\"count\": 0, \"length\": 0}, \"weight\": null, \"lower_bound\": 24000, \"optimal\": "
        "true, \"cost\": 24000, \"gap\": 0, \"shortage_proven\": true, \"gap_goal\": 0, "
        "\"seconds\": 0.25, "
        "\"patterns\": [{\"size\": "
        "\"\", \"stock\": 12000, \"times\": 1, \"pieces\": [{\"length\": 6000, \"mark\": "
        "\"B6, top\", \"count\": 2}], \"remnant\": 0}, {\"size\": \"\", \"stock\": 12000, "
        "\"times\": 1, \"pieces\": [{\"length\": 6000, \"mark\": \"B6, top\", \"count\": "
        "1}, {\"length\": 2450.5, \"mark\": \"\xE6\xA2\x81\", \"count\": 2}], \"remnant\": "
        "1099}], \"shortage\": [{\"size\": \"\", \"length\": 2450.5, \"mark\": \"\xE6\xA2\x81\", "
        "\"missing\": 1}], \"sizes\": [{\"size\": \"\", \"unit_mass\": null, \"bars\": "
        "2, \"stock_used\": 24000, \"ordered\": 22901, \"waste\": 1099, \"offcuts\": "
        "{\"count\": 0, \"length\": 0}, \"weight\": null, \"lower_bound\": 24000, \"optimal\": "
        "true, \"cost\": 24000, \"gap\": 0, \"shortage_proven\": true, \"patterns\": [{\"stock\": "
        "12000, \"times\": "
        "1, \"pieces\": [{\"length\": 6000, \"mark\": \"B6, top\", \"count\": 2}], \"remnant\": "
        "0}, {\"stock\": 12000, \"times\": 1, \"pieces\": [{\"length\": 6000, \"mark\": "
        "\"B6, top\", \"count\": 1}, {\"length\": 2450.5, \"mark\": \"\xE6\xA2\x81\", "
        "\"count\": 2}], \"remnant\": 1099}], \"shortage\": [{\"length\": 2450.5, \"mark\": "
        "\"\xE6\xA2\x81\", \"missing\": 1}], \"steps_left_out\": [], \"cut_list\": {\"patterns\": "
        "[{\"number\": "
        "1, \"numbers\": [1], \"stock\": 12000, \"bars\": 1, \"cuts\": [{\"length\": 6000, \"mark\": \"B6, "
        "top\", \"stop\": 6000}, {\"length\": 6000, \"mark\": \"B6, top\", \"stop\": "
        "12000}], \"leftover\": 0, \"offcut\": false}, {\"number\": 2, \"numbers\": [2], "
        "\"stock\": 12000, "
        "\"bars\": 1, \"cuts\": [{\"length\": 6000, \"mark\": \"B6, top\", \"stop\": "
        "6000}, {\"length\": 2450.5, \"mark\": \"\xE6\xA2\x81\", \"stop\": 8450.5}, {\"length\": "
        "2450.5, \"mark\": \"\xE6\xA2\x81\", \"stop\": 10901}], \"leftover\": 1099, \"offcut\": "
        "false}], \"order_check\": [{\"row\": 2, \"length\": 6000, \"mark\": \"B6, top\", "
        "\"ordered\": 3, \"cut\": 3, \"patterns\": [1, 2]}, {\"row\": 3, \"length\": "
        "2450.5, \"mark\": \"\xE6\xA2\x81\", \"ordered\": 2, \"cut\": 2, \"patterns\": "
        "[2]}]}, \"splices\": [], \"setups\": null}], \"tonnage\": {\"sizes\": [], \"lots\": [], "
        "\"prefixes\": []}, \"by_lot\": false, \"bars_mixing_lots\": null, \"lots\": [], "
              "\"lot_comparison_left_out\": false, \"lot_comparison\": null, \"plan_file\": \"PLAN.CSV\", "
        "\"report_file\": \"PLAN.HTML\"}");
}

TEST(PlanJson, PiecesOfALotNameIt) {
    Plan plan = sample_plan();
    plan.order[0].row_group = "1F";
    const std::string j = plan_json(single_size_job(plan), {"PLAN.CSV", "PLAN.HTML", ""});
    // Wherever B6 is named (patterns, cut list, order check) with its lot; 梁 has none.
    const auto count = [&](const std::string& text) {
        std::size_t n = 0;
        for (std::size_t at = j.find(text); at != std::string::npos; at = j.find(text, at + 1)) ++n;
        return n;
    };
    EXPECT_GT(count("\"mark\": \"B6, top\""), 3u);
    EXPECT_EQ(count("\"mark\": \"B6, top\", \"lot\": \"1F\""), count("\"mark\": \"B6, top\""));
    EXPECT_EQ(count("\"lot\""), count("\"mark\": \"B6, top\""));
}

TEST(RunPlan, WritesThePlanOnlyWhenTheRunSucceeds) {
    TempFolder folder;
    PlanSettings settings = plan_settings_for_data_dir(folder.path());
    write_file(folder / "PLAN.CSV", "old plan");
    write_file(folder / "ORDER.CSV", "length,quantity,mark\n6000,4,B6\n");
    write_file(folder / "STOCK.CSV", "12000\n");
    PlanProgress progress;
    const PlanOutcome outcome = run_plan(settings, progress);
    EXPECT_EQ(totals_of(outcome.job).bars, 2);
    EXPECT_EQ(outcome.plan_file, (folder / "PLAN.CSV").string());
    EXPECT_EQ(read_file(folder / "PLAN.CSV"),
              plan_csv_text(outcome.job, Encoding::utf8, "PLAN.CSV"));
    EXPECT_EQ(progress.phase.load(), PlanPhase::done);
    EXPECT_EQ(outcome.report_file, (folder / "PLAN.HTML").string());
    EXPECT_TRUE(read_file(folder / "PLAN.HTML").starts_with("<!DOCTYPE html>"));

    // A bad order, or a stop, leaves the plan file as it was and no temporary file.
    write_file(folder / "PLAN.CSV", "old plan");
    write_file(folder / "ORDER.CSV", "6000,1.5\n");
    EXPECT_THROW(run_plan(settings, progress), PlanError);
    write_file(folder / "ORDER.CSV", "6000,4\n");
    progress.stop_requested = true;
    try {
        run_plan(settings, progress);
        FAIL() << "no stop";
    } catch (const PlanError& e) {
        EXPECT_EQ(e.info().kind, PlanErrorKind::stopped);
    }
    EXPECT_EQ(read_file(folder / "PLAN.CSV"), "old plan");
    EXPECT_EQ(folder.entries(),
              (std::vector<std::string>{"ORDER.CSV", "PLAN.CSV", "PLAN.HTML", "STOCK-AFTER.CSV",
                                        "STOCK.CSV", "TAGS.HTML"}));
}

}  // namespace
}  // namespace rebarcut
