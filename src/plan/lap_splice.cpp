// Lap splices: each piece longer than its size's longest stock becomes segments, split longest
// first; where the segments then go is the split choice's (split_choice.cpp).
#include "plan/lap_splice.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>

#include "order/exact_decimal.h"
#include "order/plan_error.h"
#include "order/wide_int.h"
#include "plan/bar_mass.h"
#include "plan/order_rows.h"

namespace rebarcut {

namespace {

// Nominal diameters of deformed bars, mm (CNS 560, Table 2; the # numbers are the ASTM
// A615 designations of the same bars).
struct NominalDiameter {
    int metric;
    int inch_pound;
    const char* mm;
};

constexpr std::array<NominalDiameter, 12> nominal_diameters{{
    {10, 3, "9.53"},
    {13, 4, "12.7"},
    {16, 5, "15.9"},
    {19, 6, "19.1"},
    {22, 7, "22.2"},
    {25, 8, "25.4"},
    {29, 9, "28.7"},
    {32, 10, "32.2"},
    {36, 11, "35.8"},
    {39, 12, "38.9"},
    {43, 14, "43.0"},
    {57, 18, "57.3"},
}};

// A positive exact decimal with at most 6 decimals, as (scaled value, decimals).
std::optional<std::pair<Wide, int>> positive_decimal(std::string_view text) {
    const std::optional<ExactDecimal> number = parse_exact_decimal(text);
    if (!number || number->negative || number->digits.empty()) return std::nullopt;
    const long long decimals = decimals_needed(*number);
    if (decimals > max_decimals) return std::nullopt;
    const std::optional<Units> value = scaled_units(*number, static_cast<int>(decimals));
    if (!value) return std::nullopt;
    return std::make_pair(static_cast<Wide>(*value), static_cast<int>(decimals));
}

Wide power_of_ten(int n) {
    Wide p = 1;
    for (int i = 0; i < n; ++i) p *= 10;
    return p;
}

// value / 10^from in units of 10^-to, rounded up.
Units rounded_up(Wide value, int from, int to) {
    if (from <= to) return static_cast<Units>(value * power_of_ten(to - from));
    const Wide unit = power_of_ten(from - to);
    return static_cast<Units>((value + unit - 1) / unit);
}

// longest 0: the size has no diameter for a lap by diameter.
[[noreturn]] void cannot_splice(const PlanInput& input, const OrderRow& piece,
                                const std::string& size, Units longest, const std::string& lap) {
    PlanErrorInfo e;
    e.kind = PlanErrorKind::cannot_splice;
    e.lap = printable_field(lap);
    e.file = input.order_file;
    e.row = piece.row;
    e.field = printable_field(plain_decimal(piece.length, input.decimals));
    e.mark = printable_field(piece.mark);
    e.size = printable_field(size);
    if (longest > 0) e.longest = plain_decimal(longest, input.decimals);
    throw PlanError(e);
}

std::string segment_mark(const OrderRow& piece, int segment, int decimals) {
    const std::string base =
        piece.mark.empty() ? plain_decimal(piece.length, decimals) : piece.mark;
    return base + "-" + std::to_string(segment);
}

}  // namespace

std::optional<std::string> nominal_diameter(std::string_view size) {
    const std::string name = size_key(size);
    if (name.size() < 2) return std::nullopt;
    const char kind = name[0];
    if (kind != 'D' && kind != '#') return std::nullopt;
    int number = 0;
    for (std::size_t i = 1; i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i])) || i > 3) return std::nullopt;
        number = number * 10 + (name[i] - '0');
    }
    for (const NominalDiameter& d : nominal_diameters)
        if ((kind == 'D' ? d.metric : d.inch_pound) == number) return std::string(d.mm);
    return std::nullopt;
}

