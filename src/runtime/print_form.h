#pragma once

#include <cstdint>
#include <string>

#include "runtime/value.h"

namespace rebarcut {

/// Room that one print form never exceeds: sign, 15 digits, point, exponent, trailing blank.
inline constexpr int max_print_form_size = 32;

/// Writes the print form of x at out (sign position, "%.15G" of |x|, one blank); returns the end.
char* write_print_form(char* out, double x);

/// Writes the print form of a whole number 0 <= n; faster than the double form and identical to it.
char* write_print_form(char* out, std::uint64_t n);

/// Writes the print form of v: nothing for the empty value.
char* write_print_form(char* out, Value v);

/// The print form of v as a string.
std::string print_form(Value v);

}  // namespace rebarcut
