#pragma once

#include <cstdint>

namespace rebarcut {

// Big5 as the Linux build has always read it (glibc's converter): single bytes 0x00 to 0x80 are
// themselves; a double byte is a lead 0x81 to 0xFE and a trail 0x40 to 0x7E or 0xA1 to 0xFE.
// One table of our own, not the system's, as Windows' code page 950 accepts thousands of double
// bytes (into the private use area) that glibc refuses.
inline constexpr int big5_lead_count = 0xFE - 0x81 + 1;
inline constexpr int big5_trail_count = (0x7E - 0x40 + 1) + (0xFE - 0xA1 + 1);
inline constexpr int big5_not_chosen_count = 10;

/// The character of each double byte, by lead - 0x81 and trail index; 0 where it is no character.
extern const std::uint16_t big5_double_bytes[big5_lead_count][big5_trail_count];

/// Double bytes that decode to a character with a second code, which encoding does not choose.
extern const std::uint16_t big5_codes_not_chosen[big5_not_chosen_count];

}  // namespace rebarcut
