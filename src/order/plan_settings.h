#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "runtime/encoding.h"

namespace rebarcut {

/// The time limit and the gap of a run that names neither: the one place they are written.
inline constexpr double default_time_limit = 10.0;  ///< seconds
/// The relative gap at which a plan is good enough, in percent: the usual default of MIP
/// solvers, so that a job near its bound ends rather than wait out its limit for a few dollars.
inline constexpr double default_gap_percent = 0.01;

/// Where a setting was given, for its errors: PLAN.INI's line, or (an empty file) its option.
struct SettingSource {
    std::string file;
    int line = 0;
};

/// Where a plan run reads and writes, how errors name the files, and how long it may think.
struct PlanSettings {
    std::filesystem::path data_dir;  ///< the job's folder, whose name titles the report
    std::filesystem::path order_path;
    std::string order_name;
    std::filesystem::path stock_path;  ///< when it does not exist and !stock_required: the bar list
    std::string stock_name;
    bool stock_required = false;  ///< the user named the stock file, so it must exist
    std::filesystem::path bars_path;
    std::string bars_name;
    std::filesystem::path plan_path;
    std::string plan_name;
    std::filesystem::path report_path;  ///< the printed report, always UTF-8
    std::string report_name;
    std::filesystem::path offcut_path;  ///< OFFCUTS.CSV: written with the plan when offcut > 0
    std::string offcut_name;
    /// STOCK-AFTER.CSV, the stock file after the job; empty, or no stock file read: none written
    std::filesystem::path stock_after_path;
    std::string stock_after_name;
    std::filesystem::path tags_path;  ///< TAGS.HTML, the bundle tags; empty: none written
    std::string tags_name;
    std::string bundle_max_pieces = "100";  ///< as typed: pieces in a bundle at most
    std::string bundle_max_kg = "2000";     ///< as typed: kg a bundle weighs at most
    std::string tag_form = "a4-8";          ///< the tags' print form: a4-8, a4-10 or label
    std::filesystem::path settings_path;  ///< PLAN.INI: the job's kerf, offcut limit, time limit
    std::string settings_name;
    std::string kerf = "0";     ///< as typed: a length of 0 or more
    std::string offcut = "0";   ///< as typed: remnants at least this long are kept; 0: none is
    SettingSource kerf_from;    ///< PLAN.INI's line of the kerf; empty: --kerf (or the window)
    SettingSource offcut_from;  ///< the same for the offcut limit
    double time_limit = default_time_limit;  ///< seconds for the whole solve; a plan comes back
    /// The solve ends once its plan is within this percentage of its bound; 0: only once proven
    /// optimal, or at the time limit.
    double gap_percent = default_gap_percent;
    Encoding encoding = Encoding::utf8;  ///< of PLAN.CSV
    /// The order's and the stock's encoding when it is known (--encoding, or the window read the
    /// file so); none: UTF-8, or Big5 for a file that is not UTF-8 but reads whole as Big5.
    std::optional<Encoding> order_encoding;
    std::optional<Encoding> stock_encoding;
    std::string lap;          ///< as typed: "40d" or a length; empty or 0: no splices
    std::string min_segment;  ///< as typed; empty: the lap and at least 1 m
    std::string setup_cost;   ///< as typed: added per distinct pattern; empty or 0: none
    std::size_t max_patterns = 0;  ///< most distinct patterns per size; 0: no cap
    bool tradeoff = false;  ///< find the trade-off of patterns against steel (always with the two)
    bool mixed_units = false;  ///< plan an order whose lengths look like two units as typed
    /// Cut by lot: each lot (an order row's row group) planned as a job of its own, one after
    /// the other, the offcuts an earlier lot keeps offered to the later ones at cost 0.
    bool by_lot = false;
    /// The lots in the order to cut them, as named in the order; lots not named follow in the
    /// order they first appear, and names the order lacks are passed over. Empty: as they appear.
    std::vector<std::string> lot_order;
};

/// Settings for ORDER.CSV, STOCK.CSV, TRAVONIK.CSV, PLAN.CSV, PLAN.HTML, OFFCUTS.CSV and
/// TAGS.HTML of a data folder.
PlanSettings plan_settings_for_data_dir(const std::filesystem::path& data_dir);

/// Where a plan run stands.
enum class PlanPhase : int { reading, relaxing, integer, writing, done };

/// What a plan run shows while it goes on. The run writes it; a front end reads it from another
/// thread and may ask the run to stop (the run then throws PlanError stopped and writes nothing).
struct PlanProgress {
    std::atomic<bool> stop_requested{false};
    std::atomic<PlanPhase> phase{PlanPhase::reading};
    std::atomic<std::int64_t> patterns{0};  ///< patterns generated so far
    std::atomic<double> lower_bound{0.0};   ///< the best bound so far, in cost units
    std::atomic<double> best_cost{0.0};     ///< the cost of the best plan so far, 0 when none
};

}  // namespace rebarcut
