#include "plan/offcut.h"

#include <algorithm>

#include "order/exact_decimal.h"
#include "order/plan_error.h"
#include "order/plan_input.h"
#include "runtime/run_error.h"

namespace rebarcut {

Units leftover_length(const Plan&, const PlanPattern& pattern) { return pattern.remnant; }

bool is_offcut(const Plan& plan, const PlanPattern& pattern, Units limit) {
    return limit > 0 && leftover_length(plan, pattern) >= limit;
}

RemnantTotals remnant_totals(const Plan& plan, Units limit) {
    RemnantTotals totals;
    for (const PlanPattern& p : plan.patterns) {
        if (!is_offcut(plan, p, limit)) continue;
        totals.offcuts += p.times;
        totals.offcut_length += p.times * leftover_length(plan, p);
    }
    totals.scrap = plan.waste - totals.offcut_length;
    return totals;
}

Units offcut_limit(std::string_view text, int decimals) {
    const auto bad = [&]() -> Units {
        PlanErrorInfo e;
        e.kind = PlanErrorKind::bad_offcut;
        e.file = "--offcut";
        e.field = printable_field(trimmed(text));
        throw PlanError(e);
    };
    if (trimmed(text).empty()) return 0;
    const std::optional<ExactDecimal> number = parse_exact_decimal(text);
    if (!number || number->negative || decimals_needed(*number) > max_decimals) return bad();
    // The limit in units of the plan, rounded up: units >= limit * 10^decimals exactly.
    const long long shift = decimals_needed(*number) - decimals;
    const int exact = static_cast<int>(std::max<long long>(decimals, decimals_needed(*number)));
    const std::optional<Units> scaled = scaled_units(*number, exact);
    if (!scaled) return bad();
    if (shift <= 0) return *scaled;
    Units unit = 1;
    for (long long i = 0; i < shift; ++i) unit *= 10;
    return (*scaled + unit - 1) / unit;
}

}  // namespace rebarcut
