#include "report/plan_report.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>

#include "report/html_escape.h"
#include "report/job_summary.h"
#include "report/plan_fixtures.h"
#include "report/plan_json.h"
#include "runtime/run_error.h"
#include "support/temp_folder.h"

namespace rebarcut {
namespace {

// The report of a plan of an order without sizes, in the folder DATA.
std::string report_of(const Plan& plan, std::string_view date = "2026-01-02") {
    return plan_report_html(single_size_job(plan), date, "DATA");
}

std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(HtmlEscaped, ShowsTextAsTyped) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"<b>&\"'", "&lt;b&gt;&amp;&quot;&#39;"},
        {"B6 柱筋", "B6 柱筋"},
        {"&amp;", "&amp;amp;"},
        {"a\tb\nc\r", "a b c "},
        {std::string("a\0b", 3), "a\uFFFDb"},
        {"\x1b[1m", "\uFFFD[1m"},
        {"\x7f", "\uFFFD"},
        {"\xff\xfe", "\uFFFD\uFFFD"},
        {"\xe9\x8b", "\uFFFD\uFFFD"},    // a cut-off sequence
        {"\xc0\xbc", "\uFFFD\uFFFD"},    // an overlong '<'
        {"\x01\u0301", "\uFFFD\u0301"},  // a mark does not hide a control character
        {"e\u0301", "e\u0301"},
    };
    for (const auto& [text, html] : cases) EXPECT_EQ(html_escaped(text), html) << text;
}

TEST(PlanReport, TitleSummaryAndBars) {
    Plan plan = testing::sample_plan();
    plan.order_file = "訂單/<ORDER>.CSV";
    const std::string html = report_of(plan);
    EXPECT_TRUE(html.starts_with("<!DOCTYPE html>"));
    EXPECT_NE(html.find("<title>DATA 鋼筋下料計畫 2026-01-02</title>"), std::string::npos);
    EXPECT_NE(html.find("訂單 訂單/&lt;ORDER&gt;.CSV"), std::string::npos);
    EXPECT_NE(html.find("12000 × 65 支<br>9000 × 11 支<br>6000 × 8 支"), std::string::npos);
    EXPECT_NE(html.find("<th>總支數</th><td>84 支</td>"), std::string::npos);
    EXPECT_NE(html.find("<th>下限</th><td>" + plain_decimal(plan.lower_bound, 0)),
              std::string::npos);
    EXPECT_NE(html.find("與下限差距 "), std::string::npos);
    EXPECT_EQ(html.find("已證明最佳"), std::string::npos);
    // One section per stock length; the two identical 9000 bars drawn once.
    EXPECT_EQ(occurrences(html, "<section class=\"stock\">"), 3u);
    EXPECT_EQ(occurrences(html, "<svg "), 9u);
    EXPECT_NE(html.find("<p>方案 5、7</p>"), std::string::npos);
    EXPECT_NE(html.find(">× 8 支</text>"), std::string::npos);
    // The mark shows as typed, and nothing else of it gets through.
    EXPECT_NE(html.find("2400 &lt;b&gt;&amp;&quot;&#39;"), std::string::npos);
    EXPECT_EQ(html.find("<b>"), std::string::npos);
    // Self-contained: nothing to fetch and nothing to run.
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(html.find("href="), std::string::npos);
    EXPECT_EQ(html.find("src="), std::string::npos);
    EXPECT_EQ(html.find("url("), std::string::npos);
    EXPECT_EQ(occurrences(html, "http"), occurrences(html, "xmlns=\"http://www.w3.org/2000/svg\""));
}

TEST(PlanReport, NumbersArePlainDecimals) {
    Plan plan = testing::fixture_plan({{25, "A"}, {1254, ""}}, {4000}, {{0, 3, {2, 3}}}, 1, 0);
    plan.optimal = true;
    const std::string html = report_of(plan);
    EXPECT_NE(html.find("400 × 3 支"), std::string::npos);  // 4000 tenths
    EXPECT_NE(html.find(">2.5 A ×2</text>"), std::string::npos);
    EXPECT_NE(html.find(">125.4</text>"), std::string::npos);
    EXPECT_NE(html.find(">殘料 18.8</text>"), std::string::npos);
    EXPECT_NE(html.find("<th>殘料</th><td>56.4 mm（4.70%）</td>"), std::string::npos);
    EXPECT_NE(html.find("<span class=\"optimal\">已證明最佳</span>"), std::string::npos);
}

