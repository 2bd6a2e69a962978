#include "files/solution_writer.h"

#include <charconv>
#include <cstring>

#include "runtime/print_form.h"

namespace rebarcut {

namespace {

// A line of 100 pieces with the widest print forms fits in this many bytes.
constexpr std::size_t longest_line = 16 + (101 + 3) * (max_print_form_size + 1);

struct Literals {
    std::string_view combination_number, combination, remnant_length, supply_size;
};

constexpr Literals utf8_literals{"\u7D44\u5408\u7DE8\u865F", "\u7D44\u5408",
                                 "\u6B98\u6599\u9577\u5EA6", "\u4F9B\u7D66\u5C3A\u5BF8"};
constexpr Literals big5_literals{"\xB2\xD5\xA6\x58\xBD\x73\xB8\xB9", "\xB2\xD5\xA6\x58",
                                 "\xB4\xDD\xAE\xC6\xAA\xF8\xAB\xD7",
                                 "\xA8\xD1\xB5\xB9\xA4\xD8\xA4\x6F"};

// Counts, and remnants in whole millimetres, are nearly always below this: their cells come from
// a table as one fixed 8-byte copy, several times faster than formatting (bench/writer_bench.cpp).
constexpr std::uint64_t table_cells = 1000;
constexpr std::size_t cell_width = 8;

struct CellTable {
    char text[table_cells][cell_width] = {};
    std::uint8_t size[table_cells] = {};
};

// The cell of n: its print form (" n ") and the ':' that ends it.
constexpr CellTable make_cell_table() {
    CellTable table;
    for (std::uint64_t n = 0; n < table_cells; ++n) {
        char digits[3];
        int count = 0;
        for (std::uint64_t rest = n; count == 0 || rest > 0; rest /= 10) {
            digits[count++] = static_cast<char>('0' + rest % 10);
        }
        char* cell = table.text[n];
        int at = 0;
        cell[at++] = ' ';
        while (count > 0) cell[at++] = digits[--count];
        cell[at++] = ' ';
        cell[at++] = ':';
        table.size[n] = static_cast<std::uint8_t>(at);
    }
    return table;
}

constexpr CellTable cells = make_cell_table();

// Writes the cell of a whole number 0 <= n; may write up to cell_width bytes.
char* put_whole_cell(char* out, std::uint64_t n) {
    if (n < table_cells) {
        std::memcpy(out, cells.text[n], cell_width);
        return out + cells.size[n];
    }
    out = write_print_form(out, n);
    *out++ = ':';
    return out;
}

// Writes the cell of a remnant, which is never negative but may be -0 or have a fraction. A list
// repeats few remnants, so the others come from the cache: formatting a fraction costs several
// times the rest of the line (bench: fractional_null against rebar_list_null).
char* put_remnant_cell(char* out, double remnant, PrintFormCache& forms) {
    if (remnant >= 0 && remnant < static_cast<double>(table_cells)) {
        const auto whole = static_cast<std::uint64_t>(remnant);
        if (static_cast<double>(whole) == remnant) return put_whole_cell(out, whole);
    }
    out = forms.write(out, remnant);
    *out++ = ':';
    return out;
}

// The line's start is copied in steps of this many bytes.
constexpr std::size_t line_step = 32;

// Below this the serial's print form is its plain digits (the double form takes over at 1E+15).
constexpr std::uint64_t plain_serial_limit = 1000000000000000ULL;

}  // namespace

SolutionWriter::SolutionWriter(ReplacingFile& file, Encoding encoding) : output_(file) {
    const Literals& text = encoding == Encoding::big5 ? big5_literals : utf8_literals;
    combination_number_ = text.combination_number;
    combination_ = text.combination;
    remnant_length_ = text.remnant_length;
    supply_size_ = text.supply_size;
    buffer_ = output_.take_buffer();
    end_ = buffer_;
    limit_ = buffer_ + BackgroundWriter::buffer_size;
}

SolutionWriter::~SolutionWriter() = default;

void SolutionWriter::make_room(std::size_t size) {
    if (static_cast<std::size_t>(limit_ - end_) < size) hand_over();
}

void SolutionWriter::hand_over() {
    const std::size_t size = static_cast<std::size_t>(end_ - buffer_);
    // The buffer belongs to the writer from here on, also when this throws (and then none is left
    // to hand over again).
    char* const filled = buffer_;
    buffer_ = end_ = limit_ = last_line_ = nullptr;
    if (filled != nullptr) output_.hand_over(filled, size);
    flushed_ += size;
    buffer_ = output_.take_buffer();
    end_ = buffer_;
    limit_ = buffer_ + BackgroundWriter::buffer_size;
}

void SolutionWriter::put(std::string_view text) {
    make_room(text.size());
    std::memcpy(end_, text.data(), text.size());
    end_ += text.size();
}

void SolutionWriter::flush() {
    hand_over();
    output_.finish();
}

void SolutionWriter::write_header(std::span<const double> pieces) {
    put(combination_number_);
    put(":");
    for (double piece : pieces) {
        make_room(max_print_form_size + 1);
        end_ = write_print_form(end_, piece);
        *end_++ = ':';
    }
    put(remnant_length_);
    put(":");
    put(supply_size_);
    put("\r\n");
}

char* SolutionWriter::put_whole_line(char* out, std::uint64_t serial,
                                     std::span<const std::int64_t> counts,
                                     std::size_t piece_count) {
    char* const line = out;
    std::memcpy(out, combination_.data(), combination_.size());
    out += combination_.size();
    out = write_print_form(out, serial);
    *out++ = ':';
    counts_begin_ = static_cast<std::size_t>(out - line);
    // The plain form is a blank, the digits, a blank and the ':'.
    serial_size_ =
        serial < plain_serial_limit ? static_cast<int>(counts_begin_ - combination_.size()) - 3 : 0;
    const std::size_t n = counts.size();
    shown_counts_.assign(counts.begin(), counts.end());
    cell_ends_.resize(n);
    shown_piece_count_ = piece_count;
    for (std::size_t i = 0; i < n; ++i) {
        out = put_whole_cell(out, static_cast<std::uint64_t>(counts[i]));
        cell_ends_[i] = static_cast<std::size_t>(out - line);
    }
    return out;
}

char* SolutionWriter::put_from_last_line(char* line, std::span<const std::int64_t> counts) {
    // The first group of four counts that holds a change, found without a branch per count (where
    // the change falls varies from line to line); the group's unchanged cells are rewritten too.
    const std::size_t n = counts.size();
    const std::int64_t* const now = counts.data();
    std::int64_t* const shown = shown_counts_.data();
    std::size_t first = 0;
    for (; first + 4 <= n; first += 4) {
        const std::int64_t change =
            (now[first] ^ shown[first]) | (now[first + 1] ^ shown[first + 1]) |
            (now[first + 2] ^ shown[first + 2]) | (now[first + 3] ^ shown[first + 3]);
        if (change != 0) break;
    }
    const std::size_t kept = first > 0 ? cell_ends_[first - 1] : counts_begin_;
    // The kept start in fixed-size steps, which compile to plain moves. The last step may read on
    // into this line's own bytes (the buffer keeps room for a whole line); what it copies of them
    // lands past the kept part, where the rest of the line is written over it.
    const char* const last = last_line_;
    for (std::size_t at = 0; at < kept; at += line_step) {
        char step[line_step];
        std::memcpy(step, last + at, line_step);
        std::memcpy(line + at, step, line_step);
    }
    // Serials run on by one: stepping the digits of the last one beats formatting anew.
    char* const digits = line + combination_.size() + 1;
    int i = serial_size_ - 1;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i < 0) return nullptr;  // a new digit moves every cell: the line is written whole
    ++digits[i];
    char* out = line + kept;
    std::size_t* const ends = cell_ends_.data();
    for (std::size_t k = first; k < n; ++k) {
        const std::int64_t count = now[k];
        out = put_whole_cell(out, static_cast<std::uint64_t>(count));
        ends[k] = static_cast<std::size_t>(out - line);
        shown[k] = count;
    }
    return out;
}

