#pragma once

// Weights of bars, exactly: a unit mass is a decimal of kg per metre as the user or a standard
// gives it, lengths are whole units of the plan, so a mass is a whole number over a power of ten
// and sums of masses stay exact; only the text shown rounds.

#include <optional>
#include <string>
#include <string_view>

#include "order/bar_size.h"
#include "order/order.h"
#include "order/wide_int.h"

namespace rebarcut {

/// Kilograms per metre: value / 10^decimals.
struct UnitMass {
    Units value = 0;
    int decimals = 0;
    bool operator==(const UnitMass&) const = default;
};

/// Kilograms: value / 10^decimals, exact.
struct Mass {
    Wide value = 0;
    int decimals = 0;
};

/// The unit mass a stock row's 單位重 gives: a decimal above 0 with at most 6 decimals and below
/// 10^6 kg/m; nothing for any other text (empty included).
std::optional<UnitMass> parse_unit_mass(std::string_view text);

/// The nominal unit mass of a standard size name (CNS 560: D10 ... D57, and their numbers #3 ...
/// #18, 7號, No. 7), trimmed, case and full width aside; nothing for a name the table does not
/// hold.
std::optional<UnitMass> nominal_unit_mass(std::string_view size);

/// The unit mass as plain decimal text ("0.994").
std::string unit_mass_text(const UnitMass& mass);

/// The mass of a total length: units / 10^length_decimals millimetres at mass kg/m.
Mass mass_of_length(Wide units, int length_decimals, const UnitMass& mass);

/// a + b, exactly.
Mass operator+(const Mass& a, const Mass& b);

/// The mass in kg rounded half up to `shown` decimals, written plainly ("1234.5", "0.25").
std::string kg_text(const Mass& mass, int shown = 2);

/// The mass in kg as the nearest double, for percentages.
double kg_value(const Mass& mass);

}  // namespace rebarcut
