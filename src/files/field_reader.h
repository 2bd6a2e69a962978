#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace rebarcut {

/// One field of a bar list as written, with where it starts.
struct Field {
    std::string text;
    int line = 0;
    int column = 0;
};

/// Splits a text stream into fields: runs of characters other than comma, blank, tab, CR and LF.
/// Reads the stream in chunks and only as far as fields are asked for.
class FieldReader {
public:
    /// Fields longer than this are cut; the caller rejects them as too long to be numbers.
    static constexpr std::size_t max_field_size = 4096;

    /// Fills buffer with up to size bytes of the stream; 0 at its end. Throws on failure.
    using Source = std::function<std::size_t(char* buffer, std::size_t size)>;

    explicit FieldReader(Source source) : source_(std::move(source)) {}

    /// The next field, or nothing at the end of the stream. An over-long field comes back cut,
    /// with truncated() set and the rest of it unread: the caller must reject it and read no more.
    std::optional<Field> next();
    bool truncated() const { return truncated_; }

private:
    int get();
    std::size_t fill();

    Source source_;
    char buffer_[1 << 16];
    std::size_t size_ = 0;
    std::size_t pos_ = 0;
    bool at_start_ = true;
    bool truncated_ = false;
    bool at_end_ = false;
    int line_ = 1;
    int column_ = 1;
    bool after_cr_ = false;  ///< the last separator was a CR: an LF now ends no new line
};

}  // namespace rebarcut
