#include "report/text_width_estimate.h"

#include <string>

#include "report/bar_drawing.h"

namespace rebarcut {

namespace {

/// Advance of one character in em, the widest of DejaVu Sans, Liberation Sans and Arial, rounded
/// up; CJK and everything else not listed one full em.
double advance(std::string_view ch) {
    if (ch.size() != 1) {
        if (ch == "×") return 0.84;
        return 1.0;
    }
    const char c = ch[0];
    if (c >= '0' && c <= '9') return 0.64;
    if (c == ' ') return 0.32;
    if (c == '.' || c == ',' || c == ':' || c == ';' || c == '\'' || c == '!' || c == '|')
        return 0.36;
    if (c == 'i' || c == 'j' || c == 'l') return 0.30;
    if (c == 'f' || c == 't' || c == 'r' || c == 'I' || c == 'J') return 0.48;
    if (c == 'm' || c == 'w') return 0.98;
    if (c == 'M' || c == 'W') return 1.0;
    if (c >= 'a' && c <= 'z') return 0.64;
    if (c >= 'A' && c <= 'Z') return 0.80;
    if (c == '-' || c == '(' || c == ')' || c == '[' || c == ']' || c == '/' || c == '\\')
        return 0.42;
    if (c == '@' || c == '%') return 1.0;
    if (static_cast<unsigned char>(c) < 0x80) return 0.84;
    return 1.0;  // a byte that starts no character shows as U+FFFD
}

}  // namespace

double estimated_text_width(std::string_view utf8, double font_size) {
    double em = 0.0;
    for (std::string_view ch : text_characters(utf8)) em += advance(ch.substr(0, ch.size()));
    return em * font_size;
}

}  // namespace rebarcut