std::optional<Units> lap_length(const LapRule& rule, std::string_view size, int decimals) {
    const auto number = positive_decimal(rule.number);
    if (!number) return std::nullopt;
    if (!rule.by_diameter) return rounded_up(number->first, number->second, decimals);
    const std::optional<std::string> mm = nominal_diameter(size);
    if (!mm) return std::nullopt;
    const auto d = positive_decimal(*mm);
    return rounded_up(number->first * d->first, number->second + d->second, decimals);
}

std::vector<Units> longest_first_split(Units length, Units lap, Units longest, Units min_segment) {
    if (longest <= lap || min_segment > longest) return {};
    // The fewest n with L + (n - 1) lap <= n * longest.
    const Units n = std::max<Units>(1, (length - lap + (longest - lap) - 1) / (longest - lap));
    if (n > 1000) return {};
    const Units total = length + (n - 1) * lap;
    if (total < n * min_segment) return {};
    std::vector<Units> split(static_cast<std::size_t>(n), longest);
    const Units rest = total - (n - 1) * longest;
    split.back() = rest;
    if (rest < min_segment && n >= 2) {
        split[split.size() - 2] = longest - (min_segment - rest);
        split.back() = min_segment;
    }
    for (Units s : split)
        if (s < min_segment || s > longest) return {};
    return split;
}

SplicedInput splice_long_pieces(const PlanInput& input, const SpliceOptions& options) {
    SplicedInput out;
    out.input = input;
    const std::optional<LapRule> job_rule = parse_lap_rule(options.lap);
    // A row's own lap wins; "0" there is no lap for that row.
    const auto rule_of = [&](const OrderRow& o) -> std::optional<LapRule> {
        if (o.lap.empty()) return job_rule;
        return parse_lap_rule(o.lap);
    };

    // The longest stock of each row's size, as inputs_by_size serves sizes with stock.
    bool any_size = false;
    for (const OrderRow& o : input.order) any_size = any_size || !o.size.empty();
    const auto longest_of = [&](const OrderRow& o) {
        Units longest = 0;
        for (const StockRow& s : input.stock)
            if (!any_size || s.size.empty() || size_key(s.size) == size_key(o.size))
                longest = std::max(longest, s.length);
        return longest;
    };
    bool any = false;
    for (const OrderRow& o : input.order) {
        const Units longest = longest_of(o);
        any = any || (longest > 0 && o.length > longest && rule_of(o));
    }
    if (!any) return out;

    Units min_segment_set = 0;
    if (const auto m = positive_decimal(trimmed(options.min_segment)))
        min_segment_set = rounded_up(m->first, m->second, input.decimals);
    out.input.order.clear();
    for (std::size_t r = 0; r < input.order.size(); ++r) {
        const OrderRow& o = input.order[r];
        const Units longest = longest_of(o);
        // A piece no stock serves is left to inputs_by_size's error, which names the size.
        const std::optional<LapRule> rule = rule_of(o);
        // No lap: a piece too long stays the error it was (inputs_by_size).
        if (longest == 0 || o.length <= longest || !rule) {
            out.input.order.push_back(o);
            out.splices.push_back({0, 0, o.length, 0, 0, o.mark, r});
            continue;
        }
        const std::optional<Units> lap = lap_length(*rule, o.size, input.decimals);
        if (!lap) cannot_splice(input, o, o.size, 0, rule->text);
        const Units metre = rounded_up(1000, 0, input.decimals);
        const Units min_segment = min_segment_set > 0 ? min_segment_set : std::max(*lap, metre);
        const std::vector<Units> split = longest_first_split(o.length, *lap, longest, min_segment);
        if (split.empty()) cannot_splice(input, o, o.size, longest, rule->text);
        for (std::size_t i = 0; i < split.size(); ++i) {
            OrderRow segment = o;
            segment.length = split[i];
            segment.mark = segment_mark(o, static_cast<int>(i + 1), input.decimals);
            out.input.order.push_back(std::move(segment));
            out.splices.push_back({static_cast<int>(i + 1), static_cast<int>(split.size()),
                                   o.length, *lap, min_segment, o.mark, r});
        }
    }
    return out;
}

}  // namespace rebarcut
