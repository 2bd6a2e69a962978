/*
 * Sums the ordered weight of a job per bar size, per lot and per mark prefix. One pass over the
 * sizes totals each size and collects its weighed rows; these are then put in the order of their
 * row numbers and added to the lot and prefix groups, which so appear as the order first names
 * them.
 */
#include "report/tonnage.h"

#include <algorithm>
#include <map>

namespace rebarcut {

namespace {

void add(std::vector<TonnageRow>& rows, const std::string& name, const Mass& kg) {
    const auto at =
        std::find_if(rows.begin(), rows.end(), [&](const TonnageRow& r) { return r.name == name; });
    if (at == rows.end())
        rows.push_back({name, kg});
    else
        at->kg = at->kg + kg;
}

}  // namespace

std::string mark_prefix(const std::string& mark) {
    std::string prefix;
    for (const char c : mark) {
        if (c >= 'a' && c <= 'z')
            prefix += static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z')
            prefix += c;
        else
            break;
    }
    return prefix;
}

Tonnage tonnage(const JobPlan& job) {
    Tonnage t;
    // Lots and prefixes in the order the order's rows first name them.
    std::vector<std::pair<int, std::pair<const OrderRow*, Mass>>> rows;
    for (const JobSize& s : job.sizes) {
        if (!s.unit_mass) continue;
        Mass size_kg;
        for (const OrderRow& o : s.plan.order) {
            const Mass kg = mass_of_length(static_cast<Wide>(o.length) * o.quantity, job.decimals,
                                           *s.unit_mass);
            size_kg = size_kg + kg;
            rows.push_back({o.row, {&o, kg}});
        }
        t.sizes.push_back({s.size, size_kg});
    }
    // Rows were collected size by size, so row 3 of one size may stand before row 1 of the next;
    // add appends new groups in the order it meets them.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // One named lot is enough; rows without a lot then gather under an empty name.
    bool lots = false;
    for (const auto& [line, r] : rows) lots = lots || !r.first->row_group.empty();
    for (const auto& [line, r] : rows) {
        if (lots) add(t.lots, r.first->row_group, r.second);
        add(t.prefixes, mark_prefix(r.first->mark), r.second);
    }
    return t;
}

}  // namespace rebarcut