TEST(PlanReport, ShortageAndEmptyPlan) {
    Plan plan = testing::fixture_plan({{5000, "<X>"}}, {4000}, {});
    plan.shortage.push_back({0, 7});
    const std::string html = report_of(plan);
    EXPECT_NE(html.find("5000 &lt;X&gt;：缺 7 支"), std::string::npos);
    EXPECT_NE(html.find("沒有要切的鋼筋"), std::string::npos);
    EXPECT_EQ(html.find("<svg"), std::string::npos);
}

TEST(PlanReport, IsReplacedWholeOrNotAtAll) {
    testing::TempFolder folder;
    const Plan plan = testing::sample_plan();
    testing::write_file(folder / "PLAN.HTML", "old");
    write_plan_report(single_size_job(plan), folder / "PLAN.HTML", "PLAN.HTML", "2026-01-02",
                      "DATA");
    EXPECT_EQ(testing::read_file(folder / "PLAN.HTML"), report_of(plan));
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"PLAN.HTML"});
    try {
        write_plan_report(single_size_job(plan), folder / "missing" / "PLAN.HTML",
                          "missing/PLAN.HTML", "x", "DATA");
        FAIL() << "wrote into a missing folder";
    } catch (const RunError& e) {
        EXPECT_EQ(e.info().kind, ErrorKind::cannot_write);
        EXPECT_EQ(e.info().file, "missing/PLAN.HTML");
    }
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"PLAN.HTML"});
}

TEST(PlanReport, DateFromSourceDateEpoch) {
    const char* old = std::getenv("SOURCE_DATE_EPOCH");
    const std::string saved = old ? old : "";
    testing::set_environment("SOURCE_DATE_EPOCH", "1767312000");  // 2026-01-02 00:00 UTC
    EXPECT_EQ(report_date(), "2026-01-02");
    testing::set_environment("SOURCE_DATE_EPOCH", "junk");
    EXPECT_EQ(report_date().size(), 10u);
    testing::set_environment("SOURCE_DATE_EPOCH", old ? saved.c_str() : nullptr);
}

}  // namespace
}  // namespace rebarcut

namespace rebarcut {
namespace {

TEST(JobReport, TotalsThenASectionPerSizeWithItsCutList) {
    const JobPlan job = testing::three_size_job();
    const std::string html = plan_report_html(job, "2026-01-02", "A \"棟\" </style>");
    // The folder's name heads every page, as a CSS string that cannot end the style sheet.
    EXPECT_NE(html.find("@top-left { content: \"A \\22 棟\\22  \\3c /style>\""), std::string::npos);
    EXPECT_EQ(occurrences(html, "</style>"), 1u);
    EXPECT_NE(html.find("counter(page)"), std::string::npos);
    EXPECT_NE(html.find("<h1>A &quot;棟&quot; &lt;/style&gt; 鋼筋下料計畫</h1>"),
              std::string::npos);
    EXPECT_EQ(occurrences(html, "<section class=\"size\">"), 3u);
    EXPECT_EQ(occurrences(html, "<section class=\"cuts\">"), 3u);
    // The totals name each size's bars and weigh them; the sizes follow in the job's order.
    EXPECT_NE(html.find("D13 12000 × 17 支，202.78 kg"), std::string::npos);
    EXPECT_LT(html.find("<h2 class=\"size\">號數 D13</h2>"),
              html.find("<h2 class=\"size\">號數 D16"));
    EXPECT_LT(html.find("<h2 class=\"size\">號數 D16</h2>"),
              html.find("<h2 class=\"size\">號數 D25"));
    EXPECT_NE(html.find("<th>單位重</th><td>0.994 kg/m</td>"), std::string::npos);
    // Offcuts of 1000 or more are kept apart from the scrap, and drawn and listed as such.
    EXPECT_NE(html.find("<th>餘料</th>"), std::string::npos);
    EXPECT_NE(html.find(">餘料 2700</text>"), std::string::npos);
    EXPECT_NE(html.find("<td class=\"kept\">餘料 2700</td>"), std::string::npos);
    // The cut list's stops, and the order check's short row.
    EXPECT_NE(html.find("1. 3100 B3 → 3100<br>2. 3100 B3 → 6200<br>3. 1200 S1 箍筋 → 7400"),
              std::string::npos);
    EXPECT_NE(html.find("<tr class=\"short\">"), std::string::npos);
    EXPECT_NE(html.find("D25 6100 G2：缺 2 支"), std::string::npos);
}

}  // namespace
}  // namespace rebarcut

