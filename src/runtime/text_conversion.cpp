/*
 * Converts text between UTF-8 and Big5 with one table for both directions: decoding reads it by
 * lead and trail byte, encoding uses a reverse table made from it on first use. Decoding stops at
 * the first bad byte and hands back the text before it along with the offset; encoding gives no
 * text at all when one character has no code.
 */
#include "runtime/text_conversion.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

#include "runtime/big5_table.h"
#include "runtime/utf8.h"

namespace rebarcut {

namespace {

// The trail byte's place in a row of the table, or -1 where no double byte ends so.
int trail_index(unsigned char trail) {
    if (trail >= 0x40 && trail <= 0x7E) return trail - 0x40;
    // The second range follows the 63 places of the first: 0x7E gives 62, 0xA1 gives 63 and 0xFE
    // gives 156.
    if (trail >= 0xA1 && trail <= 0xFE) return 63 + (trail - 0xA1);
    return -1;
}

// Writes at most three bytes, enough up to U+FFFF; the table's 16-bit entries keep the callers
// within that.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The Big5 code of each character of the Basic Multilingual Plane (every character the table
// has is there), 0 for none; made once, from the table.
const std::array<std::uint16_t, 0x10000>& big5_codes() {
    // The static keeps the heap table alive for the rest of the run, so the returned reference
    // stays valid.
    static const auto codes = [] {
        auto made = std::make_unique<std::array<std::uint16_t, 0x10000>>();
        made->fill(0);
        const auto* not_chosen_end = big5_codes_not_chosen + big5_not_chosen_count;
        for (int lead = 0; lead < big5_lead_count; ++lead) {
            for (int t = 0; t < big5_trail_count; ++t) {
                const std::uint16_t c = big5_double_bytes[lead][t];
                if (c == 0) continue;
                const int trail = t < 63 ? 0x40 + t : 0xA1 + (t - 63);
                const auto code = static_cast<std::uint16_t>((0x81 + lead) << 8 | trail);
                // Such a code is still decoded, but encoding writes the character's other code, so
                // its bytes change on a round trip.
                if (std::find(big5_codes_not_chosen, not_chosen_end, code) != not_chosen_end)
                    continue;
                (*made)[c] = code;
            }
        }
        return made;
    }();
    return *codes;
}

DecodedText decode_big5(std::string_view bytes) {
    DecodedText out;
    out.utf8.reserve(bytes.size() + bytes.size() / 2);
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead <= 0x80) {
            append_utf8(out.utf8, lead);
            ++i;
            continue;
        }
        // 0xFF is ruled out because it would index a row past the table's last, and a lead at the
        // very end has no trail to read.
        const int t = lead != 0xFF && i + 1 < bytes.size()
                          ? trail_index(static_cast<unsigned char>(bytes[i + 1]))
                          : -1;
        const std::uint16_t c = t < 0 ? 0 : big5_double_bytes[lead - 0x81][t];
        if (c == 0) {
            out.failed_at = i;
            return out;
        }
        append_utf8(out.utf8, c);
        i += 2;
    }
    return out;
}

std::optional<std::string> encode_big5(std::string_view utf8) {
    const auto& codes = big5_codes();
    std::string out;
    out.reserve(utf8.size());
    while (!utf8.empty()) {
        const Utf8Char c = utf8_char(utf8);
        // Without this return a size of 0 would remove nothing and the loop would never end.
        if (c.size == 0) return std::nullopt;
        utf8.remove_prefix(c.size);
        if (c.code <= 0x80) {
            out += static_cast<char>(c.code);
            continue;
        }
        // The reverse table ends at U+FFFF, so a character above it must not be looked up.
        const std::uint16_t code = c.code < 0x10000 ? codes[c.code] : 0;
        if (code == 0) return std::nullopt;
        out += static_cast<char>(code >> 8);
        out += static_cast<char>(code & 0xFF);
    }
    return out;
}

}  // namespace

const char* encoding_name(Encoding encoding) {
    return encoding == Encoding::big5 ? "Big5" : "UTF-8";
}

DecodedText decode_text(std::string_view bytes, Encoding encoding) {
    if (encoding == Encoding::big5) return decode_big5(bytes);
    DecodedText out;
    // A prefix shorter than the input marks the offset of the first bad byte.
    const std::size_t good = utf8_prefix(bytes);
    out.utf8 = std::string(bytes.substr(0, good));
    if (good != bytes.size()) out.failed_at = good;
    return out;
}

std::optional<std::string> encode_text(std::string_view utf8, Encoding encoding) {
    if (encoding == Encoding::utf8) return std::string(utf8);
    return encode_big5(utf8);
}

}  // namespace rebarcut
