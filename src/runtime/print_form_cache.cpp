// Open addressing with linear probing in twice as many slots as it ever holds, so a lookup stops
// after a probe or two. Once full it only looks up; numbers not in it are formatted every time.

#include "runtime/print_form_cache.h"

#include <bit>
#include <cstring>

namespace rebarcut {

namespace {

constexpr int slot_bits = 15;
constexpr std::size_t slot_count = std::size_t{1} << slot_bits;
static_assert(PrintFormCache::capacity * 2 == slot_count);

std::size_t slot_of(std::uint64_t bits) {
    // Fibonacci hashing: remnants differ in their low mantissa bits as much as in the high ones.
    return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ULL) >> (64 - slot_bits));
}

}  // namespace

PrintFormCache::PrintFormCache() : slots_(new Slot[slot_count]()) {}

PrintFormCache::~PrintFormCache() = default;

char* PrintFormCache::write(char* out, double x) {
    const auto bits = std::bit_cast<std::uint64_t>(x);
    std::size_t at = slot_of(bits);
    for (;; at = (at + 1) & (slot_count - 1)) {
        Slot& slot = slots_[at];
        if (slot.size == 0) break;
        if (slot.bits == bits) {
            // The whole slot at once: one fixed-size copy is faster than one of the form's size.
            std::memcpy(out, slot.text, sizeof slot.text);
            return out + slot.size;
        }
    }
    char* end = write_print_form(out, x);
    if (size_ < capacity) {
        Slot& slot = slots_[at];
        slot.bits = bits;
        slot.size = static_cast<std::uint8_t>(end - out);
        std::memcpy(slot.text, out, slot.size);
        ++size_;
    }
    return end;
}

}  // namespace rebarcut
