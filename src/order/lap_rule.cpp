/*
 * Turns a typed lap into a rule by trimming it, splitting off a trailing d and requiring a
 * positive exact decimal, with zero and empty text handled by separate tests.
 */
#include "order/lap_rule.h"

#include "order/csv_table.h"
#include "order/exact_decimal.h"
#include "order/plan_input.h"

namespace rebarcut {

namespace {

bool positive_decimal(std::string_view text) {
    const std::optional<ExactDecimal> number = parse_exact_decimal(text);
    // Zero has no digits, so it fails here; the decimals limit is tested before the cast to int.
    return number && !number->negative && !number->digits.empty() &&
           decimals_needed(*number) <= max_decimals &&
           scaled_units(*number, static_cast<int>(decimals_needed(*number)));
}

}  // namespace

std::optional<LapRule> parse_lap_rule(std::string_view text) {
    text = trimmed(text);
    LapRule rule;
    rule.text = std::string(text);
    if (!text.empty() && (text.back() == 'd' || text.back() == 'D')) {
        rule.by_diameter = true;
        text.remove_suffix(1);
        // Trimmed again so that "40 d" yields the number "40".
        text = trimmed(text);
    }
    if (!positive_decimal(text)) return std::nullopt;
    rule.number = std::string(text);
    return rule;
}

bool is_no_lap(std::string_view text) {
    const std::optional<ExactDecimal> n = parse_exact_decimal(trimmed(text));
    return n && n->digits.empty();
}

bool is_lap_setting(std::string_view text) {
    const std::string_view t = trimmed(text);
    if (t.empty()) return true;
    // Zero is accepted here because parse_lap_rule rejects it.
    if (const auto n = parse_exact_decimal(t); n && n->digits.empty()) return true;
    return parse_lap_rule(t).has_value();
}

}  // namespace rebarcut