void SolutionWriter::write_line(std::uint64_t serial, std::span<const std::int64_t> counts,
                                std::size_t piece_count, double remnant, double stock) {
    if (!has_cached_stock_ || std::memcmp(&stock, &cached_stock_, sizeof stock) != 0) {
        cached_stock_size_ = static_cast<std::size_t>(write_print_form(cached_stock_form_, stock) -
                                                      cached_stock_form_);
        cached_stock_ = stock;
        has_cached_stock_ = true;
    }
    make_room(longest_line);
    char* const line = end_;
    char* out = nullptr;
    const std::size_t n = counts.size();
    if (last_line_ != nullptr && serial == serial_ + 1 && serial_size_ > 0 &&
        serial < plain_serial_limit && n == shown_counts_.size() &&
        piece_count == shown_piece_count_) {
        out = put_from_last_line(line, counts);
    }
    if (out == nullptr) out = put_whole_line(line, serial, counts, piece_count);
    serial_ = serial;
    last_line_ = line;
    // Positions past the enumerated ones hold the empty value, which prints as nothing.
    for (std::size_t p = n; p < piece_count; ++p) *out++ = ':';
    out = put_remnant_cell(out, remnant, remnant_forms_);
    // The whole form's room at once: a fixed-size copy is faster than one of the form's size.
    std::memcpy(out, cached_stock_form_, sizeof cached_stock_form_);
    out += cached_stock_size_;
    *out++ = '\r';
    *out++ = '\n';
    end_ = out;
}

}  // namespace rebarcut
