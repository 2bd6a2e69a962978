#include "search/search_run.h"

#include <cmath>
#include <cstdlib>
#include <new>
#include <optional>
#include <system_error>

#include "files/bar_list.h"
#include "files/replacing_file.h"
#include "files/solution_writer.h"
#include "runtime/path_text.h"
#include "runtime/run_error.h"
#include "search/census.h"
#include "search/pattern_enumeration.h"
#include "search/search_counters.h"
#include "search/stock_levels.h"

namespace rebarcut {

namespace fs = std::filesystem;

namespace {

constexpr double smallest_start = 1e20;

double smallest_piece(const BarList& bars) {
    double smallest = smallest_start;
    for (double piece : bars.pieces) {
        if (piece < smallest) smallest = piece;
    }
    return smallest;
}

// Sum over the stocks of the product over all pieces of (limit + 1), in this order.
// The failure comes where the phase meets it, stock by stock and piece by piece: a product or
// sum that overflows fails there, before a quotient of a later stock is tried.
double combination_total(const BarList& bars) {
    auto overflow = [](std::size_t i, std::size_t j) {
        ErrorInfo e;
        e.kind = ErrorKind::total_not_finite;
        e.stock_position = static_cast<int>(i + 1);
        e.piece_position = static_cast<int>(j);
        throw RunError(e);
    };
    double total = 0.0;
    for (std::size_t i = 0; i < bars.stocks.size(); ++i) {
        double product = 1.0;
        for (std::size_t j = 0; j < bars.pieces.size(); ++j) {
            const double limit = piece_limit(bars.stocks[i], bars.pieces[j],
                                             static_cast<int>(i + 1), static_cast<int>(j + 1));
            product = product * (limit + 1.0);
            if (!std::isfinite(product)) overflow(i, j + 1);
        }
        total = total + product;
        if (!std::isfinite(total)) overflow(i, 0);
    }
    return total;
}

class SolutionSink : public PatternSink {
public:
    SolutionSink(SolutionWriter& writer, std::size_t piece_count)
        : writer_(writer), piece_count_(piece_count) {}

