#pragma once

#include <cstdint>
#include <memory>

#include "runtime/print_form.h"

namespace rebarcut {

/// Remembers the print forms of the doubles it wrote, keyed on their bits, so that a number met
/// again is copied instead of formatted: a solution file repeats a few thousand remnants over
/// millions of lines. Holds at most a fixed number of them (about 1.5 MB); past that it formats.
class PrintFormCache {
public:
    PrintFormCache();
    ~PrintFormCache();
    PrintFormCache(const PrintFormCache&) = delete;
    PrintFormCache& operator=(const PrintFormCache&) = delete;

    /// Writes the print form of x at out, exactly as write_print_form does; returns the end. Needs
    /// max_print_form_size bytes of room at out.
    char* write(char* out, double x);

    /// How many print forms it holds.
    std::size_t size() const { return size_; }

    /// The most it holds.
    static constexpr std::size_t capacity = std::size_t{1} << 14;

private:
    struct Slot {
        std::uint64_t bits;
        std::uint8_t size;  ///< 0 when the slot is free; a print form is never empty
        char text[max_print_form_size];
    };

    std::unique_ptr<Slot[]> slots_;
    std::size_t size_ = 0;
};

}  // namespace rebarcut
