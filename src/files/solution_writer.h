#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "files/background_writer.h"
#include "files/replacing_file.h"
#include "runtime/encoding.h"
#include "runtime/print_form_cache.h"

namespace rebarcut {

/// Writes the solution file: the header line, then one line per valid pattern, cells separated
/// by ':' and every line ended by CR LF. Lines are formatted into buffers that a thread of its own
/// writes to the file meanwhile; memory stays flat.
class SolutionWriter {
public:
    SolutionWriter(ReplacingFile& file, Encoding encoding);
    ~SolutionWriter();

    /// The header line: column titles around the piece lengths.
    void write_header(std::span<const double> pieces);

    /// One solution line. counts holds the enumerated positions (at most 50); the positions after
    /// them up to piece_count are written as empty cells.
    void write_line(std::uint64_t serial, std::span<const std::int64_t> counts,
                    std::size_t piece_count, double remnant, double stock);

    /// Writes out what is buffered and waits until the file has it. Throws RunError when a write
    /// failed, now or earlier.
    void flush();

    /// Bytes handed to the file so far, buffered ones included.
    std::uint64_t bytes_written() const {
        return flushed_ + static_cast<std::uint64_t>(end_ - buffer_);
    }

private:
    void make_room(std::size_t size);
    void hand_over();
    void put(std::string_view text);
    char* put_whole_line(char* out, std::uint64_t serial, std::span<const std::int64_t> counts,
                         std::size_t piece_count);
    inline char* put_from_last_line(char* line, std::span<const std::int64_t> counts);

    std::string_view combination_number_, combination_, remnant_length_, supply_size_;
    BackgroundWriter output_;
    char* buffer_;
    char* end_;
    char* limit_;
    std::uint64_t flushed_ = 0;
    double cached_stock_ = 0.0;
    char cached_stock_form_[max_print_form_size] = {};
    std::size_t cached_stock_size_ = 0;
    PrintFormCache remnant_forms_;
    bool has_cached_stock_ = false;

    // Consecutive lines mostly differ in their last counts and step the serial by one, so a line
    // starts as a copy of the last one in the buffer up to its first changed count, and its
    // serial's digits are stepped in place.
    char* last_line_ = nullptr;  ///< the last line, while it is in the buffer being filled
    std::uint64_t serial_ = 0;
    int serial_size_ = 0;           ///< the last serial's digit count when plain, else 0
    std::size_t counts_begin_ = 0;  ///< where the first count's cell starts in the last line
    std::vector<std::int64_t> shown_counts_;  ///< the last line's counts
    std::vector<std::size_t> cell_ends_;      ///< where each count's cell ends in the last line
    std::size_t shown_piece_count_ = 0;
};

}  // namespace rebarcut
