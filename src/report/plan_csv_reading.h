#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "order/order.h"
#include "order/plan_input.h"
#include "plan/job.h"
#include "plan/plan.h"

namespace rebarcut {

/// A plan as PLAN.CSV holds it, read back: the order's rows as it names them, and each pattern
/// with its bars, stock length, pieces and remnant. What PLAN.CSV does not hold is not here: the
/// costs, the lower bound and so whether the plan is proven, the stock's limits, what the stock
/// could not cover (and so the rows the plan cuts none of), the unit masses and the offcut limit.
struct PlanCsv {
    /// An order row as the file names it. Rows named alike are one.
    struct Column {
        std::string size;  ///< the order row's bar size, empty when the order names none
        Units length = 0;  ///< scaled by decimals
        /// Its mark; in the wide form of earlier versions, the mark and the row's own cells
        /// after it, one blank apart, as its column's title wrote them.
        std::string mark;
        std::vector<std::string> extra;  ///< the cells of the order's own columns (long form)
        std::string row_group;  ///< its lot (樓層, long form), empty when the order names none
    };
    struct Pattern {
        std::string size;  ///< empty when the order names none
        std::int64_t times = 0;
        Units stock = 0;  ///< the stock length, scaled by decimals
        /// Pieces per bar by column (PatternPiece::order is an index into columns), each column
        /// once, by increasing index.
        std::vector<PatternPiece> pieces;
        Units remnant = 0;  ///< scaled by decimals
    };
    int decimals = 0;  ///< lengths are Units / 10^decimals
    /// The least kerf the remnants agree with (each piece takes one kerf, the last cut separating
    /// the remnant; a remnant of 0 may have taken less); kerf_known when a bar pins it down.
    Units kerf = 0;
    bool kerf_known = false;
    /// Written in the wide form of earlier versions: a column per order row, each row's mark and
    /// own cells in one title.
    bool wide = false;
    std::vector<std::string> extra_columns;  ///< the names of Column::extra's cells
    std::vector<Column> columns;
    std::vector<Pattern> patterns;
};

/// Reads back the text of a PLAN.CSV that this program wrote (UTF-8 text, its byte order mark
/// taken off): the long form, a line per pattern and order row; or the wide form of earlier
/// versions, a column per order row, with a 號數 column first or without. Nothing when the text
/// is not such a plan, or its numbers do not add up (remnants that no one kerf leaves after the
/// bars' pieces, a pattern whose lines disagree on its bars, stock or remnant).
std::optional<PlanCsv> parse_plan_csv(std::string_view text);

/// Largest PLAN.CSV read back. Its table is held cell by cell (tens of bytes a cell), and a plan
/// this long (hundreds of thousands of lines) is not one to draw when a window opens.
inline constexpr std::uintmax_t max_plan_csv_bytes = 32u << 20;

/// The same for the file at path, UTF-8 or Big5 as it was written (Big5 is found by itself).
/// Nothing when it does not exist, cannot be read, is larger than max_plan_csv_bytes or is no
/// plan of ours.
std::optional<PlanCsv> read_plan_csv(const std::filesystem::path& path, const std::string& name);

/// The plan of one bar size read back, as plan_of_plan_csv words it: the columns of that size
/// (their indices into read.columns in *columns, when given) and the patterns of that size.
/// Nothing when its sums do not fit.
std::optional<Plan> size_plan_of_plan_csv(const PlanCsv& read, const std::string& size,
                                          std::vector<std::size_t>* columns);

/// The plan read back as a Plan of an order that names no size: each order row cut as PLAN.CSV
/// cuts it (its quantity is what was cut), one stock row per stock length in the order the
/// patterns use them (unlimited, costing its length), and the totals. Its cost, lower bound and
/// optimality are not PLAN.CSV's to tell: cost is the length used, lower_bound 0, optimal false.
/// Nothing when the plan names bar sizes.
std::optional<Plan> plan_of_plan_csv(const PlanCsv& read);

/// The plan read back as a job: its sizes by diameter (size_before), each as size_plan_of_plan_csv
/// makes it, weighed as a run weighs it from stock (size_unit_mass: the stock's 單位重, which
/// PLAN.CSV does not hold, before the nominal mass), or by the nominal mass of a standard size
/// name without one; offcut is the offcut limit to show its remnants by (PLAN.CSV does not say
/// which it was). Nothing when a size's sums do not fit.
std::optional<JobPlan> job_of_plan_csv(const PlanCsv& read, Units offcut,
                                       const PlanInput* stock = nullptr);

/// Whether the plan read back is a plan of this input as far as PLAN.CSV tells: the same order
/// rows (size, length, mark and the cells of the order's own columns; rows named alike as one)
/// each cut exactly its quantity, bars only of the input's stock
/// lengths for their size, and remnants that the input's kerf leaves. A plan that could
/// not cover its order never follows (PLAN.CSV does not say what was missing), and neither the
/// stock's limits nor the offcut limit can be checked.
bool plan_csv_follows(const PlanCsv& plan, const PlanInput& input);

}  // namespace rebarcut
