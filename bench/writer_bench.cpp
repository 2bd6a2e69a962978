// The solution file writer alone: lines shaped like those of the output-bound case, written through
// the real replacing file to a real folder or to /dev/null, so the search's own cost is left out.

#include <benchmark/benchmark.h>

#include <vector>

#include "bench_support.h"
#include "files/replacing_file.h"
#include "files/solution_writer.h"
#include "support/temp_folder.h"

namespace rebarcut::bench {
namespace {

namespace fs = std::filesystem;

enum class Rows { random, search_order };
enum class Target { folder, null_device };

// A few thousand rows of counts, made up front so the loop measures only the writer. Random rows
// change every count from line to line; rows in search order (the output-bound case's: every way
// of cutting nine pieces, the last counts changing fastest) change mostly the last ones.
std::vector<std::int64_t> count_rows(Rows shape, int pieces, int rows) {
    std::vector<std::int64_t> counts;
    counts.reserve(static_cast<std::size_t>(rows * pieces));
    if (shape == Rows::random) {
        std::uint64_t seed = 88172645463325252ULL;
        for (int i = 0; i < rows * pieces; ++i) {
            seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
            counts.push_back(static_cast<std::int64_t>(seed % 10));
        }
        return counts;
    }
    constexpr std::int64_t total = 9;
    std::vector<std::int64_t> row(static_cast<std::size_t>(pieces), 0);
    row.back() = total;
    for (int r = 0; r < rows; ++r) {
        counts.insert(counts.end(), row.begin(), row.end());
        // The next row: step the counts before the last like an odometer that keeps their sum
        // within the total; the last takes the rest.
        int k = pieces - 2;
        for (; k >= 0; --k) {
            ++row[static_cast<std::size_t>(k)];
            std::int64_t sum = 0;
            for (int j = 0; j <= k; ++j) sum += row[static_cast<std::size_t>(j)];
            if (sum <= total) break;
            row[static_cast<std::size_t>(k)] = 0;
        }
        std::int64_t sum = 0;
        for (int j = 0; j + 1 < pieces; ++j) sum += row[static_cast<std::size_t>(j)];
        row.back() = total - sum;
    }
    return counts;
}

void writer_lines(benchmark::State& state, int pieces, std::uint64_t lines, Rows shape,
                  Target target) {
    constexpr int rows = 4096;
    const std::vector<std::int64_t> counts = count_rows(shape, pieces, rows);
    const std::vector<double> lengths(static_cast<std::size_t>(pieces), 1200.0);

    testing::TempFolder folder(scratch_base());
    const fs::path path =
        target == Target::null_device ? fs::path("/dev/null") : folder.path() / "MORVA.SLU";
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        ReplacingFile file(path, "MORVA.SLU");
        SolutionWriter writer(file, Encoding::utf8);
        writer.write_header(lengths);
        for (std::uint64_t serial = 1; serial <= lines; ++serial) {
            const std::size_t row =
                static_cast<std::size_t>(serial % rows) * static_cast<std::size_t>(pieces);
            writer.write_line(serial, std::span(&counts[row], static_cast<std::size_t>(pieces)),
                              static_cast<std::size_t>(pieces),
                              shape == Rows::random ? static_cast<double>(serial % 1200) : 0.0,
                              10800);
        }
        writer.flush();
        bytes = writer.bytes_written();
        file.commit();
    }
    // Rates come from the library, over the iterations' real time (the cases use real time).
    constexpr auto per_second = benchmark::Counter::kIsIterationInvariantRate;
    const double megabytes = static_cast<double>(bytes) / 1e6;
    state.counters["valid"] = static_cast<double>(lines);
    state.counters["lines_per_s"] = benchmark::Counter(static_cast<double>(lines), per_second);
    state.counters["MB_per_s"] = benchmark::Counter(megabytes, per_second);
    // Only a real file is held against dd.
    if (target == Target::folder) state.counters["file_MB"] = megabytes;
}

const bool registered = [] {
    benchmark::RegisterBenchmark("smoke/writer", writer_lines, 20, 10000, Rows::random,
                                 Target::folder)
        ->UseRealTime();
    benchmark::RegisterBenchmark("full/writer_20_pieces", writer_lines, 20, 5000000, Rows::random,
                                 Target::folder)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    // Formatting alone, with no disk: the rate a single thread prints lines at.
    benchmark::RegisterBenchmark("full/writer_random_null", writer_lines, 20, 5000000, Rows::random,
                                 Target::null_device)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("full/writer_search_order_null", writer_lines, 20, 5000000,
                                 Rows::search_order, Target::null_device)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
}  // namespace rebarcut::bench
