#pragma once

#include <atomic>
#include <cstdint>

namespace rebarcut {

/// What a search run shows while it goes on. The run writes it; a front end reads it at its own
/// pace from another thread and may ask the run to stop. Each flag is stored with release after
/// its value and must be loaded with acquire before it.
struct RunProgress {
    std::atomic<bool> stop_requested{false};
    std::atomic<bool> total_known{false};  ///< the combination total has been computed
    std::atomic<double> total{0.0};
    std::atomic<bool> examined_started{false};  ///< at least one pattern was examined
    std::atomic<double> examined{0.0};
    std::atomic<std::uint64_t> valid{0};      ///< 0 shows as the empty value
    std::atomic<bool> forecast_known{false};  ///< the forecast below has been computed
    std::atomic<double> forecast_valid{0.0};  ///< valid patterns the run will write
    std::atomic<bool> forecast_exact{false};  ///< forecast_valid is exact, not an estimate
};

}  // namespace rebarcut
