#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace rebarcut::bench {

/// A bar list to measure: stock and piece lengths in file order.
struct BarCase {
    std::vector<double> stocks;
    std::vector<double> pieces;
};

/// count lengths from first on, step apart.
std::vector<double> from(double first, int count, double step);
/// The pieces with one more length put first.
std::vector<double> with_first(double first, std::vector<double> pieces);
/// The pieces with one more length put last.
std::vector<double> with_last(std::vector<double> pieces, double last);

/// A fresh folder under REBARCUT_BENCH_DIR, or the system's temporary folder, removed at the end.
/// Benchmarks write real files there, so syncing and renaming are part of what they measure.
std::filesystem::path scratch_base();

/// Lowers the process's peak resident memory to what it holds now, where the system allows it,
/// so the next peak_memory_mb() speaks of what runs in between.
void reset_peak_memory();

/// Peak resident memory of the process in MB since the last reset_peak_memory().
double peak_memory_mb();

/// FNV-1a hash of a file's bytes.
std::uint64_t file_hash(const std::filesystem::path& path);

/// What one run of the blind reference gave.
struct BlindRun {
    double seconds = 0.0;
    double examined = 0.0;
    double valid = 0.0;
    std::uint64_t bytes = 0;  ///< size of its solution file
    std::uint64_t hash = 0;   ///< FNV-1a of its solution file
};

/// Runs the blind reference on a case in a child process, so that neither its memory (it holds
/// the whole solution file) nor a crash touches the benchmark; nothing when it fails or takes
/// longer than limit_seconds.
std::optional<BlindRun> run_blind(const BarCase& bars, double limit_seconds);

}  // namespace rebarcut::bench
