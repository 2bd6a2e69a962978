#include "order/exact_decimal.h"

#include <cctype>
#include <vector>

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

namespace {

// Leading zeros off the digits, trailing zeros into the exponent.
ExactDecimal normalised(bool negative, std::string digits, long long exponent) {
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) return {};
    digits.erase(0, first);
    while (digits.back() == '0') {
        digits.pop_back();
        ++exponent;
    }
    return {negative, std::move(digits), exponent};
}

}  // namespace

ExactDecimal product(const ExactDecimal& a, const ExactDecimal& b) {
    if (a.digits.empty() || b.digits.empty()) return {};
    std::vector<int> sum(a.digits.size() + b.digits.size(), 0);
    for (std::size_t i = a.digits.size(); i-- > 0;)
        for (std::size_t j = b.digits.size(); j-- > 0;)
            sum[i + j + 1] += (a.digits[i] - '0') * (b.digits[j] - '0');
    for (std::size_t k = sum.size(); k-- > 1;) {
        sum[k - 1] += sum[k] / 10;
        sum[k] %= 10;
    }
    std::string digits;
    for (int d : sum) digits += static_cast<char>('0' + d);
    return normalised(a.negative != b.negative, std::move(digits), a.exponent + b.exponent);
}

ExactDecimal shifted(ExactDecimal number, long long shift) {
    if (!number.digits.empty()) number.exponent += shift;
    return number;
}

ExactDecimal rounded(const ExactDecimal& number, int decimals) {
    if (decimals_needed(number) <= decimals) return number;
    // Keep the digits down to 10^-decimals; the first one dropped decides.
    const long long dropped = -number.exponent - decimals;
    const long long kept = static_cast<long long>(number.digits.size()) - dropped;
    if (kept < 0) return {};
    std::string digits = "0" + number.digits.substr(0, static_cast<std::size_t>(kept));
    if (number.digits[static_cast<std::size_t>(kept)] >= '5') {
        std::size_t k = digits.size();
        while (k-- > 0) {
            if (digits[k] == '9') {
                digits[k] = '0';
            } else {
                ++digits[k];
                break;
            }
        }
    }
    return normalised(number.negative, std::move(digits), -decimals);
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
