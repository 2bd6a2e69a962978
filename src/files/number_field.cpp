/*
 * Turns the text of a field into a double in two stages: a hand-written grammar check first, then
 * from_chars for the value. When from_chars reports a result out of range, the text itself is
 * examined to tell overflow, an error, from underflow, which becomes a zero.
 */
#include "files/number_field.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace rebarcut {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// from_chars also takes "inf", "nan" and other forms; the grammar is checked here first.
bool is_decimal_number(std::string_view s) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < s.size() && is_digit(s[i])) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && is_digit(s[i])) ++i, ++digits;
    }
    // Digits on both sides of the point count together: "5." and ".5" pass, "." does not.
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t exponent_digits = 0;
        while (i < s.size() && is_digit(s[i])) ++i, ++exponent_digits;
        if (exponent_digits == 0) return false;
    }
    return i == s.size();
}

// For a number that from_chars finds out of range: is it too large (rather than too small)?
bool is_overflow(std::string_view s) {
    long long magnitude = 0;  // decimal position of the leading non-zero digit
    bool seen_point = false, seen_nonzero = false;
    std::size_t i = (s[0] == '+' || s[0] == '-') ? 1 : 0;
    // Leaves magnitude at 3 for "123.4" and at -1 for "0.05"; leading zeros before the point do
    // not count.
    for (; i < s.size() && s[i] != 'e' && s[i] != 'E'; ++i) {
        if (s[i] == '.') {
            seen_point = true;
        } else if (!seen_nonzero) {
            if (s[i] != '0') {
                seen_nonzero = true;
                if (!seen_point) magnitude = 1;
            } else if (seen_point) {
                --magnitude;
            }
        } else if (!seen_point) {
            ++magnitude;
        }
    }
    long long exponent = 0;
    if (i < s.size()) {
        ++i;
        // The grammar check guarantees a digit after the e, so s[i] exists here.
        bool negative = s[i] == '-';
        if (s[i] == '+' || s[i] == '-') ++i;
        for (; i < s.size(); ++i) {
            // Later digits are dropped once the exponent has reached a thousand million, so a long
            // one cannot overflow.
            if (exponent < 1'000'000'000) exponent = exponent * 10 + (s[i] - '0');
        }
        if (negative) exponent = -exponent;
    }
    // "1e400" gives 1 + 400, too large; "1e-400" gives 1 - 400, too small.
    return magnitude + exponent > 0;
}

}  // namespace

NumberResult parse_number_field(std::string_view text) {
    // Only one pair of quotes goes; the size check keeps a lone quote from matching as both ends.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        text = text.substr(1, text.size() - 2);
    }
    if (!is_decimal_number(text)) return {0.0, NumberProblem::not_a_number};
    // from_chars rejects a leading '+'.
    std::string_view digits = text.front() == '+' ? text.substr(1) : text;
    double value = 0.0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec == std::errc::result_out_of_range) {
        if (is_overflow(digits)) return {0.0, NumberProblem::out_of_range};
        // Underflow keeps its sign: "-1e-400" becomes -0.0.
        return {digits.front() == '-' ? -0.0 : 0.0, NumberProblem::none};
    }
    if (ec != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value)) {
        return {0.0, NumberProblem::not_a_number};
    }
    return {value, NumberProblem::none};
}

}  // namespace rebarcut
