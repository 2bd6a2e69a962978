#pragma once

#include "search/census.h"
#include "search/pattern_sink.h"
#include "search/search_counters.h"
#include "search/stock_levels.h"

namespace rebarcut {

/// Examines every cutting pattern of one stock length in ascending lexicographic order of the
/// counts, counts it, and hands each valid one (0 <= remnant < smallest piece) to the sink.
/// reach, when built by the census of the same levels, lets it skip counts that cannot complete.
void enumerate_patterns(const StockLevels& levels, SearchCounters& counters, PatternSink& sink,
                        const ReachTable* reach = nullptr);

}  // namespace rebarcut
