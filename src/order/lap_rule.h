#pragma once

// A lap as the user writes it (--lap, PLAN.INI's lap, the window's 搭接長度, an order row's 搭接
// cell): a multiple of the bar's nominal diameter ("40d") or a length ("1000").

#include <optional>
#include <string>
#include <string_view>

namespace rebarcut {

/// A lap as the user gives it: a multiple of the bar's nominal diameter ("40d") or a length.
struct LapRule {
    bool by_diameter = false;
    std::string text;  ///< as typed, for messages
    /// The multiple of the diameter (by_diameter), or the length, as an exact decimal text.
    std::string number;
};

/// Whether text is a lap: "40d" / "40D" (a positive multiple of the diameter, at most 6
/// decimals) or a positive length with at most 6 decimals; empty or "0" is no lap.
std::optional<LapRule> parse_lap_rule(std::string_view text);

/// Whether text says "no lap" on purpose: "0" (an empty cell is the job's lap).
bool is_no_lap(std::string_view text);

/// Whether text is a lap setting as --lap, PLAN.INI's lap and the window take it: empty, "0", or
/// a lap.
bool is_lap_setting(std::string_view text);

}  // namespace rebarcut
