// Nominal diameters and masses of deformed reinforcing bars, CNS 560 (鋼筋混凝土用鋼筋), table of
// dimensions and masses: designation D10 ... D57 with its bar number #3 ... #18 and the nominal
// mass in kg/m as the standard gives it (3 significant figures).
#include "order/bar_size.h"

#include <cctype>

namespace rebarcut {

namespace {

// Full-width ASCII (U+FF01..U+FF5E) as ASCII and the ideographic space as a space, so that
// "Ｄ２２" and "＃７" name the sizes they look like.
std::string ascii_of(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
        if (i + 2 < text.size() && byte(i) == 0xEF &&
            (byte(i + 1) == 0xBC || byte(i + 1) == 0xBD) && byte(i + 2) >= 0x80 &&
            byte(i + 2) <= 0xBF) {
            const int code = 0xFF00 + (byte(i + 1) - 0xBC) * 0x40 + (byte(i + 2) - 0x80);
            if (code >= 0xFF01 && code <= 0xFF5E) {
                out += static_cast<char>(code - 0xFF01 + 0x21);
                i += 2;
                continue;
            }
        }
        if (i + 2 < text.size() && byte(i) == 0xE3 && byte(i + 1) == 0x80 && byte(i + 2) == 0x80) {
            out += ' ';
            i += 2;
            continue;
        }
        out += text[i];
    }
    return out;
}

std::string upper_trimmed(std::string_view text) {
    std::string name = ascii_of(text);
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.front())))
        name.erase(0, 1);
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) name.pop_back();
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return name;
}

// 1 to 3 digits without a leading zero.
std::optional<int> small_number(std::string_view digits) {
    if (digits.empty() || digits.size() > 3 || digits[0] == '0') return std::nullopt;
    int n = 0;
    for (char c : digits) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

// "D22", "#7" (built by appending: GCC 12 warns wrongly of "D" + std::to_string(n)).
std::string size_text(char prefix, int number) {
    std::string text(1, prefix);
    text += std::to_string(number);
    return text;
}

}  // namespace

const std::vector<StandardSize>& standard_sizes() {
    static const std::vector<StandardSize> table{
        {10, 3, "0.560"}, {13, 4, "0.994"}, {16, 5, "1.56"},  {19, 6, "2.25"},  {22, 7, "3.04"},
        {25, 8, "3.98"},  {29, 9, "5.08"},  {32, 10, "6.39"}, {36, 11, "7.90"}, {39, 12, "9.57"},
        {43, 14, "11.4"}, {50, 16, "15.5"}, {57, 18, "20.2"},
    };
    return table;
}

std::optional<SizeName> read_size_name(std::string_view text) {
    std::string name;
    for (char c : upper_trimmed(text))
        if (c != ' ' && c != '\t') name += c;
    if (name.empty()) return std::nullopt;
    static const std::string_view hao = "\u865F";  // 號
    if (name[0] == 'D') {
        if (const auto n = small_number(std::string_view(name).substr(1))) return SizeName{true, *n};
        return std::nullopt;
    }
    std::string_view rest = name;
    if (rest.starts_with('#')) {
        rest.remove_prefix(1);
    } else if (rest.starts_with("NO.")) {
        rest.remove_prefix(3);
    } else if (rest.starts_with("NO")) {
        rest.remove_prefix(2);
    } else if (rest.ends_with('#')) {
        rest.remove_suffix(1);
    } else if (rest.ends_with(hao)) {
        rest.remove_suffix(hao.size());
    } else {
        return std::nullopt;
    }
    if (const auto n = small_number(rest)) return SizeName{false, *n};
    return std::nullopt;
}

std::optional<StandardSize> standard_size(std::string_view text) {
    const std::optional<SizeName> name = read_size_name(text);
    if (!name) return std::nullopt;
    for (const StandardSize& s : standard_sizes())
        if ((name->d_form ? s.diameter : s.number) == name->value) return s;
    return std::nullopt;
}

std::string size_key(std::string_view size) {
    if (const auto s = standard_size(size)) return size_text('D', s->diameter);
    if (const auto name = read_size_name(size))
        return size_text(name->d_form ? 'D' : '#', name->value);
    return upper_trimmed(size);
}

std::string shown_size(std::string_view size) {
    if (const auto s = standard_size(size)) return size_text('D', s->diameter);
    std::string_view t = size;
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
    return std::string(t);
}

bool reads_as_bar_size(std::string_view text) {
    // A number form outside the table (No. 1, #2) is more likely a count than a size.
    const std::optional<SizeName> name = read_size_name(text);
    return name && (name->d_form || standard_size(text));
}

std::optional<int> size_diameter(std::string_view size) {
    if (const auto s = standard_size(size)) return s->diameter;
    if (const auto name = read_size_name(size); name && name->d_form) return name->value;
    return std::nullopt;
}

}  // namespace rebarcut
