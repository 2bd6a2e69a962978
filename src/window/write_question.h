#pragma once

#include <string>

#include "search/forecast.h"

namespace rebarcut {

/// A run that would write more than this asks first.
inline constexpr double ask_above_bytes = 1e9;

/// The rate the question's time assumes: a run here wrote its lines at about 190 MB a second to
/// a local disk; a slower disk, or a list whose search does more than write, takes longer.
inline constexpr double assumed_bytes_per_second = 150e6;

/// The question asked before a run that writes much, in Traditional Chinese: how many patterns,
/// how many GB and about how long, from the forecast.
std::string write_question_text(const Forecast& forecast);

}  // namespace rebarcut
