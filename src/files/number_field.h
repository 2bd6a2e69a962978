#pragma once

#include <optional>
#include <string_view>

namespace rebarcut {

/// Why a field is not accepted as a number.
enum class NumberProblem { none, not_a_number, out_of_range };

/// A field read as a number, or the problem with it.
struct NumberResult {
    double value = 0.0;
    NumberProblem problem = NumberProblem::none;
};

/// Reads a finite decimal number: optional sign, digits with an optional point, optional exponent.
/// Surrounding double quotes are removed first. Underflow is accepted; overflow is out_of_range.
NumberResult parse_number_field(std::string_view text);

}  // namespace rebarcut
