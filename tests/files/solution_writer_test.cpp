#include "files/solution_writer.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "runtime/print_form.h"
#include "runtime/run_error.h"
#include "support/temp_folder.h"

namespace rebarcut {
namespace {

using testing::read_file;
using testing::TempFolder;

// Writes the header and two lines that differ only in their serial, and returns the file's bytes.
// The number of pieces sets the number of count positions, so passing fewer counts than pieces
// leaves empty cells.
std::string write_solution(Encoding encoding, const std::vector<double>& pieces,
                           const std::vector<std::int64_t>& counts, double remnant, double stock) {
    TempFolder folder;
    {
        ReplacingFile file(folder / "MORVA.SLU", "MORVA.SLU");
        SolutionWriter writer(file, encoding);
        writer.write_header(pieces);
        writer.write_line(1, counts, pieces.size(), remnant, stock);
        writer.write_line(2, counts, pieces.size(), remnant, stock);
        writer.flush();
        file.commit();
    }
    return read_file(folder / "MORVA.SLU");
}

TEST(SolutionWriter, WritesCellsSeparatedByColonsAndCrLf) {
    // A number has a space on each side while a label has none, and the stock ends its line
    // without a colon.
    EXPECT_EQ(write_solution(Encoding::utf8, {3, 4}, {0, 2}, 2, 10),
              "組合編號: 3 : 4 :殘料長度:供給尺寸\r\n"
              "組合 1 : 0 : 2 : 2 : 10 \r\n"
              "組合 2 : 0 : 2 : 2 : 10 \r\n");
    EXPECT_EQ(write_solution(Encoding::utf8, {}, {}, 10, 10),
              "組合編號:殘料長度:供給尺寸\r\n組合 1 : 10 : 10 \r\n組合 2 : 10 : 10 \r\n");
}

TEST(SolutionWriter, PositionsPastTheEnumeratedOnesAreEmptyCells) {
    const std::vector<double> pieces{5, 6, 7};
    // Three pieces but two counts: the third position gives only its colon, hence the two colons
    // in a row before 0.5.
    const std::string text = write_solution(Encoding::utf8, pieces, {1, 0}, 0.5, 5.5);
    EXPECT_NE(text.find("組合 1 : 1 : 0 :: 0.5 : 5.5 \r\n"), std::string::npos);
}

TEST(SolutionWriter, Big5LiteralsAreTheSameCharacters) {
    // Only the labels differ from UTF-8; digits, spaces, colons and CR LF are the same bytes in
    // both encodings.
    EXPECT_EQ(write_solution(Encoding::big5, {3}, {1}, 0, 3),
              "\xB2\xD5\xA6\x58\xBD\x73\xB8\xB9: 3 :\xB4\xDD\xAE\xC6\xAA\xF8\xAB\xD7:"
              "\xA8\xD1\xB5\xB9\xA4\xD8\xA4\x6F\r\n"
              "\xB2\xD5\xA6\x58 1 : 1 : 0 : 3 \r\n\xB2\xD5\xA6\x58 2 : 1 : 0 : 3 \r\n");
}

TEST(SolutionWriter, LargeOutputPassesThroughTheBufferIntact) {
    TempFolder folder;
    std::string expected = "組合編號: 1 :殘料長度:供給尺寸\r\n";
    {
        ReplacingFile file(folder / "MORVA.SLU", "MORVA.SLU");
        SolutionWriter writer(file, Encoding::utf8);
        writer.write_header(std::vector<double>{1});
        for (std::uint64_t i = 1; i <= 200000; ++i) {
            const std::int64_t count = static_cast<std::int64_t>(i % 977);
            writer.write_line(i, std::span(&count, 1), 1, 0.25, 12);
            expected +=
                "組合 " + std::to_string(i) + " : " + std::to_string(count) + " : 0.25 : 12 \r\n";
        }
        writer.flush();
        EXPECT_EQ(writer.bytes_written(), expected.size());
        file.commit();
    }
    EXPECT_EQ(read_file(folder / "MORVA.SLU"), expected);
}

TEST(SolutionWriter, CellShortcutsGiveThePrintForm) {
    // Serials that step on, carry into a new digit, jump back and cross 1E+15; counts and
    // remnants on both sides of the writer's table of small whole numbers.
    std::vector<std::uint64_t> serials;
    for (std::uint64_t first : {1ULL, 98ULL, 998ULL, 9998ULL, 999999999999998ULL}) {
        for (std::uint64_t s = first; s < first + 4; ++s) serials.push_back(s);
    }
    // Here 5 follows a 16-digit serial. The largest 64-bit value becomes 18446744073709551616 as a
    // double, and that is what print_form gets below.
    serials.insert(serials.end(), {5, 6, 18446744073709551615ULL, 7});
    const std::int64_t counts[] = {
        0, 9, 10, 99, 100, 999, 1000, 12345, 999999999999999, 1000000000000000};
    const double remnants[] = {0,    -0.0,   0.5,    9,    999,  999.5,
                               1000, 2.5e-7, 998.25, 1e15, 1e20, 123456789.125};
    TempFolder folder;
    std::string expected = "組合編號: 1 : 2 :殘料長度:供給尺寸\r\n";
    {
        ReplacingFile file(folder / "MORVA.SLU", "MORVA.SLU");
        SolutionWriter writer(file, Encoding::utf8);
        writer.write_header(std::vector<double>{1, 2});
        for (std::size_t i = 0; i < serials.size(); ++i) {
            // 24 serials against 10 counts and 12 remnants put each count in both positions and
            // use each remnant twice. At i = 8 the pair is 999999999999999 and, wrapping round to
            // index 1, 9.
            const std::int64_t pair[] = {counts[i % std::size(counts)],
                                         counts[(i + 3) % std::size(counts)]};
            const double remnant = remnants[i % std::size(remnants)];
            writer.write_line(serials[i], pair, 2, remnant, 12);
            expected += "組合" + print_form(static_cast<double>(serials[i])) + ":" +
                        print_form(static_cast<double>(pair[0])) + ":" +
                        print_form(static_cast<double>(pair[1])) + ":" + print_form(remnant) +
                        ": 12 \r\n";
        }
        writer.flush();
        file.commit();
    }
    EXPECT_EQ(read_file(folder / "MORVA.SLU"), expected);
}

// One line formatted from scratch, cell by cell, as the file's rules say.
std::string direct_line(std::string_view combination, std::uint64_t serial,
                        const std::vector<std::int64_t>& counts, std::size_t piece_count,
                        double remnant, double stock) {
    std::string line(combination);
    line += print_form(static_cast<double>(serial)) + ":";
    for (std::int64_t count : counts) line += print_form(static_cast<double>(count)) + ":";
    // One bare colon per position without a count: 5 counts for 12 pieces add seven.
    for (std::size_t p = counts.size(); p < piece_count; ++p) line += ":";
    return line + print_form(remnant) + ":" + print_form(stock) + "\r\n";
}

struct Line {
    std::uint64_t serial;
    // May hold fewer counts than the piece count given to write_line; the remaining positions are
    // then empty cells.
    std::vector<std::int64_t> counts;
    double remnant, stock;
};

// Lines in the order a search gives them: an odometer over per-level values, so the last counts
// change on every line and a carry rewrites many levels at once; cell widths change across the
// table's edge and up to the double form past 10^15.
std::vector<Line> odometer_lines(std::uint64_t first_serial, std::size_t levels, double stock) {
    const std::vector<std::int64_t> wide{
        0, 9, 10, 999, 1000, 999999999999999, 1000000000000000, 123456789012345678};
    const std::vector<std::int64_t> narrow{0, 1, 99, 100};
    const double remnants[] = {0, -0.0, 0.5, 2.35, 999, 999.75, 1000, 1e15, 1e20, 4.7e-5};
    std::vector<std::size_t> at(levels, 0);
    auto values = [&](std::size_t level) -> const std::vector<std::int64_t>& {
        // With five levels, 0 and 3 take the eight wide values and the others the four narrow
        // ones: 8 * 4 * 4 * 8 * 4 = 4096 lines.
        return level % 3 == 0 ? wide : narrow;
    };
    std::vector<Line> lines;
    for (std::uint64_t serial = first_serial;; ++serial) {
        Line line{serial, {}, remnants[serial % std::size(remnants)], stock};
        for (std::size_t k = 0; k < levels; ++k) line.counts.push_back(values(k)[at[k]]);
        lines.push_back(std::move(line));
        // The step starts at the last level: one that reaches its size goes back to 0 and carries
        // to the level before it, so with two levels the indexes 0, 3 become 1, 0. k reaches 0
        // only when the first level wraps too, and by then every combination has been given.
        std::size_t k = levels;
        while (k > 0 && ++at[k - 1] == values(k - 1).size()) at[--k] = 0;
        if (k == 0) return lines;
    }
}

// Lines whose counts change from a level picked at random on: every group of cells gets
// changed at each of its positions, and some lines go back to the counts of the line before last.
std::vector<Line> walk_lines(std::uint64_t first_serial, std::size_t levels, std::size_t count) {
    const std::int64_t values[] = {0, 3, 9, 10, 99, 100, 999, 1000, 1000000000000000};
    // The fixed seed gives the same walk on every run. It must not be 0, since shifts and xors
    // would keep it 0 for ever.
    std::uint64_t seed = 2463534242;
    auto next = [&](std::uint64_t below) {
        seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
        return seed % below;
    };
    std::vector<Line> lines{{first_serial, std::vector<std::int64_t>(levels, 0), 0, 10800}};
    while (lines.size() < count) {
        Line line = lines.back();
        ++line.serial;
        // After counts A and then B this gives A again, about one time in four. The size test
        // comes first because there must be two lines to look back on.
        if (lines.size() >= 2 && next(4) == 0) {
            line.counts = lines[lines.size() - 2].counts;
        } else {
            // Levels before the start keep their counts, and next(levels) needs at least one
            // level. A drawn value may equal the old one, so the first real change can come after
            // the start, or not at all.
            for (std::size_t k = next(levels); k < levels; ++k) {
                line.counts[k] = values[next(std::size(values))];
            }
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

TEST(SolutionWriter, LinesRewrittenFromTheirFirstChangedCountMatchDirectFormatting) {
    std::vector<Line> lines = odometer_lines(1, 5, 10800);  // serials 1 to 4096: 9→10, 99→100
    // Other stocks whose lines repeat the last counts.
    for (std::uint64_t s = 0; s < 6; ++s) {
        lines.push_back({lines.back().serial + 1, lines.back().counts, 0.25, s < 3 ? 12.5 : 1e16});
    }
    for (Line& line : walk_lines(lines.back().serial + 1, 11, 5000)) lines.push_back(line);
    for (Line& line : odometer_lines(lines.back().serial + 1, 4, 2.35)) lines.push_back(line);
    // Serials across 10^15, then one that jumps back to few digits; a run with no enumerated
    // positions at all; all positions enumerated.
    for (Line& line : odometer_lines(999999999999990, 3, 7)) lines.push_back(line);
    lines.push_back({42, {}, -0.0, 7});
    lines.push_back({43, {}, 3, 7});
    for (Line& line : walk_lines(44, 12, 300)) lines.push_back(line);

    const std::size_t piece_count = 12;
    for (Encoding encoding : {Encoding::utf8, Encoding::big5}) {
        const std::string_view combination =
            encoding == Encoding::utf8 ? "組合" : "\xB2\xD5\xA6\x58";
        TempFolder folder;
        std::string expected;
        {
            ReplacingFile file(folder / "MORVA.SLU", "MORVA.SLU");
            SolutionWriter writer(file, encoding);
            for (const Line& line : lines) {
                writer.write_line(line.serial, line.counts, piece_count, line.remnant, line.stock);
                expected += direct_line(combination, line.serial, line.counts, piece_count,
                                        line.remnant, line.stock);
            }
            writer.flush();
            EXPECT_EQ(writer.bytes_written(), expected.size());
            file.commit();
        }
        const std::string text = read_file(folder / "MORVA.SLU");
        ASSERT_EQ(text.size(), expected.size());
        // The first differing line, rather than two files' worth of text.
        std::size_t line_start = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] != expected[i]) {
                const std::size_t end = expected.find('\n', i);
                FAIL() << "first difference in: " << expected.substr(line_start, end - line_start)
                       << "\nwritten: " << text.substr(line_start, end - line_start);
            }
            if (text[i] == '\n') line_start = i + 1;
        }
    }
}

#ifndef _WIN32  // POSIX only: /dev/full
TEST(SolutionWriter, AFailedWriteReachesTheFormattingSide) {
    // The file is written on another thread; its failure must surface where lines are written,
    // while lines are still coming (with more buffers' worth than circulate) or at the flush.
    for (const std::uint64_t lines : {std::uint64_t{3}, std::uint64_t{400000}}) {
        ReplacingFile file("/dev/full", "full");
        SolutionWriter writer(file, Encoding::utf8);
        writer.write_header(std::vector<double>{1});
        try {
            for (std::uint64_t i = 1; i <= lines; ++i) {
                const std::int64_t count = 1;
                writer.write_line(i, std::span(&count, 1), 1, 0.25, 12);
            }
            writer.flush();
            ADD_FAILURE() << lines << " lines went to a full device";
        } catch (const RunError& e) {
            EXPECT_EQ(e.info().kind, ErrorKind::cannot_write) << lines;
            EXPECT_EQ(e.info().error_number, ENOSPC) << lines;
        }
    }
}
#endif

}  // namespace
}  // namespace rebarcut
