// Whole search runs, from reading the bar list to the solution file synced and renamed into place,
// on a real folder. Each case reports its counts, rates and peak memory, and how much faster it is
// than the blind enumeration (measured when that finishes within a minute, else extrapolated).

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "bench_support.h"
#include "runtime/run_error.h"
#include "search/search_run.h"
#include "support/temp_folder.h"

namespace rebarcut::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double blind_limit_seconds = 60.0;

// A run that the engine cannot finish in time is stopped and reported as an error, so one slow
// case never holds up the rest.
double engine_limit_seconds() {
    const char* text = std::getenv("REBARCUT_BENCH_LIMIT");
    const double limit = text != nullptr ? std::atof(text) : 0.0;
    return limit > 0 ? limit : 120.0;
}

/// Asks the current run to stop when it is still going after the limit.
class Watchdog {
public:
    explicit Watchdog(double limit_seconds)
        : limit_(std::chrono::duration_cast<Clock::duration>(
              std::chrono::duration<double>(limit_seconds))),
          thread_([this] { watch(); }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    void arm(RunProgress& progress) {
        std::lock_guard lock(mutex_);
        progress_ = &progress;
        deadline_ = Clock::now() + limit_;
        wake_.notify_all();
    }
    void disarm() {
        std::lock_guard lock(mutex_);
        progress_ = nullptr;
    }

private:
    void watch() {
        std::unique_lock lock(mutex_);
        while (!done_) {
            if (progress_ == nullptr) {
                wake_.wait(lock);
            } else if (wake_.wait_until(lock, deadline_) == std::cv_status::timeout &&
                       progress_ != nullptr && Clock::now() >= deadline_) {
                progress_->stop_requested.store(true);
                progress_ = nullptr;
            }
        }
    }

    Clock::duration limit_;
    std::mutex mutex_;
    std::condition_variable wake_;
    RunProgress* progress_ = nullptr;
    Clock::time_point deadline_{};
    bool done_ = false;
    std::thread thread_;
};

/// Where a case writes its solution file.
enum class Output { disk, null_device };

/// A case to measure. A case too big for the blind search names a smaller one of the same shape
/// (same pieces, so the same depth of levels) on which the blind search's rate is measured. A case
/// into the null device measures the search and formatting without the disk; its bytes are checked
/// by the same list's case on disk.
struct NamedCase {
    std::string name;
    BarCase bars;
    std::optional<BarCase> calibration;
    Output output = Output::disk;
};

/// The blind reference for a case: its time, measured or extrapolated from its rate.
struct BlindBaseline {
    bool known = false;  ///< false when it neither finished nor had a rate to go by
    double seconds = 0.0;
    double rate = 0.0;  ///< patterns per second
    bool measured = false;
    bool agrees = true;  ///< same counts and the same solution file bytes as the engine
};

// Google Benchmark calls a case more than once; the blind runs are done the first time only.
const BlindBaseline& blind_baseline(const NamedCase& c, const RunCounts& counts,
                                    const fs::path& solution) {
    static std::map<std::string, BlindBaseline> cache;
    if (auto it = cache.find(c.name); it != cache.end()) return it->second;
    BlindBaseline baseline;
    if (c.calibration) {
        const auto run = run_blind(*c.calibration, blind_limit_seconds);
        if (run && run->seconds > 0) {
            baseline.known = true;
            baseline.rate = run->examined / run->seconds;
            baseline.seconds = counts.total / baseline.rate;
        }
    }
    if (!baseline.known || baseline.seconds < blind_limit_seconds) {
        if (const auto run = run_blind(c.bars, blind_limit_seconds)) {
            baseline.known = true;
            baseline.measured = true;
            baseline.seconds = run->seconds;
            baseline.rate = run->seconds > 0 ? run->examined / run->seconds : 0.0;
            baseline.agrees = run->examined == counts.examined &&
                              run->valid == static_cast<double>(counts.valid) &&
                              run->bytes == fs::file_size(solution) &&
                              run->hash == file_hash(solution);
        }
    }
    return cache.emplace(c.name, baseline).first->second;
}

void search_case(benchmark::State& state, const NamedCase& c) {
    const BarCase& bars = c.bars;
    testing::TempFolder folder(scratch_base());
    RunSettings settings = settings_for_data_dir(folder.path());
    if (c.output == Output::null_device) settings.solution_path = "/dev/null";
    std::ofstream(settings.bars_path) << testing::bar_list_text(bars.stocks, bars.pieces);

    reset_peak_memory();
    Watchdog watchdog(engine_limit_seconds());
    RunCounts counts;
    for (auto _ : state) {
        RunProgress progress;
        watchdog.arm(progress);
        try {
            counts = run_search(settings, progress);
        } catch (const RunError& error) {
            watchdog.disarm();
            const std::string why = error.info().kind == ErrorKind::stopped
                                        ? "did not finish within the limit (REBARCUT_BENCH_LIMIT)"
                                        : english_message(error.info());
            state.SkipWithError(why.c_str());
            break;
        }
        watchdog.disarm();
    }
    if (state.error_occurred()) return;
    const double peak_mb = peak_memory_mb();

    // Rates come from the library, over the iterations' real time (the cases use real time).
    constexpr auto per_second = benchmark::Counter::kIsIterationInvariantRate;
    state.counters["combinations"] = counts.total;
    state.counters["valid"] = static_cast<double>(counts.valid);
    state.counters["lines_per_s"] =
        benchmark::Counter(static_cast<double>(counts.valid), per_second);
    state.counters["peak_MB"] = peak_mb;
    if (c.output == Output::null_device) return;

    const double file_mb = static_cast<double>(fs::file_size(settings.solution_path)) / 1e6;
    const BlindBaseline& blind = blind_baseline(c, counts, settings.solution_path);
    if (!blind.agrees) {
        state.SkipWithError("the engine and the blind search disagree");
        return;
    }
    state.counters["file_MB"] = file_mb;
    state.counters["MB_per_s"] = benchmark::Counter(file_mb, per_second);
    if (blind.known) {
        state.counters["blind_s"] = blind.seconds;
        state.counters["blind_measured"] = blind.measured ? 1 : 0;
        // Blind seconds over the engine's seconds per run: a rate of blind_s per run.
        state.counters["vs_blind"] = benchmark::Counter(blind.seconds, per_second);
        state.counters["blind_rate"] = blind.rate;
    }
}

std::vector<double> steps(double first, double last, double step) {
    std::vector<double> list;
    for (double x = first; x <= last; x += step) list.push_back(x);
    return list;
}

// A cutting list as a site might send it: lengths in mm, multiples of 50, mostly long pieces.
const std::vector<double> rebar_pieces{5850, 5200, 4750, 4200, 3900, 3650, 3400, 3100, 2950,
                                       2750, 2600, 2400, 2250, 2150, 1950, 1800, 1650, 1500,
                                       1350, 1200, 1100, 1000, 900,  800,  650,  500};

// The same list in other units: every length divided by unit (a whole number of them) and
// multiplied by scale, so the patterns are those of the list (up to rounding at an exact fit).
BarCase rescaled(const BarCase& bars, double unit, double scale) {
    BarCase out;
    for (double s : bars.stocks) out.stocks.push_back(s / unit * scale);
    for (double p : bars.pieces) out.pieces.push_back(p / unit * scale);
    return out;
}

// A list as a site sends it: seven stock lengths and twenty piece lengths (examples/realistic.csv).
const BarCase realistic{steps(6000, 12000, 1000),
                        {2200, 1100, 2150, 1400, 1350, 1000, 3500, 1550, 2650, 2850,
                         3450, 1750, 2300, 3100, 1050, 1250, 1650, 1150, 3300, 1200}};

const BarCase rebar_list{steps(6000, 12000, 1000), rebar_pieces};

BarCase worked_example(double scale) { return {{10 * scale, 7 * scale}, {3, 4}}; }

// The output-bound case. No list can make nearly every combination valid: the pattern of no
// pieces leaves the whole stock, and along any one level the used length steps by at least the
// smallest piece, so at most one count in limit + 1 is valid. What can be arranged is that every
// partial pattern leads to valid ones: with equal pieces and a stock that they divide exactly,
// every choice of the first counts that fits is completed by exactly one last count, so a search
// that skips only empty blocks spends its time on output.
BarCase output_bound(std::vector<double> stocks, int pieces) {
    return {std::move(stocks), std::vector<double>(static_cast<std::size_t>(pieces), 1200)};
}

// List shapes that once made the search crawl, each with a small list of the same pieces on
// which the blind search's rate is measured. Goal: under 1 us per valid line plus 10 ms.
std::vector<double> filled(std::vector<double> pieces, double filler, std::size_t until) {
    while (pieces.size() < until) pieces.push_back(filler);
    return pieces;
}
const std::vector<double> past_50_pieces = with_last(steps(1000, 5900, 100), 1);
const std::vector<double> step_pieces = with_last(filled(steps(3000, 8700, 300), 200000, 50), 150);
const std::vector<double> parity_pieces = with_last(filled(steps(2, 20, 2), 100000, 50), 1);
const std::vector<double> cliff_pieces = with_first(1, from(6e7, 13, 1000));
const std::vector<double> cliff_6_pieces = with_first(1, from(1538461, 5, 100));
// A piece of 1 first in a stock too long for a reach table, the others of no common step.
const std::vector<double> no_reach_pieces{1, 9541, 100000001};

void add_families(std::vector<NamedCase>& list) {
    const std::vector<double> two_stocks{1500, 2500};
    for (const auto& [name, tiny] : {std::pair{"1", 1.0}, {"0.3", 0.3}, {"0.37", 0.37}}) {
        const std::vector<double> pieces = with_first(tiny, rebar_pieces);
        list.push_back({std::string("family/tiny_") + name + "_first",
                        {steps(6000, 12000, 1000), pieces},
                        BarCase{two_stocks, pieces},
                        Output::null_device});
    }
    list.push_back({"family/smallest_past_50",
                    {{14050}, past_50_pieces},
                    BarCase{{1999}, past_50_pieces},
                    Output::null_device});
    list.push_back({"family/common_step",
                    {{100050}, step_pieces},
                    BarCase{{6100}, step_pieces},
                    Output::null_device});
    list.push_back({"family/near_equal_50",
                    {{3000, 4100, 5050}, from(1000, 50, 1)},
                    BarCase{{1010}, from(1000, 50, 1)},
                    Output::null_device});
    list.push_back({"family/parity",
                    {{401, 1001}, parity_pieces},
                    BarCase{{41}, parity_pieces},
                    Output::null_device});
    list.push_back({"family/sweep_cliff_13",
                    {{1e8}, cliff_pieces},
                    BarCase{{1e4}, cliff_pieces},
                    Output::null_device});
    list.push_back({"family/sweep_cliff_limit_6",
                    {{1e7}, cliff_6_pieces},
                    BarCase{{1e4}, cliff_6_pieces},
                    Output::null_device});
    list.push_back({"family/tiny_first_no_reach",
                    {{1e9}, no_reach_pieces},
                    BarCase{{2e5}, no_reach_pieces},
                    Output::null_device});
}

// smoke/ cases are small versions of the full ones; the CTest smoke run picks them by name.
const std::vector<NamedCase>& cases() {
    static std::vector<NamedCase> list{
        {"smoke/worked_example", worked_example(1), {}},
        {"smoke/rebar_list", {{1500, 2500}, rebar_pieces}, {}},
        {"smoke/output_bound", output_bound({3600}, 6), {}},
        {"smoke/huge_limit", {{1e4}, {1, 3000, 7000}}, {}},
        {"full/worked_example_x1000", worked_example(1000), {}},
        {"full/worked_example_x100000", worked_example(100000), worked_example(1000)},
        {"full/rebar_list", rebar_list, BarCase{std::vector<double>(5, 2500), rebar_pieces}},
        {"full/rebar_list_null", rebar_list, {}, Output::null_device},
        // The rebar list in units of 2.35 mm/50: the same lines, but every remnant has a fraction.
        // Against rebar_list_null it shows what fractional lengths cost a line, search and print.
        {"full/fractional_null", rescaled(rebar_list, 50, 2.35), {}, Output::null_device},
        {"full/realistic", realistic, BarCase{std::vector<double>(5, 2500), realistic.pieces}},
        {"full/realistic_null", realistic, {}, Output::null_device},
        {"full/output_bound", output_bound({10800}, 20),
         output_bound(std::vector<double>(16, 1200), 20)},
        {"full/output_bound_null", output_bound({10800}, 20), {}, Output::null_device},
        {"full/huge_limit", {{1e9}, {1, 3e8, 7e8}}, BarCase{{1e6}, {1, 3e5, 7e5}}},
    };
    static const bool families = (add_families(list), true);
    (void)families;
    return list;
}

const bool registered = [] {
    for (const NamedCase& c : cases()) {
        benchmark::RegisterBenchmark(c.name.c_str(), search_case, c)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
}  // namespace rebarcut::bench
