// The engine against the literal blind search, on thousands of small random bar lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "runtime/run_error.h"
#include "search/blind_enumerator.h"
#include "search/census.h"
#include "search/pattern_enumeration.h"
#include "search/search_run.h"
#include "support/temp_folder.h"

namespace rebarcut {
namespace {

using testing::BlindPattern;
using testing::BlindResult;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;

struct BarLengths {
    std::vector<double> stocks, pieces;
};

std::string bar_list_text(const BarLengths& bars) {
    return testing::bar_list_text(bars.stocks, bars.pieces);
}

std::string trace_of(unsigned seed, const BarLengths& bars) {
    return "seed " + std::to_string(seed) + ": " + bar_list_text(bars);
}

/// Small random bar lists of the kinds that make the search's proofs work hard.
class Generator {
public:
    explicit Generator(unsigned seed) : random_(seed) {}

    BarLengths bar_list() {
        BarLengths b;
        const int kind = below(8);
        const int stocks = below(4), pieces = 1 + below(6);
        for (int i = 0; i < stocks; ++i) b.stocks.push_back(stock(kind));
        for (int i = 0; i < pieces; ++i) b.pieces.push_back(piece(kind));
        if (below(6) == 0) b.pieces.push_back(b.pieces[below(pieces)]);  // a duplicate
        if (kind == 7) {
            // One short piece with a wide range of counts among a few long ones.
            const double sign = below(4) == 0 ? -1 : 1;
            b.stocks.clear();
            b.pieces.clear();
            for (int i = below(3); i >= 0; --i)
                b.stocks.push_back(sign * (40 + below(400)) * (below(2) ? 1 : 0.5));
            for (int i = below(3); i >= 0; --i)
                b.pieces.push_back(sign * (15 + below(150)) * (below(2) ? 1 : 0.5));
            if (below(2) == 0) b.pieces.push_back(b.pieces[0] * (1 + below(2)));  // equal sums
            const double short_piece = below(3) == 0 ? 0.1 * (1 + below(5)) : 1 + below(3);
            b.pieces.insert(b.pieces.begin() + below(static_cast<int>(b.pieces.size()) + 1),
                            sign * short_piece);
        }
        if (kind == 6) {
            // Fifty pieces and more: most too long to fit, so the short ones spread over the
            // summation groups; some short ones past position 50.
            while (b.pieces.size() < 50)
                b.pieces.insert(b.pieces.begin() + below(static_cast<int>(b.pieces.size()) + 1),
                                1000.0 + below(9));
            const int extra = 1 + below(20);
            for (int i = 0; i < extra; ++i)
                b.pieces.push_back(below(3) == 0 ? 0.5 + below(4) : 900.0);
        }
        return b;
    }

private:
    int below(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }

    double stock(int kind) {
        switch (kind) {
            case 1:
                return below(60) * 0.1;
            case 2:
                return below(40) * 0.35;
            case 3:
                return (below(4) == 0 ? -1 : 1) * below(30);
            case 4:
                return below(25) * 2.35;
            case 5:
                return below(5) == 0 ? 0.0 : 1 + below(120) * 0.05;
            case 6:
                return below(2) == 0 ? below(30) : below(60) * 0.1 + 0.05;
            default:
                return below(36);
        }
    }

    double piece(int kind) {
        switch (kind) {
            case 1:
                return (1 + below(25)) * 0.1;
            case 2:
                return (1 + below(12)) * 0.35 + (below(3) == 0 ? 0.1 : 0.0);
            case 3:
                return (below(3) == 0 ? -1 : 1) * (1 + below(9));
            case 4:
                return (1 + below(5)) * 2.35;
            case 5:
                return 0.3 + below(8) * 0.7;
            case 6:
                return below(2) == 0 ? 1 + below(8) : (1 + below(30)) * 0.1;
            default:
                return 1 + below(12);
        }
    }

