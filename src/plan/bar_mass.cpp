// Weights of bars; the nominal masses of standard sizes are CNS 560's (order/bar_size.cpp).
#include "plan/bar_mass.h"

#include "order/bar_size.h"
#include "order/exact_decimal.h"

namespace rebarcut {

namespace {

// A negative n skips the loop and gives 1, so callers must subtract in the order that keeps n at 0
// or above.
Wide power_of_ten(int n) {
    Wide p = 1;
    for (int i = 0; i < n; ++i) p *= 10;
    return p;
}

// Only scales up: decimals must be at least m.decimals, or the value would be relabelled without
// being divided. 994 with 3 decimals becomes 99400 with 5.
Mass aligned(const Mass& m, int decimals) {
    return {m.value * power_of_ten(decimals - m.decimals), decimals};
}

}  // namespace

std::optional<UnitMass> parse_unit_mass(std::string_view text) {
    const std::optional<ExactDecimal> number = parse_exact_decimal(text);
    if (!number || number->negative || number->digits.empty()) return std::nullopt;
    const long long decimals = decimals_needed(*number);
    // Checked while still a long long, so the casts to int below cannot truncate.
    if (decimals > 6) return std::nullopt;
    const std::optional<Units> value = scaled_units(*number, static_cast<int>(decimals));
    // Below 10^6 kg/m, so that a plan's masses stay far inside 128 bits.
    if (!value || *value >= 1000000 * static_cast<Units>(power_of_ten(static_cast<int>(decimals))))
        return std::nullopt;
    return UnitMass{*value, static_cast<int>(decimals)};
}

std::optional<UnitMass> nominal_unit_mass(std::string_view size) {
    const std::optional<StandardSize> standard = standard_size(size);
    if (!standard) return std::nullopt;
    return parse_unit_mass(standard->mass);
}

std::string unit_mass_text(const UnitMass& mass) {
    return plain_decimal(mass.value, mass.decimals);
}

Mass mass_of_length(Wide units, int length_decimals, const UnitMass& mass) {
    // units / 10^length_decimals mm * value / 10^decimals kg/m, and 1000 mm to the metre.
    return {units * mass.value, length_decimals + mass.decimals + 3};
}

Mass operator+(const Mass& a, const Mass& b) {
    // The larger count of decimals, so both sides scale up and no digit is lost.
    const int decimals = std::max(a.decimals, b.decimals);
    return {aligned(a, decimals).value + aligned(b, decimals).value, decimals};
}

std::string kg_text(const Mass& mass, int shown) {
    Wide value = mass.value;
    if (mass.decimals > shown) {
        const Wide unit = power_of_ten(mass.decimals - shown);
        // 11928000 with 6 decimals, shown to 2, has unit 10000 and gives 1193, later "11.93".
        value = (value + unit / 2) / unit;  // masses are not negative: half up
    } else {
        value *= power_of_ten(shown - mass.decimals);
    }
    std::string digits;
    // Runs at least once, so a zero mass still yields "0".
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    } while (value > 0);
    if (shown > 0) {
        // Pads so that a digit stands before the point: 5 shown to 2 decimals becomes "005", then
        // "0.05".
        if (digits.size() <= static_cast<std::size_t>(shown))
            digits.insert(0, static_cast<std::size_t>(shown) + 1 - digits.size(), '0');
        digits.insert(digits.size() - static_cast<std::size_t>(shown), 1, '.');
        while (digits.back() == '0') digits.pop_back();
        // Zeros are stripped only after a point went in, so "12.00" ends as "12" while a whole
        // "100" keeps its zeros.
        if (digits.back() == '.') digits.pop_back();
    }
    return digits;
}

double kg_value(const Mass& mass) {
    return static_cast<double>(mass.value) / static_cast<double>(power_of_ten(mass.decimals));
}

}  // namespace rebarcut
