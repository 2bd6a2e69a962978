#pragma once

#include "search/pattern_sink.h"
#include "search/search_counters.h"
#include "search/stock_levels.h"

namespace rebarcut {

/// Examines every cutting pattern of one stock length in ascending lexicographic order of the
/// counts, counts it, and hands each valid one (0 <= remnant < smallest piece) to the sink.
void enumerate_patterns(const StockLevels& levels, SearchCounters& counters, PatternSink& sink);

}  // namespace rebarcut
