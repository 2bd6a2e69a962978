/*
 * Builds plans by hand, without the solver, for tests that need known patterns. The caller gives
 * lengths, marks and counts; fixture_plan() works out quantities, remnants and totals from them,
 * and the named plans are calls to it with chosen data. three_size_job() goes one step further and
 * joins three such plans into a job. Tests pick patterns by their position, so the order of the
 * lists matters.
 */
#include "report/plan_fixtures.h"

#include <algorithm>

namespace rebarcut::testing {

Plan fixture_plan(const std::vector<std::pair<Units, std::string>>& order,
                  const std::vector<Units>& stock, const std::vector<FixturePattern>& patterns,
                  int decimals, Units kerf) {
    Plan plan;
    plan.order_file = "ORDER.CSV";
    plan.decimals = decimals;
    plan.cost_decimals = decimals;
    plan.kerf = kerf;
    // Quantities start at 0 and are summed from the patterns below, so the order is met exactly.
    // Rows count from 2, as in a file whose first row is the header.
    for (std::size_t i = 0; i < order.size(); ++i)
        plan.order.push_back({order[i].first, 0, order[i].second, static_cast<int>(i) + 2});
    for (std::size_t i = 0; i < stock.size(); ++i)
        plan.stock.push_back({stock[i], -1, stock[i], 0});
    for (const FixturePattern& f : patterns) {
        PlanPattern p{f.stock, f.times, pieces_of_counts(f.counts), 0};
        Units used = 0;
        std::int64_t pieces = 0;
        for (const PatternPiece& piece : p.pieces) {
            used += piece.count * order[piece.order].first;
            pieces += piece.count;
            plan.order[piece.order].quantity += piece.count * p.times;
            plan.ordered += piece.count * p.times * order[piece.order].first;
        }
        // Kerfs between the pieces only; the cut before the remnant comes off next. Three pieces
        // of 3000 with a kerf of 5 use 9010 of 10000 and leave 985. If the pieces end at the bar's
        // end there is no such cut, and the limit of 0 keeps the remnant from going negative. The
        // counts given must fit the bar.
        used += (pieces > 0 ? pieces - 1 : 0) * kerf;
        // What is left after the cut that separates it, as the solver has it.
        p.remnant = pieces > 0 ? std::max<Units>(0, stock[f.stock] - used - kerf) : stock[f.stock];
        plan.bars += p.times;
        plan.stock_used += p.times * stock[f.stock];
        plan.patterns.push_back(std::move(p));
    }
    // Whatever was not ordered: the remnants and the kerfs together.
    plan.waste = plan.stock_used - plan.ordered;
    plan.cost = plan.stock_used;
    // A bound equal to the cost is what makes the plan optimal; a fixture that wants an unproven
    // plan has to change both fields.
    plan.lower_bound = plan.cost;
    plan.optimal = true;
    return plan;
}

Plan sample_plan() {
    const std::vector<std::pair<Units, std::string>> order = {
        {6000, "B6"},
        {3500, "C12 柱主筋"},
        {2400, "<b>&\"'"},
        {1200, "S4"},
        {450, "箍筋 H1"},
        {120, "K"},
        {2000, "一個非常長的鋼筋編號用來看省略號的效果"},
    };
    // Counts follow the order rows, and trailing zeros are left out. The fifth and seventh
    // patterns are the same bar on purpose, and the sixth fills its bar with 20 equal pieces;
    // tests find them by these places.
    Plan plan = fixture_plan(order, {12000, 9000, 6000},
                             {
                                 {0, 40, {2}},
                                 {0, 12, {0, 3, 0, 1, 0, 2}},
                                 {0, 8, {0, 0, 5}},
                                 {0, 5, {0, 1, 0, 0, 0, 0, 4}},
                                 {1, 6, {0, 2, 0, 1, 1}},
                                 {1, 3, {0, 0, 0, 0, 20}},
                                 {1, 2, {0, 2, 0, 1, 1}},
                                 {2, 4, {0, 0, 0, 4, 0, 10}},
                                 {2, 3, {1}},
                                 {2, 1, {0, 0, 1, 2, 1, 5}},
                             });
    // A bound one 6000 bar below the cost, for a plan not proved optimal.
    plan.lower_bound = plan.cost - 6000;
    plan.optimal = false;
    return plan;
}

Plan crowded_plan() {
    std::vector<std::pair<Units, std::string>> order;
    std::vector<std::int64_t> counts;
    for (int i = 0; i < 50; ++i) {
        // Lengths run from 200 to 260 and add up to 11470, which leaves a remnant of 530 on the
        // bar.
        order.push_back({200 + 10 * (i % 7), "M" + std::to_string(i + 1)});
        counts.push_back(1);
    }
    return fixture_plan(order, {12000}, {{0, 7, counts}});
}

Plan many_patterns_plan() {
    std::vector<std::pair<Units, std::string>> order;
    for (int i = 0; i < 24; ++i) order.push_back({900 + 150 * i, "P" + std::to_string(i + 1)});
    std::vector<FixturePattern> patterns;
    // 24 lengths give 300 pairs, but the limit on patterns.size() stops at 150 for the first stock
    // length and 300 for both.
    for (std::size_t s = 0; s < 2; ++s) {
        const Units stock = s == 0 ? 12000 : 9000;
        for (std::size_t a = 0; a < order.size(); ++a)
            for (std::size_t b = a; b < order.size() && patterns.size() < 150 * (s + 1); ++b) {
                std::vector<std::int64_t> counts(order.size(), 0);
                // Pieces and a kerf of 10 after each but the last: pieces + 10 each in 10 more.
                Units used = 0;
                // Takes a and b in turn until the next one does not fit. With 900 and 1050 on
                // 12000, six of each take 6 × (910 + 1060) = 11820, and another 910 would pass
                // 12010.
                for (std::size_t k = a; used + order[k].first + 10 <= stock + 10;
                     k = k == a ? b : a) {
                    ++counts[k];
                    used += order[k].first + 10;
                }
                patterns.push_back({s, static_cast<std::int64_t>(1 + (a * 7 + b) % 30), counts});
            }
    }
    return fixture_plan(order, {12000, 9000}, patterns, 0, 10);
}

Plan short_pieces_plan() {
    const std::vector<std::pair<Units, std::string>> order = {
        {5500, "L1"}, {50, "墊片"}, {12, "T"}, {3, "X"}};
    // Remnants of 950, 1200, 100 and 5460; the second pattern is the one with 900 equal pieces.
    return fixture_plan(
        order, {12000},
        {{0, 2, {2, 1}}, {0, 1, {0, 0, 900}}, {0, 1, {2, 0, 0, 300}}, {0, 4, {1, 10, 20, 100}}}, 0,
        0);
}

Plan dust_plan() {
    std::vector<std::pair<Units, std::string>> order;
    std::vector<std::int64_t> counts;
    for (int i = 0; i < 300; ++i) {
        order.push_back({30, "D" + std::to_string(i + 1)});
        counts.push_back(1);
    }
    // Last in the order though it is the longest, so D1 to D300 keep the indices 0 to 299. The bar
    // is left with 12000 - 9000 - 2500 = 500.
    order.push_back({2500, "長料"});
    counts.push_back(1);
    return fixture_plan(order, {12000}, {{0, 2, counts}});
}

JobPlan three_size_job() {
    struct Size {
        std::string name;
        Plan plan;
    };
    std::vector<Size> sizes = {
        {"D13", fixture_plan({{1200, "S1 箍筋"}, {850, "S2"}, {3100, "B3"}}, {12000, 6000},
                             {{0, 14, {3, 2, 2}}, {0, 3, {0, 0, 3}}, {1, 2, {5}}})},
        {"D16", fixture_plan({{5800, "C1"}, {4200, "C2"}, {2900, "C3"}}, {12000},
                             {{0, 3, {0, 2, 1}}, {0, 2, {2}}, {0, 2, {0, 0, 4}}})},
        {"D25", fixture_plan({{9000, "G1 大梁"}, {6100, "G2"}}, {12000, 9000},
                             {{0, 4, {1}}, {1, 2, {1}}, {0, 3, {0, 1}}})},
    };
    sizes[1].plan.optimal = false;
    sizes[1].plan.lower_bound = sizes[1].plan.cost - 12000;
    JobPlan job;
    job.order_file = "ORDER.CSV";
    // Remnants lie on both sides of this limit: D13's first pattern leaves 500, its second 2700.
    job.offcut = 1000;
    int row = 2;
    for (Size& s : sizes) {
        JobSize size;
        size.size = s.name;
        size.unit_mass = nominal_unit_mass(s.name);
        // fixture_plan() numbered each size from 2 again; here the rows run on through the job, 2
        // to 4, 5 to 7, then 8 and 9. order_rows holds the same places counted from 0.
        for (OrderRow& o : s.plan.order) {
            o.size = s.name;
            o.row = row;
            size.order_rows.push_back(static_cast<std::size_t>(row - 2));
            ++row;
        }
        if (s.name == "D25") {
            // Three G2 are cut, so raising the quantity to 5 leaves the 2 that the shortage names
            // for order row 1.
            s.plan.order[1].quantity += 2;
            s.plan.shortage.push_back({1, 2});
        }
        // Moved only after the rows and the shortage are set, since s.plan is not to be read
        // afterwards.
        size.plan = std::move(s.plan);
        add_size(job, std::move(size));
    }
    return job;
}

}  // namespace rebarcut::testing
