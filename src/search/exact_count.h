#pragma once

#include <array>
#include <cmath>
#include <cstdint>

#include "search/wide_uint.h"

namespace rebarcut {

/// A count of patterns as an exact unsigned integer, wide enough for any bar list within the
/// limits: 50 stock lengths times 50 levels of at most 2^53 counts each stay below 2^2656. Only
/// the words in use are worked on, so small counts cost little.
class ExactCount {
public:
    static constexpr int capacity = 42;  ///< words: 2688 bits

    ExactCount() = default;
    explicit ExactCount(std::uint64_t n) : size_(n != 0 ? 1 : 0) { word_[0] = n; }

    /// The u64 value, when it fits.
    bool fits_u64() const { return size_ <= 1; }
    std::uint64_t low() const { return size_ != 0 ? word_[0] : 0; }

    void add(std::uint64_t n) {
        std::uint64_t carry = n;
        for (int i = 0; carry != 0; ++i) {
            if (i == size_) word_[size_++] = 0;
            carry = __builtin_add_overflow(word_[i], carry, &word_[i]) ? 1 : 0;
        }
    }
    void add(const ExactCount& b) {
        bool carry = false;
        int i = 0;
        for (; i < b.size_ || carry; ++i) {
            if (i == size_) word_[size_++] = 0;
            const std::uint64_t y = i < b.size_ ? b.word_[i] : 0;
            const bool c1 = __builtin_add_overflow(word_[i], y, &word_[i]);
            const bool c2 = __builtin_add_overflow(word_[i], std::uint64_t{carry}, &word_[i]);
            carry = c1 || c2;
        }
    }
    /// this -= b, for b at most this.
    void subtract(const ExactCount& b) {
        bool borrow = false;
        for (int i = 0; i < b.size_ || borrow; ++i) {
            const std::uint64_t y = i < b.size_ ? b.word_[i] : 0;
            const bool b1 = __builtin_sub_overflow(word_[i], y, &word_[i]);
            const bool b2 = __builtin_sub_overflow(word_[i], std::uint64_t{borrow}, &word_[i]);
            borrow = b1 || b2;
        }
        trim();
    }
    /// this * m.
    ExactCount times(std::uint64_t m) const {
        ExactCount r;
        if (m == 0 || size_ == 0) return r;
        if (size_ == 1) {
            // One word: the common case, a product that a 128-bit multiply holds.
            const uint128 p = static_cast<uint128>(word_[0]) * m;
            r.word_[0] = static_cast<std::uint64_t>(p);
            r.word_[1] = static_cast<std::uint64_t>(p >> 64);
            r.size_ = r.word_[1] != 0 ? 2 : 1;
            return r;
        }
        std::uint64_t high = 0;
        for (int i = 0; i < size_; ++i) {
            const uint128 p = static_cast<uint128>(word_[i]) * m + high;
            r.word_[i] = static_cast<std::uint64_t>(p);
            high = static_cast<std::uint64_t>(p >> 64);
        }
        r.size_ = size_;
        if (high != 0 && r.size_ < capacity) r.word_[r.size_++] = high;
        return r;
    }

    /// The double nearest to the count (ties to even), rounded once.
    double to_double() const {
        if (size_ <= 1) return static_cast<double>(low());
        const int top = size_ - 1;
        const int lead = __builtin_clzll(word_[top]);
        // The 64 bits below the leading one, with every lower bit folded into the last as a
        // sticky bit, round to 53 bits exactly as the whole count does.
        std::uint64_t bits =
            lead == 0 ? word_[top] : (word_[top] << lead) | (word_[top - 1] >> (64 - lead));
        bool sticky = lead != 0 && (word_[top - 1] << lead) != 0;
        for (int i = top - 2; i >= 0 && !sticky; --i) sticky = word_[i] != 0;
        if (lead == 0) sticky = sticky || word_[top - 1] != 0;
        if (sticky) bits |= 1;
        return std::ldexp(static_cast<double>(bits), 64 * top - lead);
    }

    friend bool operator==(const ExactCount& a, const ExactCount& b) {
        if (a.size_ != b.size_) return false;
        for (int i = 0; i < a.size_; ++i)
            if (a.word_[i] != b.word_[i]) return false;
        return true;
    }

private:
    void trim() {
        while (size_ > 0 && word_[size_ - 1] == 0) --size_;
    }

    // Words above size_ are never read, so they are left unset: a copy of a small count is cheap.
    std::array<std::uint64_t, capacity> word_;
    int size_ = 0;  ///< words in use
};

}  // namespace rebarcut
