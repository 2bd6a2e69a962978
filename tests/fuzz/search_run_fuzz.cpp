// Fuzz target: a whole search run on any bytes as the bar list. It must complete or fail with a
// RunError; either way the folder then holds only the solution file, which a failure leaves as it
// was. Runs with few patterns are also checked against the literal blind search.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "files/bar_list.h"
#include "fuzz_input.h"
#include "runtime/run_error.h"
#include "search/blind_enumerator.h"
#include "search/search_run.h"
#include "search/stock_levels.h"
#include "support/temp_folder.h"

using namespace rebarcut;
namespace fs = std::filesystem;

namespace {

// Runs with more patterns than this are stopped through the stop flag at the first checkpoint, so
// every input ends quickly; smaller ones run to the end and are compared with the blind search.
constexpr double most_patterns_run_through = 20000;

const std::string previous = "previous solution\r\n";

// The patterns the enumeration examines: per stock, the product of (limit + 1) over the first 50
// pieces, 0 when a limit is below 0. Not finite when a division is, or a limit is too large.
double patterns_of(const BarList& bars) {
    double total = 0;
    for (double stock : bars.stocks) {
        double product = 1;
        for (std::size_t k = 0; k < bars.pieces.size() && k < 50; ++k) {
            const double limit = std::floor(stock / bars.pieces[k]);
            // The run refuses a limit too large to count where it meets it, before any later
            // negative limit that would have left nothing to examine.
            if (limit >= max_countable_limit) return INFINITY;
            if (limit < 0) {
                product = 0;
                break;
            }
            product *= limit + 1;
        }
        total += product;
    }
    return std::isnan(total) ? INFINITY : total;
}

void write_all(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) fuzzing::broken("cannot prepare the solution file");
}

struct Folder {
    fs::path path;
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "rebarcut-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) fuzzing::broken("mkdtemp failed");
        path = pattern;
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    bool holds_only_the_solution_file() const {
        int entries = 0;
        for (const auto& entry : fs::directory_iterator(path)) {
            if (entry.path().filename() != "MORVA.SLU") return false;
            ++entries;
        }
        return entries == 1;
    }
};

bool is_arithmetic_failure(ErrorKind kind) {
    return kind == ErrorKind::zero_piece || kind == ErrorKind::quotient_not_finite ||
           kind == ErrorKind::total_not_finite || kind == ErrorKind::used_not_finite;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzzing::InputFile input;
    static Folder folder;
    input.set(data, size);
    const fs::path solution = folder.path / "MORVA.SLU";
    write_all(solution, previous);

    RunSettings settings;
    settings.bars_path = input.path();
    settings.bars_name = "TRAVONIK.CSV";
    settings.solution_path = solution;
    settings.solution_name = "MORVA.SLU";
    settings.encoding = size % 2 == 0 ? Encoding::utf8 : Encoding::big5;

    BarList bars;
    bool readable = true;
    try {
        bars = read_bar_list(input.path(), "TRAVONIK.CSV");
    } catch (const RunError&) {
        readable = false;
    }
    const bool run_through = readable && patterns_of(bars) <= most_patterns_run_through;
    const bool compare =
        run_through && testing::blind_work(bars.stocks, bars.pieces) <= most_patterns_run_through;

    RunProgress progress;
    progress.stop_requested = !run_through;
    try {
        const RunCounts counts = run_search(settings, progress);
        if (!run_through) fuzzing::broken("a run asked to stop completed");
        if (!folder.holds_only_the_solution_file()) fuzzing::broken("a run left other files");
        if (counts.valid > counts.examined) fuzzing::broken("more valid patterns than examined");
        if (counts.examined != patterns_of(bars))
            fuzzing::broken("patterns left out or counted twice");
        if (compare && settings.encoding == Encoding::utf8) {
            const testing::BlindResult blind = testing::blind_search(bars.stocks, bars.pieces);
            if (blind.failed) fuzzing::broken("the run completed where the blind search failed");
            if (testing::read_file(solution) != blind.solution_file) {
                fuzzing::broken("the solution file differs from the blind search");
            }
            if (counts.total != blind.total || counts.examined != blind.examined ||
                static_cast<double>(counts.valid) != blind.valid) {
                fuzzing::broken("the counts differ from the blind search");
            }
        }
    } catch (const RunError& e) {
        if (std::string(e.what()).empty()) fuzzing::broken("an empty message");
        if (testing::read_file(solution) != previous)
            fuzzing::broken("a failed run changed the solution file");
        if (!folder.holds_only_the_solution_file()) fuzzing::broken("a failed run left files");
        const ErrorKind kind = e.info().kind;
        if (kind == ErrorKind::cannot_write)
            fuzzing::broken("the solution file could not be written");
        if (readable && run_through && !is_arithmetic_failure(kind)) {
            fuzzing::broken("a small readable run failed for another reason");
        }
        if (compare && is_arithmetic_failure(kind) &&
            !testing::blind_search(bars.stocks, bars.pieces).failed) {
            fuzzing::broken("the run failed where the blind search completed");
        }
    }
    return 0;
}
