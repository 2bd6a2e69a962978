/*
 * Turns a plan into a set of figures and folds such sets together: totals_of is run on one plan at
 * a time, and += gathers the results, starting from a default PlanTotals whose flags leave the
 * first merge unchanged.
 */
#include "plan/plan_totals.h"

namespace rebarcut {

PlanTotals totals_of(const Plan& plan, const std::optional<UnitMass>& mass, Units offcut) {
    PlanTotals t;
    t.bars = plan.bars;
    t.stock_used = plan.stock_used;
    t.ordered = plan.ordered;
    t.waste = plan.waste;
    t.cost = plan.cost;
    t.lower_bound = plan.lower_bound;
    t.remnants = remnant_totals(plan, offcut);
    t.optimal = plan.optimal;
    t.short_of_stock = !plan.shortage.empty();
    // A plan without a shortage counts as proven whatever its own flag says, otherwise it could
    // turn the summed flag false.
    t.shortage_proven = !t.short_of_stock || plan.shortage_proven;
    if (!mass) {
        // Must be cleared here, as it defaults to true for the empty sum.
        t.all_weighed = false;
        return t;
    }
    t.weighed = true;
    t.weight = mass_of_length(plan.stock_used, plan.decimals, *mass);
    t.scrap_mass = mass_of_length(t.remnants.scrap, plan.decimals, *mass);
    t.offcut_mass = mass_of_length(t.remnants.offcut_length, plan.decimals, *mass);
    return t;
}

PlanTotals& operator+=(PlanTotals& sum, const PlanTotals& more) {
    sum.bars += more.bars;
    sum.stock_used += more.stock_used;
    sum.ordered += more.ordered;
    sum.waste += more.waste;
    sum.cost += more.cost;
    sum.lower_bound += more.lower_bound;
    sum.remnants.offcuts += more.remnants.offcuts;
    sum.remnants.offcut_length += more.remnants.offcut_length;
    sum.remnants.scrap += more.remnants.scrap;
    sum.optimal = sum.optimal && more.optimal;
    sum.short_of_stock = sum.short_of_stock || more.short_of_stock;
    sum.shortage_proven = sum.shortage_proven && more.shortage_proven;
    sum.weight = sum.weight + more.weight;
    sum.scrap_mass = sum.scrap_mass + more.scrap_mass;
    sum.offcut_mass = sum.offcut_mass + more.offcut_mass;
    // One plan with a unit mass and one without give weighed true and all_weighed false: the
    // weight then covers only part of stock_used.
    sum.weighed = sum.weighed || more.weighed;
    sum.all_weighed = sum.all_weighed && more.all_weighed;
    return sum;
}

}  // namespace rebarcut
