// Nominal unit masses of deformed reinforcing bars, kg/m, from ASTM A615/A615M, Table 1
// ("Deformed Bar Designation Numbers, Nominal Weights [Masses], Nominal Dimensions"): the
// metric designation [inch-pound number] and its nominal mass. The D names are those metric
// designations with the D prefix of the Asian standards (D10 is the 10 [#3] bar); sizes that
// table does not hold (D39, D50 and others) have no nominal mass here.
#include "plan/bar_mass.h"

#include <array>
#include <cctype>

#include "order/exact_decimal.h"

namespace rebarcut {

namespace {

struct NominalMass {
    int metric;        // the metric designation, the D name's number
    int inch_pound;    // the # number
    const char* mass;  // kg/m
};

constexpr std::array<NominalMass, 11> nominal_masses{{
    {10, 3, "0.560"},
    {13, 4, "0.994"},
    {16, 5, "1.552"},
    {19, 6, "2.235"},
    {22, 7, "3.042"},
    {25, 8, "3.973"},
    {29, 9, "5.060"},
    {32, 10, "6.404"},
    {36, 11, "7.907"},
    {43, 14, "11.38"},
    {57, 18, "20.24"},
}};

// Full-width ASCII (U+FF01..U+FF5E, three bytes in UTF-8) as ASCII, so that "Ｄ１３" and "＃４"
// name the sizes they look like.
std::string ascii_of(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
        if (i + 2 < text.size() && byte(i) == 0xEF &&
            (byte(i + 1) == 0xBC || byte(i + 1) == 0xBD) && byte(i + 2) >= 0x80 &&
            byte(i + 2) <= 0xBF) {
            const int code = 0xFF00 + (byte(i + 1) - 0xBC) * 0x40 + (byte(i + 2) - 0x80);
            if (code >= 0xFF01 && code <= 0xFF5E) {
                out += static_cast<char>(code - 0xFF01 + 0x21);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

Wide power_of_ten(int n) {
    Wide p = 1;
    for (int i = 0; i < n; ++i) p *= 10;
    return p;
}

Mass aligned(const Mass& m, int decimals) {
    return {m.value * power_of_ten(decimals - m.decimals), decimals};
}

}  // namespace

std::optional<UnitMass> parse_unit_mass(std::string_view text) {
    const std::optional<ExactDecimal> number = parse_exact_decimal(text);
    if (!number || number->negative || number->digits.empty()) return std::nullopt;
    const long long decimals = decimals_needed(*number);
    if (decimals > 6) return std::nullopt;
    const std::optional<Units> value = scaled_units(*number, static_cast<int>(decimals));
    // Below 10^6 kg/m, so that a plan's masses stay far inside 128 bits.
    if (!value || *value >= 1000000 * static_cast<Units>(power_of_ten(static_cast<int>(decimals))))
        return std::nullopt;
    return UnitMass{*value, static_cast<int>(decimals)};
}

std::string size_key(std::string_view size) {
    std::string name = ascii_of(size);
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.front())))
        name.erase(0, 1);
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) name.pop_back();
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return name;
}

std::optional<UnitMass> nominal_unit_mass(std::string_view size) {
    const std::string name = size_key(size);
    if (name.size() < 2) return std::nullopt;
    const char kind = name[0];
    if (kind != 'D' && kind != '#') return std::nullopt;
    int number = 0;
    for (std::size_t i = 1; i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i])) || i > 3) return std::nullopt;
        number = number * 10 + (name[i] - '0');
    }
    if (name[1] == '0') return std::nullopt;
    for (const NominalMass& m : nominal_masses)
        if ((kind == 'D' ? m.metric : m.inch_pound) == number) return parse_unit_mass(m.mass);
    return std::nullopt;
}

std::string unit_mass_text(const UnitMass& mass) {
    return plain_decimal(mass.value, mass.decimals);
}

Mass mass_of_length(Wide units, int length_decimals, const UnitMass& mass) {
    // units / 10^length_decimals mm * value / 10^decimals kg/m, and 1000 mm to the metre.
    return {units * mass.value, length_decimals + mass.decimals + 3};
}

Mass operator+(const Mass& a, const Mass& b) {
    const int decimals = std::max(a.decimals, b.decimals);
    return {aligned(a, decimals).value + aligned(b, decimals).value, decimals};
}

std::string kg_text(const Mass& mass, int shown) {
    Wide value = mass.value;
    if (mass.decimals > shown) {
        const Wide unit = power_of_ten(mass.decimals - shown);
        value = (value + unit / 2) / unit;  // masses are not negative: half up
    } else {
        value *= power_of_ten(shown - mass.decimals);
    }
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    } while (value > 0);
    if (shown > 0) {
        if (digits.size() <= static_cast<std::size_t>(shown))
            digits.insert(0, static_cast<std::size_t>(shown) + 1 - digits.size(), '0');
        digits.insert(digits.size() - static_cast<std::size_t>(shown), 1, '.');
        while (digits.back() == '0') digits.pop_back();
        if (digits.back() == '.') digits.pop_back();
    }
    return digits;
}

double kg_value(const Mass& mass) {
    return static_cast<double>(mass.value) / static_cast<double>(power_of_ten(mass.decimals));
}

}  // namespace rebarcut
