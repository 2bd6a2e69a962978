#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "files/background_writer.h"
#include "files/replacing_file.h"
#include "runtime/print_form_cache.h"

namespace rebarcut {

/// How the solution file's text is stored.
enum class Encoding { utf8, big5 };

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
    char* put_serial_cell(char* out, std::uint64_t serial);

    std::string_view combination_number_, combination_, remnant_length_, supply_size_;
    BackgroundWriter output_;
    char* buffer_;
    char* end_;
    char* limit_;
    std::uint64_t flushed_ = 0;
    double cached_stock_ = 0.0;
    std::string cached_stock_form_;
    PrintFormCache remnant_forms_;
    bool has_cached_stock_ = false;
    std::uint64_t serial_ = 0;
    char serial_digits_[16] = {};  ///< the last serial's digits, when serial_size_ > 0
    int serial_size_ = 0;
};

}  // namespace rebarcut
