#pragma once

#include <string>
#include <vector>

#include "runtime/encoding.h"
#include "search/census.h"

namespace rebarcut {

/// What a run will write, known before its first line: the valid patterns and the bytes of the
/// whole solution file (header line included).
struct Forecast {
    bool known = false;  ///< false when the run fails before its enumeration could start
    bool exact = false;  ///< the valid count is the run's own, and so are the bytes below
                         ///< 10^15 lines; else both are estimates
    double valid = 0.0;  ///< the double nearest the count
    double bytes = 0.0;
    double valid_at_least = 0.0;  ///< proven bounds the run reaches for certain, exact or not
    double bytes_at_least = 0.0;
    CensusCount valid_exact, bytes_exact;  ///< when exact; bytes_exact when bytes_exact_known
    bool bytes_exact_known = true;
};

/// The forecast of a run over these lengths. Counts the stock lengths in order and stops at the
/// first whose levels fail, as the run would (what comes before it is still written then).
Forecast forecast_run(const std::vector<double>& stocks, const std::vector<double>& pieces,
                      double smallest, Encoding encoding);

/// Bytes of the header line.
std::uint64_t header_bytes(const std::vector<double>& pieces, Encoding encoding);

}  // namespace rebarcut