    void valid_pattern(std::uint64_t serial, std::span<const std::int64_t> counts, double remnant,
                       double stock) override {
        writer_.write_line(serial, counts, piece_count_, remnant, stock);
    }

private:
    SolutionWriter& writer_;
    std::size_t piece_count_;
};

// Arithmetic failures are failures of the bar list: name it, and the piece's field where it helps.
[[noreturn]] void rethrow_for_bar_list(const RunError& error, const BarList& bars,
                                       const std::string& name) {
    ErrorInfo info = error.info();
    info.file = name;
    if (info.kind == ErrorKind::zero_piece && info.piece_position > 0) {
        const FieldPlace place =
            bars.piece_places[static_cast<std::size_t>(info.piece_position - 1)];
        info.line = place.line;
        info.column = place.column;
    }
    throw RunError(info);
}

// A run that cannot fit on its disk fails before it writes anything. The old solution file
// stays until the new one is in place, so the free space now is what the run has. An estimate
// is no proof (roundings at the edges of the window can empty it), so what is held against the
// disk is the bytes the run writes for certain: an exact forecast's, an estimate's lower bound.
void check_room(const Forecast& forecast, const ReplacingFile& file, const std::string& name) {
    if (!forecast.known) return;
    // The blocks the run's own temporary file holds already (its header) count as free.
    const std::optional<double> room = file.room_bytes();
    if (!room || forecast.bytes_at_least <= *room) return;
    ErrorInfo e;
    e.kind = ErrorKind::disk_too_small;
    e.file = name;
    e.bytes = forecast.bytes;
    e.patterns = forecast.valid;
    e.estimated = !forecast.exact;
    e.bytes_at_least = forecast.bytes_at_least;
    e.free_bytes = *room;
    throw RunError(e);
}

/// What is known before the first line: the combination total and the forecast.
RunCounts counts_before_run(const BarList& bars, double smallest, const RunSettings& settings) {
    RunCounts counts;
    try {
        counts.total = combination_total(bars);
    } catch (const RunError& error) {
        rethrow_for_bar_list(error, bars, settings.bars_name);
    }
    counts.forecast = forecast_run(bars.stocks, bars.pieces, smallest, settings.encoding);
    return counts;
}

void publish_forecast(const Forecast& forecast, RunProgress& progress) {
    if (!forecast.known) return;
    progress.forecast_valid.store(forecast.valid, std::memory_order_relaxed);
    progress.forecast_exact.store(forecast.exact, std::memory_order_relaxed);
    progress.forecast_known.store(true, std::memory_order_release);
}

}  // namespace

fs::path default_data_dir() {
#ifdef _WIN32
    return fs::path("D:\\Qarvel\\DATA-EXE");
#else
    const char* home = std::getenv("HOME");
    return fs::path(home != nullptr ? home : ".") / "Qarvel" / "DATA-EXE";
#endif
}

RunSettings settings_for_data_dir(const fs::path& data_dir) {
    RunSettings settings;
    settings.bars_path = data_dir / "TRAVONIK.CSV";
    settings.bars_name = path_text(settings.bars_path);
    settings.solution_path = data_dir / "MORVA.SLU";
    settings.solution_name = path_text(settings.solution_path);
    return settings;
}

namespace {

RunCounts run_search_unguarded(const RunSettings& settings, RunProgress& progress,
                               const WriteApproval& approve) {
    const BarList bars =
        read_bar_list(settings.bars_path, settings.bars_name, &progress.stop_requested);
    const double smallest = smallest_piece(bars);

    // Failures come in the order of the phases: the header is written (to the temporary file,
    // so the old solution file stays) and its failure seen before the combination total fails,
    // and the total before the disk guard, which holds the lines of the stocks against the disk.
    ReplacingFile file(settings.solution_path, settings.solution_name, &progress.stop_requested);
    SolutionWriter writer(file, settings.encoding);
    writer.write_header(bars.pieces);
    writer.flush();

    RunCounts counts = counts_before_run(bars, smallest, settings);
    check_room(counts.forecast, file, settings.solution_name);
    if (approve && !approve(counts.forecast)) {
        ErrorInfo e;
        e.kind = ErrorKind::stopped;
        throw RunError(e);
    }
    publish_forecast(counts.forecast, progress);
    progress.total.store(counts.total, std::memory_order_relaxed);
    // Release: a reader that sees the flag (acquire) sees the total stored before it.
    progress.total_known.store(true, std::memory_order_release);

    SearchCounters counters(progress);
    SolutionSink sink(writer, bars.pieces.size());
    try {
        for (std::size_t i = 0; i < bars.stocks.size(); ++i) {
            StockLevels levels;
            try {
                levels =
                    stock_levels(static_cast<int>(i + 1), bars.stocks[i], bars.pieces, smallest);
            } catch (const RunError& error) {
                rethrow_for_bar_list(error, bars, settings.bars_name);
            }
            const ReachTable reach = reach_table(levels);
            enumerate_patterns(levels, counters, sink, &reach);
        }
    } catch (...) {
        // A failed run's counts stay shown as far as it got, not as of its last checkpoint.
        counters.publish();
        throw;
    }
    counters.checkpoint();
    counts.examined = counters.examined();
    counts.valid = counters.valid();

    writer.flush();
    file.commit();
    return counts;
}

}  // namespace

RunCounts run_search(const RunSettings& settings, RunProgress& progress,
                     const WriteApproval& approve) {
    try {
        return run_search_unguarded(settings, progress, approve);
    } catch (const std::bad_alloc&) {
        // Whatever was being made, the run as a whole is what failed; the old file is untouched.
        ErrorInfo e;
        e.kind = ErrorKind::out_of_memory;
        throw RunError(e);
    } catch (const std::system_error& error) {
        // A thread of the run (the file's writer) that could not be created.
        ErrorInfo e;
        e.kind = ErrorKind::cannot_start;
        e.error_number = error.code().value();
        throw RunError(e);
    }
}

RunCounts forecast_search(const RunSettings& settings) {
    const BarList bars = read_bar_list(settings.bars_path, settings.bars_name);
    return counts_before_run(bars, smallest_piece(bars), settings);
}

}  // namespace rebarcut
