// The engine against the literal blind search, on many small random bar lists.
#include <gtest/gtest.h>

#include <random>

#include "runtime/run_error.h"
#include "search/blind_enumerator.h"
#include "search/search_run.h"
#include "support/temp_folder.h"

namespace rebarcut {
namespace {

using testing::read_file;
using testing::TempFolder;
using testing::write_file;

std::string bar_list_text(const std::vector<double>& stocks, const std::vector<double>& pieces) {
    char buf[64];
    std::string s = std::to_string(stocks.size());
    for (double x : stocks) std::snprintf(buf, sizeof buf, ",%.17g", x), s += buf;
    s += "," + std::to_string(pieces.size());
    for (double x : pieces) std::snprintf(buf, sizeof buf, ",%.17g", x), s += buf;
    return s + "\r\n";
}

struct Generator {
    std::mt19937_64 random;
    explicit Generator(unsigned seed) : random(seed) {}

    int below(int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); }

    // Lengths of one of a few kinds: whole, multiples of 0.1 or 2.35, sometimes negative.
    double length(int kind, double most) {
        const double whole = 1 + below(static_cast<int>(most));
        switch (kind) {
            case 0: return whole;
            case 1: return std::round(whole * 10 / 3) * 0.1;
            case 2: return (1 + below(4)) * 2.35;
            default: return below(5) == 0 ? -whole : whole;
        }
    }

    std::pair<std::vector<double>, std::vector<double>> bar_list() {
        const int kind = below(4);
        std::vector<double> stocks(below(4)), pieces(1 + below(6));
        for (double& s : stocks) s = length(kind, 30);
        for (double& p : pieces) p = length(kind, 12);
        if (below(8) == 0 && !pieces.empty()) pieces.push_back(pieces[0]);  // a duplicate
        if (kind == 3 && below(3) == 0) {
            for (double& s : stocks) s = -s;  // negative stocks meet negative pieces
        }
        return {stocks, pieces};
    }
};

TEST(EngineVsBlind, RandomBarListsGiveTheBlindResultByteForByte) {
    for (unsigned seed = 1; seed <= 400; ++seed) {
        Generator g(seed);
        const auto [stocks, pieces] = g.bar_list();
        const testing::BlindResult blind = testing::blind_search(stocks, pieces);
        if (blind.examined > 2e5) continue;  // keep the blind side quick
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " + bar_list_text(stocks, pieces));
        TempFolder folder;
        write_file(folder / "TRAVONIK.CSV", bar_list_text(stocks, pieces));
        RunProgress progress;
        try {
            const RunCounts counts = run_search(settings_for_data_dir(folder.path()), progress);
            ASSERT_FALSE(blind.failed);
            EXPECT_EQ(counts.total, blind.total);
            EXPECT_EQ(counts.examined, blind.examined);
            EXPECT_EQ(static_cast<double>(counts.valid), blind.valid);
            EXPECT_EQ(read_file(folder / "MORVA.SLU"), blind.solution_file);
        } catch (const RunError& e) {
            EXPECT_TRUE(blind.failed) << e.what();
        }
    }
}

}  // namespace
}  // namespace rebarcut
