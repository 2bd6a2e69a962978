// Tonnage per size, per lot and per mark prefix.
#include "report/tonnage.h"

#include <gtest/gtest.h>

namespace rebarcut {
namespace {

// Checks how order rows turn into kilograms, summed by bar size, by lot and by the leading letters
// of the mark, which are put in upper case. Two local helpers build the rows and add each size to
// one shared job, from which a single call derives the three lists.
TEST(Tonnage, PerSizeLotAndMarkPrefix) {
    EXPECT_EQ(mark_prefix("C12a"), "C");
    EXPECT_EQ(mark_prefix("gb3"), "GB");
    EXPECT_EQ(mark_prefix("12"), "");
    JobPlan job;
    const auto size = [&](const std::string& name, std::vector<OrderRow> order) {
        JobSize s;
        s.size = name;
        s.unit_mass = nominal_unit_mass(name);
        s.plan.order = std::move(order);
        add_size(job, std::move(s));
    };
    const auto row = [](Units length, std::int64_t quantity, std::string mark, int line,
                        std::string lot) {
        OrderRow o;
        o.length = length;
        o.quantity = quantity;
        o.mark = std::move(mark);
        o.row = line;
        o.row_group = std::move(lot);
        return o;
    };
    // D10 0.56 kg/m, D25 3.98 kg/m.
    size("D10", {row(1000, 10, "S1", 3, "2F"), row(2000, 5, "W1", 2, "1F")});
    size("D25", {row(5000, 2, "C1", 4, "1F")});
    size("X9", {row(5000, 2, "C1", 5, "1F")});  // no unit mass: left out
    const Tonnage t = tonnage(job);
    const auto text = [](const std::vector<TonnageRow>& rows) {
        std::string out;
        for (const TonnageRow& r : rows) out += r.name + "=" + kg_text(r.kg) + " ";
        return out;
    };
    // D10 is (10 x 1 m + 5 x 2 m) x 0.56 = 11.2, and D25 is 2 x 5 m x 3.98 = 39.8.
    EXPECT_EQ(text(t.sizes), "D10=11.2 D25=39.8 ");
    EXPECT_EQ(text(t.lots), "1F=45.4 2F=5.6 ");  // 1F first appears on row 2
    // W precedes S because its row number is 2 against 3, although S1 was added first.
    EXPECT_EQ(text(t.prefixes), "W=5.6 S=5.6 C=39.8 ");
}

}  // namespace
}  // namespace rebarcut
