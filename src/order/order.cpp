/*
 * Writes a scaled whole number as a decimal by moving digits in a string, so no floating-point
 * rounding can creep in.
 */
#include "order/order.h"

namespace rebarcut {

std::string plain_decimal(Units units, int decimals) {
    const bool negative = units < 0;
    // Work on the unsigned magnitude so that the most negative value has one too.
    unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(units)
                                            : static_cast<unsigned long long>(units);
    std::string digits = std::to_string(magnitude);
    if (decimals > 0) {
        // Leaves a digit before the point: 5 with 3 decimals is padded to 0005, then becomes
        // 0.005.
        if (digits.size() <= static_cast<std::size_t>(decimals))
            digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
        digits.insert(digits.size() - static_cast<std::size_t>(decimals), 1, '.');
        while (digits.back() == '0') digits.pop_back();
        // 12.000 has shrunk to "12." by now.
        if (digits.back() == '.') digits.pop_back();
    }
    return negative && magnitude != 0 ? "-" + digits : digits;
}

}  // namespace rebarcut
