#include "order/exact_decimal.h"

#include <cctype>

#include "order/csv_table.h"

namespace rebarcut {

std::optional<ExactDecimal> parse_exact_decimal(std::string_view text) {
    text = trimmed(text);
    ExactDecimal out;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) out.negative = text[i++] == '-';
    std::string digits;
    long long exponent = 0;
    bool any_digit = false;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        digits += text[i];
        any_digit = true;
    }
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
            digits += text[i];
            --exponent;
            any_digit = true;
        }
    }
    if (!any_digit) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negative_exponent = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            negative_exponent = text[i++] == '-';
        long long e = 0;
        bool exponent_digit = false;
        for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
            // Beyond a billion the number is out of any range anyway; stop growing.
            if (e < 1000000000) e = e * 10 + (text[i] - '0');
            exponent_digit = true;
        }
        if (!exponent_digit) return std::nullopt;
        exponent += negative_exponent ? -e : e;
    }
    if (i != text.size()) return std::nullopt;
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) {
        out.negative = false;
        return out;  // zero
    }
    digits.erase(0, first);
    while (digits.back() == '0') {
        digits.pop_back();
        ++exponent;
    }
    out.digits = std::move(digits);
    out.exponent = exponent;
    return out;
}

long long decimals_needed(const ExactDecimal& number) {
    return number.exponent < 0 ? -number.exponent : 0;
}

std::optional<Units> scaled_units(const ExactDecimal& number, int decimals) {
    if (number.digits.empty()) return Units{0};
    const long long shift = number.exponent + decimals;
    if (shift < 0) return std::nullopt;
    // max_units has 16 digits: a longer number is too large.
    if (static_cast<long long>(number.digits.size()) + shift > 16) return std::nullopt;
    Units value = 0;
    for (char c : number.digits) value = value * 10 + (c - '0');
    for (long long k = 0; k < shift; ++k) value *= 10;
    if (value > max_units) return std::nullopt;
    return number.negative ? -value : value;
}

}  // namespace rebarcut
