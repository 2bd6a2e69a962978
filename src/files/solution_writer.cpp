#include "files/solution_writer.h"

#include <cstring>

#include "runtime/print_form.h"

namespace rebarcut {

namespace {

constexpr std::size_t buffer_size = 1 << 20;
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

}  // namespace

SolutionWriter::SolutionWriter(ReplacingFile& file, Encoding encoding)
    : file_(file), buffer_(new char[buffer_size]) {
    const Literals& text = encoding == Encoding::big5 ? big5_literals : utf8_literals;
    combination_number_ = text.combination_number;
    combination_ = text.combination;
    remnant_length_ = text.remnant_length;
    supply_size_ = text.supply_size;
    end_ = buffer_.get();
    limit_ = buffer_.get() + buffer_size;
}

SolutionWriter::~SolutionWriter() = default;

void SolutionWriter::make_room(std::size_t size) {
    if (static_cast<std::size_t>(limit_ - end_) < size) flush();
}

void SolutionWriter::put(std::string_view text) {
    make_room(text.size());
    std::memcpy(end_, text.data(), text.size());
    end_ += text.size();
}

void SolutionWriter::flush() {
    const std::size_t size = static_cast<std::size_t>(end_ - buffer_.get());
    file_.write(buffer_.get(), size);
    flushed_ += size;
    end_ = buffer_.get();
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

void SolutionWriter::write_line(std::uint64_t serial, std::span<const std::int64_t> counts,
                                std::size_t piece_count, double remnant, double stock) {
    if (!has_cached_stock_ || std::memcmp(&stock, &cached_stock_, sizeof stock) != 0) {
        cached_stock_form_ = print_form(stock);
        cached_stock_ = stock;
        has_cached_stock_ = true;
    }
    make_room(longest_line);
    char* out = end_;
    std::memcpy(out, combination_.data(), combination_.size());
    out += combination_.size();
    out = write_print_form(out, serial);
    *out++ = ':';
    for (std::int64_t count : counts) {
        out = write_print_form(out, static_cast<std::uint64_t>(count));
        *out++ = ':';
    }
    // Positions past the enumerated ones hold the empty value, which prints as nothing.
    for (std::size_t p = counts.size(); p < piece_count; ++p) *out++ = ':';
    out = write_print_form(out, remnant);
    *out++ = ':';
    std::memcpy(out, cached_stock_form_.data(), cached_stock_form_.size());
    out += cached_stock_form_.size();
    *out++ = '\r';
    *out++ = '\n';
    end_ = out;
}

}  // namespace rebarcut
