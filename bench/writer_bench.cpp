// The solution file writer alone: lines shaped like those of the output-bound case, written through
// the real replacing file to a real folder, so the search's own cost is left out.

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench_support.h"
#include "files/replacing_file.h"
#include "files/solution_writer.h"
#include "support/temp_folder.h"

namespace rebarcut::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void writer_lines(benchmark::State& state, int pieces, std::uint64_t lines) {
    // A few thousand rows of small counts, made up front so the loop measures only the writer.
    constexpr int rows = 4096;
    std::vector<std::int64_t> counts(static_cast<std::size_t>(rows * pieces));
    std::uint64_t seed = 88172645463325252ULL;
    for (std::int64_t& c : counts) {
        seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
        c = static_cast<std::int64_t>(seed % 10);
    }
    const std::vector<double> lengths(static_cast<std::size_t>(pieces), 1200.0);

    testing::TempFolder folder(scratch_base());
    const fs::path path = folder.path() / "MORVA.SLU";
    double seconds = 0.0;
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        ReplacingFile file(path, "MORVA.SLU");
        SolutionWriter writer(file, Encoding::utf8);
        writer.write_header(lengths);
        for (std::uint64_t serial = 1; serial <= lines; ++serial) {
            const std::size_t row =
                static_cast<std::size_t>(serial % rows) * static_cast<std::size_t>(pieces);
            writer.write_line(serial, std::span(&counts[row], static_cast<std::size_t>(pieces)),
                              static_cast<std::size_t>(pieces), static_cast<double>(serial % 1200),
                              10800);
        }
        writer.flush();
        bytes = writer.bytes_written();
        file.commit();
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    const double per_run = seconds / static_cast<double>(state.iterations());
    state.counters["valid"] = static_cast<double>(lines);
    state.counters["lines_per_s"] = static_cast<double>(lines) / per_run;
    state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["MB_per_s"] = static_cast<double>(bytes) / 1e6 / per_run;
}

const bool registered = [] {
    benchmark::RegisterBenchmark("smoke/writer", writer_lines, 20, 10000)->UseRealTime();
    benchmark::RegisterBenchmark("full/writer_20_pieces", writer_lines, 20, 5000000)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
}  // namespace rebarcut::bench
