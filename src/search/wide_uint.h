#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#if defined(__x86_64__)
#include <x86intrin.h>
#endif

namespace rebarcut {

/// The compiler's 128-bit unsigned integer (GCC and Clang), for carries and products of words.
__extension__ typedef unsigned __int128 uint128;

/// An unsigned integer of Limbs 64-bit words that wraps modulo 2^(64 Limbs), as the built-in
/// unsigned types do. Counts of patterns reach 10^54 and more; the census chooses the width from a
/// bound of what it counts, so wrapping intermediate values still give exact results.
template <int Limbs>
struct WideUInt {
    static_assert(Limbs >= 1);
    /// Least significant first; unsigned long long, the add-with-carry intrinsics' own type, so
    /// they write each word in place.
    std::array<unsigned long long, Limbs> limb{};

    WideUInt() = default;
    WideUInt(std::uint64_t n) { limb[0] = n; }  // NOLINT: a small number converts implicitly

    // The census adds these by the million: on x86-64 one add-with-carry chain, unrolled (about
    // twice as fast as carries in bools; bench/forecast_bench.cpp).
    WideUInt& operator+=(const WideUInt& b) {
        if constexpr (Limbs == 1) {
            limb[0] += b.limb[0];
            return *this;
        }
#if defined(__x86_64__)
        unsigned char carry = 0;
#pragma GCC unroll 16
        for (int i = 0; i < Limbs; ++i) carry = _addcarry_u64(carry, limb[i], b.limb[i], &limb[i]);
#else
        bool carry = false;
        for (int i = 0; i < Limbs; ++i) {
            std::uint64_t s;
            const bool c1 = __builtin_add_overflow(limb[i], b.limb[i], &s);
            const bool c2 = __builtin_add_overflow(s, static_cast<std::uint64_t>(carry), &s);
            limb[i] = s;
            carry = c1 || c2;
        }
#endif
        return *this;
    }
    WideUInt& operator-=(const WideUInt& b) {
        if constexpr (Limbs == 1) {
            limb[0] -= b.limb[0];
            return *this;
        }
#if defined(__x86_64__)
        unsigned char borrow = 0;
#pragma GCC unroll 16
        for (int i = 0; i < Limbs; ++i)
            borrow = _subborrow_u64(borrow, limb[i], b.limb[i], &limb[i]);
#else
        bool borrow = false;
        for (int i = 0; i < Limbs; ++i) {
            std::uint64_t d;
            const bool b1 = __builtin_sub_overflow(limb[i], b.limb[i], &d);
            const bool b2 = __builtin_sub_overflow(d, static_cast<std::uint64_t>(borrow), &d);
            limb[i] = d;
            borrow = b1 || b2;
        }
#endif
        return *this;
    }
    /// this += a * m.
    void add_product(const WideUInt& a, std::uint64_t m) {
        std::uint64_t high = 0;
        bool carry = false;
        for (int i = 0; i < Limbs; ++i) {
            const uint128 p = static_cast<uint128>(a.limb[i]) * m + high;
            high = static_cast<std::uint64_t>(p >> 64);
            std::uint64_t s;
            const bool c1 = __builtin_add_overflow(limb[i], static_cast<std::uint64_t>(p), &s);
            const bool c2 = __builtin_add_overflow(s, static_cast<std::uint64_t>(carry), &s);
            limb[i] = s;
            carry = c1 || c2;
        }
    }
    WideUInt& operator*=(std::uint64_t m) {
        WideUInt product;
        product.add_product(*this, m);
        return *this = product;
    }

    bool is_zero() const {
        for (std::uint64_t w : limb)
            if (w != 0) return false;
        return true;
    }
    friend bool operator==(const WideUInt& a, const WideUInt& b) { return a.limb == b.limb; }

    /// Significant bits: 0 for zero.
    int bit_width() const {
        for (int i = Limbs - 1; i >= 0; --i)
            if (limb[i] != 0) return 64 * i + 64 - __builtin_clzll(limb[i]);
        return 0;
    }

    /// The double nearest to the value (ties to even), rounded once; infinity past the range.
    double to_double() const {
        const int bits = bit_width();
        if (bits <= 64) return static_cast<double>(limb[0]);
        // The top 64 bits, with every lower bit folded into the last as a sticky bit, round to
        // 53 bits exactly as the whole value does.
        const int shift = bits - 64;
        std::uint64_t top = shifted_right_word(shift);
        if (has_bits_below(shift)) top |= 1;
        return std::ldexp(static_cast<double>(top), shift);
    }

    /// Decimal digits.
    std::string to_string() const {
        if (is_zero()) return "0";
        WideUInt n = *this;
        std::string digits;
        while (!n.is_zero()) {
            // Divide by 10^18 a word at a time.
            constexpr std::uint64_t base = 1000000000000000000ULL;
            uint128 rest = 0;
            for (int i = Limbs - 1; i >= 0; --i) {
                const uint128 cur = (rest << 64) | n.limb[i];
                n.limb[i] = static_cast<std::uint64_t>(cur / base);
                rest = cur % base;
            }
            auto chunk = static_cast<std::uint64_t>(rest);
            for (int d = 0; d < 18; ++d) {
                digits.push_back(static_cast<char>('0' + chunk % 10));
                chunk /= 10;
                if (n.is_zero() && chunk == 0) break;
            }
        }
        return std::string(digits.rbegin(), digits.rend());
    }

    /// The same value in another width (cut to the low words when narrower).
    template <int Other>
    WideUInt<Other> resized() const {
        WideUInt<Other> r;
        for (int i = 0; i < Limbs && i < Other; ++i) r.limb[i] = limb[i];
        return r;
    }

private:
    std::uint64_t shifted_right_word(int shift) const {
        const int word = shift / 64, bit = shift % 64;
        std::uint64_t low = limb[word] >> bit;
        if (bit != 0 && word + 1 < Limbs) low |= limb[word + 1] << (64 - bit);
        return low;
    }
    bool has_bits_below(int shift) const {
        const int word = shift / 64, bit = shift % 64;
        for (int i = 0; i < word; ++i)
            if (limb[i] != 0) return true;
        return bit != 0 && (limb[word] & ((std::uint64_t{1} << bit) - 1)) != 0;
    }
};

}  // namespace rebarcut
