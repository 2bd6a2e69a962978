#pragma once

// Cutting by lot: floors are cut and delivered months apart, so a bar that holds pieces of two
// floors waits in the yard. Each lot is then a job of its own, cut in turn; the offcuts a lot
// keeps are stock at cost 0 for the lots after it, so that foundation offcuts become the upper
// floors' stirrups.

#include <cstdint>
#include <string>
#include <vector>

#include "order/plan_input.h"
#include "plan/job.h"

namespace rebarcut {

/// The lots of an order in the order to cut them: those `lot_order` names first, as it names
/// them (names the order lacks passed over), then the others as they first appear. Rows without
/// a lot among rows with one are the lot "". An order whose rows name no lot has one lot, "".
std::vector<std::string> lots_in_order(const PlanInput& input,
                                       const std::vector<std::string>& lot_order = {});

/// Whether the order names two lots or more: only then is cutting by lot a choice.
bool has_lots(const PlanInput& input);

/// Plans each lot of `lots` (lots_in_order) as a job of its own (solve_job), one after the
/// other, each with its share of the time left by options.deadline (by its distinct lengths).
/// A lot takes the stock the lots before it left (limited rows less the bars they took), and the
/// offcuts they kept (options.offcut) as stock rows of cost 0 (StockRow::offcut_of). The job it
/// gives has one JobSize per size as solve_job's, its patterns lot by lot, each pattern of one
/// lot; a lot's stock rows are its own (a stock row of the file that several lots cut from is
/// there once per lot). JobPlan::lots holds each lot's own figures. Throws as solve_job.
JobPlan solve_by_lot(const PlanInput& input, const JobOptions& options,
                     const std::vector<std::string>& lots);

/// The bars of the plan that hold pieces of two lots or more.
std::int64_t bars_mixing_lots(const JobPlan& job);

/// The share of the time left that the way of cutting chosen takes when the order has lots; the
/// other way is planned in the rest, to show what the choice costs.
inline constexpr double chosen_way_share = 2.0 / 3.0;

/// The plan of a job whose order may have lots: cut whole (solve_job), or by lot (solve_by_lot)
/// when `by_lot`, the lots in `lot_order` (lots_in_order). When the order has lots, the other
/// way is planned too, with what time the chosen way leaves of its chosen_way_share, and the
/// two are compared in JobPlan::lot_comparison (left empty when the other way fails: the chosen
/// plan stands). When the time left is less than what the chosen way took, the other way
/// would only run over the limit: it is left out, and JobPlan::lot_comparison_left_out says so.
/// Throws as solve_job.
JobPlan solve_job_with_lots(const PlanInput& input, const JobOptions& options, bool by_lot,
                            const std::vector<std::string>& lot_order = {});

}  // namespace rebarcut
