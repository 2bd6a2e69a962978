// Bundle tags: how the pieces are bundled, and what a tag and its QR code hold.
#include "report/bundle_tags.h"

#include <gtest/gtest.h>

#include <atomic>

#include "runtime/run_error.h"

namespace rebarcut {
namespace {

// A job of one size whose single pattern cuts each order row's quantity.
JobPlan job_of(const std::string& size, std::vector<OrderRow> order) {
    JobSize s;
    s.size = size;
    s.unit_mass = nominal_unit_mass(size);
    s.plan.stock = {{12000, -1, 12000, 1, size, ""}};
    std::vector<PatternPiece> pieces;
    for (std::size_t r = 0; r < order.size(); ++r) {
        pieces.push_back({r, order[r].quantity});
        s.order_rows.push_back(r);
    }
    s.plan.patterns = {{0, 1, pieces, 0}};
    s.plan.order = std::move(order);
    JobPlan job;
    job.extra_columns = {"形狀"};
    add_size(job, std::move(s));
    return job;
}

OrderRow row(Units length, std::int64_t quantity, std::string mark, std::string lot, int line,
             std::string shape = "") {
    OrderRow o;
    o.length = length;
    o.quantity = quantity;
    o.mark = std::move(mark);
    o.row_group = std::move(lot);
    o.row = line;
    o.extra = {std::move(shape)};
    return o;
}

std::vector<std::string> summary(const std::vector<BundleTag>& tags) {
    std::vector<std::string> out;
    for (const BundleTag& t : tags)
        out.push_back(t.lot + " " + t.mark + " " + t.length + " " + std::to_string(t.pieces) + " " +
                      t.kg + " " + std::to_string(t.number) + "/" + std::to_string(t.of));
    return out;
}

TEST(BundleTags, SplitByCountAndWeightIntoEvenBundles) {
    // D25 is 3.98 kg/m: a 9200 piece 36.616 kg, so 2000 kg holds 54 of them.
    const JobPlan job = job_of("D25", {row(9200, 120, "C1", "1F", 2), row(1000, 250, "S1", "1F", 3),
                                       row(1000, 5, "S1", "1F", 4)});
    BundleLimits limits;
    EXPECT_EQ(summary(bundle_tags(job, limits)),
              (std::vector<std::string>{"1F C1 9200 40 1464.64 1/3", "1F C1 9200 40 1464.64 2/3",
                                        "1F C1 9200 40 1464.64 3/3", "1F S1 1000 85 338.3 1/3",
                                        "1F S1 1000 85 338.3 2/3", "1F S1 1000 85 338.3 3/3"}));
    // A piece heavier than the limit is a bundle of its own.
    limits.max_kg = *parse_bundle_kg("30");
    limits.max_pieces = 1000;
    const std::vector<BundleTag> heavy = bundle_tags(job, limits);
    EXPECT_EQ(heavy.front().of, 120u);
    EXPECT_EQ(heavy.front().pieces, 1);
}

TEST(BundleTags, LotByLotInTheOrderTheyFirstAppear) {
    JobPlan job = job_of("D13", {row(3000, 10, "B1", "2F", 5), row(3000, 10, "B1", "基礎", 2),
                                 row(2000, 4, "S1", "2F", 6, "口")});
    JobPlan other = job_of("D10", {row(1500, 3, "W1", "基礎", 3)});
    add_size(job, std::move(other.sizes[0]));
    const std::vector<BundleTag> tags = bundle_tags(job, BundleLimits{});
    EXPECT_EQ(summary(tags),
              (std::vector<std::string>{"基礎 B1 3000 10 29.82 1/1", "基礎 W1 1500 3 2.52 1/1",
                                        "2F B1 3000 10 29.82 1/1", "2F S1 2000 4 7.95 1/1"}));
    EXPECT_EQ(tags[3].shape, "口");
    EXPECT_EQ(tag_code_text(tags[3], "工地 A"),
              "工程 工地 A；樓層 2F；編號 S1；號數 D13；長度 2000；形狀 口；支數 4；重量 7.95 "
              "kg；捆 1/1");
    // A field the tag lacks is left out, and a line break typed in a cell does not end the line.
    BundleTag bare;
    bare.mark = "M\n1";
    bare.length = "600";
    bare.pieces = 2;
    bare.number = bare.of = 1;
    EXPECT_EQ(tag_code_text(bare, ""), "編號 M 1；長度 600；支數 2；捆 1/1");
}

TEST(BundleTags, LimitsAsTyped) {
    EXPECT_EQ(parse_bundle_pieces("50"), 50);
    EXPECT_EQ(parse_bundle_kg("1500.5")->value, 1500500);
    for (const char* bad : {"0", "-1", "1.5", "", "x", "1000001"})
        EXPECT_FALSE(parse_bundle_pieces(bad)) << bad;
    for (const char* bad : {"0", "-5", "1.2345", "abc", "1000000"})
        EXPECT_FALSE(parse_bundle_kg(bad)) << bad;
    EXPECT_EQ(tag_form_of("label"), TagForm::label);
    EXPECT_FALSE(tag_form_of("a5"));
}

TEST(BundleTags, TheQrCodeIsOneSvgPathWithItsTextAsTitle) {
    const std::string svg = qr_code_svg("工程 <A&B>", 30);
    EXPECT_TRUE(svg.starts_with("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 29 29\""))
        << svg.substr(0, 80);  // version 1 is 21 modules, and a quiet zone of 4 each side
    EXPECT_NE(svg.find("<title>工程 &lt;A&amp;B&gt;</title>"), std::string::npos);
    EXPECT_EQ(svg.find("<script"), std::string::npos);
}

}  // namespace
}  // namespace rebarcut

namespace rebarcut {
namespace {

// More tags than one block that the threads make at once: each comes out once, in its place;
// a stop asked for ends the writing, as it ends the report's.
TEST(BundleTags, ManyTagsInTheirOrderAndAStopEndsThem) {
    std::vector<BundleTag> tags(1300);
    for (std::size_t i = 0; i < tags.size(); ++i) {
        tags[i].mark = "M" + std::to_string(i + 1);
        tags[i].length = "1000";
        tags[i].pieces = 1;
        tags[i].number = tags[i].of = 1;
    }
    std::string html;
    write_bundle_tags_html(tags, "job", "2027-01-03", TagForm::a4_8,
                           [&](std::string_view piece) { html.append(piece); });
    std::size_t at = 0;
    for (const BundleTag& t : tags) {
        const std::size_t found = html.find("<div class=\"mark\">" + t.mark + "</div>", at);
        ASSERT_NE(found, std::string::npos) << t.mark;
        at = found + 1;
    }
    std::atomic<bool> stop{true};
    try {
        write_bundle_tags_html(
            tags, "job", "2027-01-03", TagForm::a4_8, [](std::string_view) {}, {.stop = &stop});
        ADD_FAILURE() << "not stopped";
    } catch (const RunError& e) {
        EXPECT_EQ(e.info().kind, ErrorKind::stopped);
    }
}

}  // namespace
}  // namespace rebarcut
