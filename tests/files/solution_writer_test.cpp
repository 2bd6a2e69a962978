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
    EXPECT_EQ(write_solution(Encoding::utf8, {3, 4}, {0, 2}, 2, 10),
              "組合編號: 3 : 4 :殘料長度:供給尺寸\r\n"
              "組合 1 : 0 : 2 : 2 : 10 \r\n"
              "組合 2 : 0 : 2 : 2 : 10 \r\n");
    EXPECT_EQ(write_solution(Encoding::utf8, {}, {}, 10, 10),
              "組合編號:殘料長度:供給尺寸\r\n組合 1 : 10 : 10 \r\n組合 2 : 10 : 10 \r\n");
}

TEST(SolutionWriter, PositionsPastTheEnumeratedOnesAreEmptyCells) {
    const std::vector<double> pieces{5, 6, 7};
    const std::string text = write_solution(Encoding::utf8, pieces, {1, 0}, 0.5, 5.5);
    EXPECT_NE(text.find("組合 1 : 1 : 0 :: 0.5 : 5.5 \r\n"), std::string::npos);
}

TEST(SolutionWriter, Big5LiteralsAreTheSameCharacters) {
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

}  // namespace
}  // namespace rebarcut