namespace rebarcut {
namespace {

TEST(JobSummary, ASizeWithoutAUnitMassShowsNoWeight) {
    JobPlan job = testing::three_size_job();
    job.sizes[1].size = "X9";  // no standard name, no 單位重: no weight
    job.sizes[1].unit_mass.reset();
    const auto has = [](const std::vector<SummaryRow>& rows, SummaryKind kind) {
        return std::any_of(rows.begin(), rows.end(),
                           [&](const SummaryRow& r) { return r.kind == kind; });
    };
    const std::vector<SummaryRow> x9 = size_summary(job, job.sizes[1]);
    EXPECT_FALSE(has(x9, SummaryKind::weight));
    EXPECT_FALSE(has(x9, SummaryKind::unit_mass));
    for (const SummaryRow& r : x9) {
        for (const std::string& line : r.lines) EXPECT_EQ(line.find("kg"), std::string::npos);
    }
    // The totals weigh the other sizes (214.704 + 405.96 kg at CNS 560's D25 3.98 kg/m), and say
    // that one is left out.
    for (const SummaryRow& r : job_summary(job)) {
        if (r.kind == SummaryKind::weight) {
            EXPECT_EQ(r.lines, std::vector<std::string>{"620.66 kg（0.621 t）（不含無單位重的號數）"});
        }
    }
    // No size weighed: no weight at all.
    for (JobSize& s : job.sizes) s.unit_mass.reset();
    EXPECT_FALSE(has(job_summary(job), SummaryKind::weight));
}

}  // namespace
}  // namespace rebarcut

namespace rebarcut {
namespace {

// A plan short of a proof says beside its bound that it came within the gap that ends the
// solve; a proven one, or a solve run until proven, says nothing of a gap.
TEST(JobSummary, TheGapGoalBesideTheBoundOfAPlanNotProven) {
    JobPlan job = testing::three_size_job();  // its D16 is a step above its bound
    const auto bound_line = [](const std::vector<SummaryRow>& rows) {
        for (const SummaryRow& r : rows)
            if (r.kind == SummaryKind::bound) return r.lines.front();
        return std::string();
    };
    const std::string goal = "（與下限差距在 0.01% 內即停止求解）";
    EXPECT_EQ(bound_line(job_summary(job)).find(goal), std::string::npos);
    job.gap_goal_percent = 0.01;
    EXPECT_NE(bound_line(job_summary(job)).find(goal), std::string::npos);
    EXPECT_NE(bound_line(size_summary(job, job.sizes[1])).find(goal), std::string::npos);
    EXPECT_EQ(bound_line(size_summary(job, job.sizes[0])).find("差距"), std::string::npos);
    EXPECT_NE(plan_json(job, {"PLAN.CSV", "PLAN.HTML", ""}).find("\"gap_goal\": 0.01"),
              std::string::npos);
}

}  // namespace
}  // namespace rebarcut

namespace rebarcut {
namespace {

// A solver step left out (a call into the solver library that failed) is said wherever the plan
// is summed up: its size's summary, the job's (named by size), and its size's JSON; a plan with
// none says nothing of it and lists none.
TEST(JobSummary, AStepLeftOutIsSaidWithTheLibrarysWords) {
    JobPlan job = testing::three_size_job();
    const std::string step = "CBC: CoinError::crunch: \"no rows\"";
    job.sizes[1].plan.steps_left_out = {step};
    const auto left_out = [](const std::vector<SummaryRow>& rows) {
        for (const SummaryRow& r : rows)
            if (r.kind == SummaryKind::left_out) return r.lines;
        return std::vector<std::string>();
    };
    const std::vector<std::string> d16 = left_out(size_summary(job, job.sizes[1]));
    ASSERT_EQ(d16.size(), 2u);
    EXPECT_EQ(d16[0], step);
    EXPECT_NE(d16[1].find("計畫可能較差"), std::string::npos);
    EXPECT_TRUE(left_out(size_summary(job, job.sizes[0])).empty());
    const std::vector<std::string> all = left_out(job_summary(job));
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all[0], job.sizes[1].size + " " + step);

    const std::string json = plan_json(job, {"PLAN.CSV", "PLAN.HTML", ""});
    EXPECT_NE(json.find("\"steps_left_out\": [\"CBC: CoinError::crunch: \\\"no rows\\\"\"]"),
              std::string::npos)
        << json;
    std::size_t lists = 0;
    for (std::size_t at = json.find("\"steps_left_out\": []"); at != std::string::npos;
         at = json.find("\"steps_left_out\": []", at + 1))
        ++lists;
    EXPECT_EQ(lists, 2u);  // D13 and D25 left none out
}

}  // namespace
}  // namespace rebarcut
