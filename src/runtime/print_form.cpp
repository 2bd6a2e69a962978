#include "runtime/print_form.h"

#include <charconv>
#include <cmath>

namespace rebarcut {

namespace {

// Below 10^15 a whole number's "%.15G" form is its plain digits, so integer formatting is exact.
constexpr double plain_digits_limit = 1e15;

}  // namespace

char* write_print_form(char* out, std::uint64_t n) {
    if (n >= static_cast<std::uint64_t>(plain_digits_limit)) {
        return write_print_form(out, static_cast<double>(n));
    }
    *out++ = ' ';
    out = std::to_chars(out, out + 20, n).ptr;
    *out++ = ' ';
    return out;
}

char* write_print_form(char* out, double x) {
    *out++ = std::signbit(x) && x != 0.0 ? '-' : ' ';
    const double magnitude = std::fabs(x);
    if (magnitude < plain_digits_limit && magnitude == std::floor(magnitude)) {
        out = std::to_chars(out, out + 20, static_cast<std::uint64_t>(magnitude)).ptr;
    } else {
        char* start = out;
        // to_chars with a precision formats as printf("%.15g") does; the print form wants "E".
        out = std::to_chars(out, out + max_print_form_size - 2, magnitude,
                            std::chars_format::general, 15)
                  .ptr;
        for (char* p = start; p != out; ++p) {
            if (*p == 'e') *p = 'E';
        }
    }
    *out++ = ' ';
    return out;
}

char* write_print_form(char* out, Value v) {
    return v.is_empty() ? out : write_print_form(out, v.number());
}

std::string print_form(Value v) {
    char buffer[max_print_form_size];
    return std::string(buffer, write_print_form(buffer, v));
}

}  // namespace rebarcut