    std::mt19937_64 random_;
};

class RecordingSink : public PatternSink {
public:
    std::vector<BlindPattern> patterns;
    std::vector<std::uint64_t> serials;
    void valid_pattern(std::uint64_t serial, std::span<const std::int64_t> counts, double remnant,
                       double stock) override {
        BlindPattern p;
        for (std::int64_t c : counts) p.counts.push_back(static_cast<double>(c));
        p.remnant = remnant;
        p.stock = stock;
        patterns.push_back(p);
        serials.push_back(serial);
    }
};

bool same_bits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0 || (a == 0 && b == 0);
}

constexpr double blind_budget = 3e4;  // patterns per case, to keep the blind side quick

double smallest_piece(const BarLengths& bars) {
    return *std::min_element(bars.pieces.begin(), bars.pieces.end());
}

double blind_patterns(const BarLengths& bars) {
    return testing::blind_work(bars.stocks, bars.pieces);
}

TEST(EngineVsBlind, ThousandsOfRandomBarListsGiveTheBlindPatternsAndCounts) {
    int compared = 0;
    for (unsigned seed = 1; seed <= 4000; ++seed) {
        Generator g(seed);
        const BarLengths bars = g.bar_list();
        if (blind_patterns(bars) > blind_budget) continue;
        const BlindResult blind = testing::blind_search(bars.stocks, bars.pieces);
        if (blind.failed) continue;
        SCOPED_TRACE(trace_of(seed, bars));
        const double smallest = smallest_piece(bars);
        RunProgress progress;
        SearchCounters counters(progress);
        RecordingSink sink;
        for (std::size_t i = 0; i < bars.stocks.size(); ++i) {
            const StockLevels levels =
                stock_levels(static_cast<int>(i + 1), bars.stocks[i], bars.pieces, smallest);
            // Every other seed runs without the census's reach table, on the corner proof alone.
            ReachTable reach;
            const StockCensus census =
                take_census(levels, bars.pieces.size(), Encoding::utf8, &reach);
            if (reach.built() && seed % 4 == 0) {
                ASSERT_TRUE(reach == reach_table(levels)) << "stock " << i + 1;
            }
            const std::uint64_t valid_before = counters.valid();
            enumerate_patterns(levels, counters, sink, seed % 2 == 0 ? &reach : nullptr);
            const auto valid = static_cast<double>(counters.valid() - valid_before);
            if (census.exact) {
                ASSERT_EQ(census.valid.to_double(), valid) << "stock " << i + 1;
            }
            // Without a reach table to fill, the census may leave the smallest piece out; exact
            // or not, it never promises more lines than the run writes.
            const StockCensus alone =
                take_census(levels, bars.pieces.size(), Encoding::utf8, nullptr);
            if (alone.exact) {
                ASSERT_EQ(alone.valid.to_double(), valid) << "stock " << i + 1;
                if (census.exact) {
                    ASSERT_TRUE(alone.bytes == census.bytes) << "stock " << i + 1;
                }
            }
            ASSERT_LE(alone.valid_at_least, valid) << "stock " << i + 1;
            ASSERT_LE(census.valid_at_least, valid) << "stock " << i + 1;
        }
        ASSERT_EQ(counters.examined(), blind.examined);
        ASSERT_EQ(static_cast<double>(counters.valid()), blind.valid);
        ASSERT_EQ(sink.patterns.size(), blind.patterns.size());
        for (std::size_t j = 0; j < sink.patterns.size(); ++j) {
            ASSERT_EQ(sink.serials[j], j + 1);
            ASSERT_EQ(sink.patterns[j].counts, blind.patterns[j].counts) << "pattern " << j;
            ASSERT_TRUE(same_bits(sink.patterns[j].remnant, blind.patterns[j].remnant))
                << "pattern " << j;
            ASSERT_EQ(sink.patterns[j].stock, blind.patterns[j].stock);
        }
        ++compared;
    }
    std::printf("compared %d bar lists\n", compared);
    EXPECT_GT(compared, 3000);
}

std::vector<double> filled(std::vector<double> pieces, double filler, std::size_t until) {
    while (pieces.size() < until) pieces.push_back(filler);
    return pieces;
}

// Small versions of list shapes that once made the search crawl: a tiny piece first among long
// ones, the smallest piece past position 50, long pieces on a common step that the window
// cannot hit, near-equal pieces, the parity of an odd stock with even pieces, a piece of 1
// among pieces that fit once. Each is compared with and without the census's reach table.
/// Which reach table the lists of a test must get.
enum class Reach { any, widened };

/// Runs the engine over every stock of bars, with the reach table and without, and compares
/// the examined count and every pattern with the blind search's.
void expect_blind_patterns(const BarLengths& bars, const BlindResult& blind, Reach kind) {
    const double smallest = smallest_piece(bars);
    for (const bool with_reach : {true, false}) {
        RunProgress progress;
        SearchCounters counters(progress);
        RecordingSink sink;
        for (std::size_t i = 0; i < bars.stocks.size(); ++i) {
            const StockLevels levels =
                stock_levels(static_cast<int>(i + 1), bars.stocks[i], bars.pieces, smallest);
            const ReachTable reach = reach_table(levels);
            if (kind == Reach::widened) {
                ASSERT_TRUE(reach.built() && !reach.exact());
            }
            enumerate_patterns(levels, counters, sink, with_reach ? &reach : nullptr);
        }
        ASSERT_EQ(counters.examined(), blind.examined) << with_reach;
        ASSERT_EQ(sink.patterns.size(), blind.patterns.size()) << with_reach;
        for (std::size_t j = 0; j < sink.patterns.size(); ++j) {
            ASSERT_EQ(sink.patterns[j].counts, blind.patterns[j].counts) << "pattern " << j;
            ASSERT_TRUE(same_bits(sink.patterns[j].remnant, blind.patterns[j].remnant));
        }
    }
}

TEST(EngineVsBlind, ListShapesThatCrawledGiveTheBlindResult) {
    const std::vector<std::pair<const char*, BarLengths>> shapes{
        {"tiny 1 first", {{60, 47}, {1, 25, 20, 15, 10}}},
        {"tiny 0.3 first", {{12, 9.5}, {0.3, 5, 4, 2.5}}},
        {"tiny 0.37 first", {{12, 7.4}, {0.37, 5, 4, 2.5}}},
        {"smallest past 50", {{1405}, filled({300, 400, 500, 600}, 2000, 50)}},
        {"common step", {{1005, 1050}, filled({300, 400, 500}, 2000, 50)}},
        {"near-equal", {{300, 299}, {100, 101, 102, 103, 104, 105, 106, 107}}},
        {"parity", {{21, 31}, filled({2, 4, 6, 8, 10}, 1000, 50)}},
        {"piece of 1 swept", {{2000, 2999}, {1, 1200, 1300, 1450}}},
        {"piece of 0.1 swept", {{200.5}, {0.1, 120.3, 130.7}}},
        {"piece of 1 and pieces that fit once",
         {{200}, {1, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131, 132}}},
    };
    for (auto [name, bars] : shapes) {
        if (bars.pieces.size() == 50) {
            // The smallest piece stands at position 51 and only sets the window.
            bars.pieces.push_back(std::string(name) == "common step" ? 50 : 1);
        }
        SCOPED_TRACE(std::string(name) + ": " + bar_list_text(bars));
        ASSERT_LT(blind_patterns(bars), 3e6);
        expect_blind_patterns(bars, testing::blind_search(bars.stocks, bars.pieces), Reach::any);
    }
}

std::vector<double> multiples(double unit, std::vector<int> counts) {
    std::vector<double> lengths;
    for (int c : counts) lengths.push_back(c * unit);
    return lengths;
}

// Lists on a decimal grid where rounding moves patterns across the window's edges: an exact fit
// whose rounded remnant falls below 0, a remnant that equals the smallest piece in decimals but
// rounds below it. The reach table, widened by a bound on every rounding, then drives the search
// and the remnant of each pattern it reaches decides; each list is compared with and without it.
TEST(EngineVsBlind, RemnantsThatRoundingMovesAcrossTheWindowsEdgesGiveTheBlindResult) {
    const std::vector<std::pair<const char*, BarLengths>> lists{
        {"metres with two decimals", {{0.29}, {0.28, 0.2, 0.19, 0.11, 0.05}}},
        {"multiples of 2.35 as typed", {{180.95}, {63.45, 51.7, 49.35, 14.1}}},
        {"multiples of 2.35 as products", {multiples(2.35, {40}), multiples(2.35, {17, 11, 9, 6})}},
        {"multiples of 0.37 as products",
         {multiples(0.37, {49}), multiples(0.37, {27, 16, 13, 11, 9})}},
        {"multiples of 0.3", {{19.2}, {7.8, 6.6, 5.4, 3.3, 0.6}}},
        {"multiples of 0.05", {{2.05}, {0.9, 0.85, 0.5, 0.2}}},
        {"0.37 first among long ones", {{9.2}, {0.37, 4.75, 1.35, 1.1}}},
        {"0.3 first among long ones", {{7.2}, {0.3, 4.75, 2.4, 0.5}}},
    };
    for (const auto& [name, bars] : lists) {
        SCOPED_TRACE(std::string(name) + ": " + bar_list_text(bars));
        const BlindResult blind = testing::blind_search(bars.stocks, bars.pieces);
        const double smallest = smallest_piece(bars);
        // The list has a valid remnant that only rounding puts below the smallest piece.
        EXPECT_TRUE(
            std::any_of(blind.patterns.begin(), blind.patterns.end(),
                        [&](const BlindPattern& p) { return p.remnant > smallest - 1e-9; }));
        expect_blind_patterns(bars, blind, Reach::widened);
    }
}

TEST(EngineVsBlind, WholeRunsGiveTheBlindSolutionFileByteForByte) {
    int compared = 0;
    for (unsigned seed = 10001; seed <= 10150; ++seed) {
        Generator g(seed);
        const BarLengths bars = g.bar_list();
        if (blind_patterns(bars) > blind_budget) continue;
        const BlindResult blind = testing::blind_search(bars.stocks, bars.pieces);
        SCOPED_TRACE(trace_of(seed, bars));
        TempFolder folder;
        write_file(folder / "TRAVONIK.CSV", bar_list_text(bars));
        RunProgress progress;
        try {
            const RunCounts counts = run_search(settings_for_data_dir(folder.path()), progress);
            ASSERT_FALSE(blind.failed);
            EXPECT_EQ(counts.total, blind.total);
            EXPECT_EQ(counts.examined, blind.examined);
            EXPECT_EQ(static_cast<double>(counts.valid), blind.valid);
            EXPECT_EQ(read_file(folder / "MORVA.SLU"), blind.solution_file);
            if (counts.forecast.exact) {
                EXPECT_EQ(counts.forecast.valid, blind.valid);
                EXPECT_EQ(counts.forecast.bytes, static_cast<double>(blind.solution_file.size()));
            }
        } catch (const RunError& e) {
            EXPECT_TRUE(blind.failed) << e.what();
        }
        ++compared;
    }
    EXPECT_GT(compared, 100);
}

}  // namespace
}  // namespace rebarcut
