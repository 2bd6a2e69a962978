#include "files/field_reader.h"

#include <climits>
#include <cstdio>

namespace rebarcut {

namespace {

bool is_separator(int c) { return c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Columns count characters, so UTF-8 continuation bytes do not advance them.
bool starts_character(int c) { return (c & 0xC0) != 0x80; }

// A file of gigabytes of blank lines must not overflow the position; it stops at the largest.
int count_up(int n) { return n < INT_MAX ? n + 1 : n; }

}  // namespace

std::size_t FieldReader::fill() {
    // A terminal's end (Ctrl-D) is no lasting state: once seen, it is never asked for again.
    if (at_end_) return 0;
    const std::size_t size = source_(buffer_, sizeof buffer_);
    at_end_ = size == 0;
    return size;
}

int FieldReader::get() {
    if (pos_ == size_) {
        size_ = fill();
        pos_ = 0;
        if (size_ == 0) return EOF;
    }
    return static_cast<unsigned char>(buffer_[pos_++]);
}

std::optional<Field> FieldReader::next() {
    if (at_start_) {
        at_start_ = false;
        size_ = fill();
        if (size_ >= 3 && buffer_[0] == '\xEF' && buffer_[1] == '\xBB' && buffer_[2] == '\xBF') {
            pos_ = 3;  // a UTF-8 byte order mark
        }
    }
    int c = get();
    while (c != EOF && is_separator(c)) {
        // A line ends at LF, at CR LF (counted once) and at a lone CR.
        if (c == '\r' || (c == '\n' && !after_cr_)) {
            line_ = count_up(line_);
            column_ = 1;
        } else if (c != '\n') {
            column_ = count_up(column_);
        }
        after_cr_ = c == '\r';
        c = get();
    }
    after_cr_ = false;
    if (c == EOF) return std::nullopt;
    Field field;
    field.line = line_;
    field.column = column_;
    truncated_ = false;
    while (c != EOF && !is_separator(c)) {
        if (field.text.size() == max_field_size) {
            // The field is rejected anyway; its rest may be endless (a device such as /dev/zero).
            truncated_ = true;
            return field;
        }
        field.text.push_back(static_cast<char>(c));
        if (starts_character(c)) column_ = count_up(column_);
        c = get();
    }
    if (c != EOF) {
        // Put the separator back so the next call counts its line or column.
        --pos_;
    }
    return field;
}

}  // namespace rebarcut
