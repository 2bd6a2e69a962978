#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "order/order.h"

namespace rebarcut {

/// A decimal number exactly as written: (negative ? -1 : 1) * digits * 10^exponent.
struct ExactDecimal {
    bool negative = false;
    std::string digits;  ///< no leading or trailing zeros; empty for zero
    long long exponent = 0;
};

/// Reads a number in the grammar of the bar list (optional sign, digits with an optional point,
/// optional exponent), blanks around it allowed. Nothing when the text is not such a number.
std::optional<ExactDecimal> parse_exact_decimal(std::string_view text);

/// Decimals the number needs to be written without an exponent: 0 for a whole number.
long long decimals_needed(const ExactDecimal& number);

/// a * b, exactly.
ExactDecimal product(const ExactDecimal& a, const ExactDecimal& b);

/// The number times 10^shift (a length in metres made millimetres: shift 3).
ExactDecimal shifted(ExactDecimal number, long long shift);

/// The number rounded half away from zero to at most `decimals` decimals.
ExactDecimal rounded(const ExactDecimal& number, int decimals);

/// The largest whole length a plan handles: lengths and costs stay below 2^53, so that each is a
/// double exactly and the solver's sums of a few of them stay exact too.
inline constexpr Units max_units = (Units{1} << 53) - 1;

/// number * 10^decimals as a whole number, or nothing when that is not whole or above max_units
/// in magnitude.
std::optional<Units> scaled_units(const ExactDecimal& number, int decimals);

}  // namespace rebarcut
