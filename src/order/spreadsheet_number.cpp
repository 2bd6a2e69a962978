/*
 * Reads a table cell as an exact decimal the way a spreadsheet user may have typed it, and works
 * out a hint when it is no number. read_spreadsheet_number first brings the cell to ASCII form,
 * then takes a lone comma as the decimal mark if the row is split at semicolons, then parses. Only
 * if that fails does suggest try likely slips in a fixed order, where the first match wins, and
 * each text it proposes has itself been parsed as a number.
 */
#include "order/spreadsheet_number.h"

#include <algorithm>
#include <cctype>

#include "order/csv_table.h"
#include "runtime/utf8.h"

namespace rebarcut {

namespace {

// The cell with full-width digits, signs and point as ASCII, and ideographic and no-break spaces
// at its ends dropped (an IME or a spreadsheet leaves them there).
std::string ascii_form(std::string_view cell) {
    std::string out;
    while (!cell.empty()) {
        const Utf8Char c = utf8_char(cell);
        // A byte that does not decode is copied as it is; it must still be removed, or the loop
        // would never end.
        if (c.size == 0) {
            out += cell.front();
            cell.remove_prefix(1);
            continue;
        }
        if (c.code >= U'\uFF10' && c.code <= U'\uFF19') {
            out += static_cast<char>('0' + (c.code - U'\uFF10'));
        } else if (c.code == U'\uFF0E') {
            out += '.';
        } else if (c.code == U'\uFF0B') {
            out += '+';
        } else if (c.code == U'\uFF0D') {
            out += '-';
        } else if (c.code == U'\u3000' || c.code == U'\u00A0') {
            // Spaces inside the cell stay, as ASCII spaces; only those at the ends go, in the trim
            // below.
            out += ' ';
        } else {
            out.append(cell.substr(0, c.size));
        }
        cell.remove_prefix(c.size);
    }
    return std::string(trimmed(out));
}

// The cast matters: bytes of UTF-8 text can be negative as char, which std::isdigit must not be
// given.
bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// 3,450 or 1,234,567.5: groups of three digits after the first comma.
bool thousands_grouped(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t lead = 0;
    while (i < text.size() && is_digit(text[i])) ++i, ++lead;
    // One to three digits must lead: 3,450 passes, 1234,567 does not. In the loop below 3,45 fails
    // for want of a third digit.
    if (lead == 0 || lead > 3 || i == text.size() || text[i] != ',') return false;
    while (i < text.size() && text[i] == ',') {
        ++i;
        for (int k = 0; k < 3; ++k, ++i)
            if (i >= text.size() || !is_digit(text[i])) return false;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && is_digit(text[i])) ++i;
    }
    return i == text.size();
}

void suggest(SpreadsheetNumber& n) {
    const std::string& t = n.text;
    const std::string l = lower(t);
    const std::string unsigned_l = !l.empty() && (l[0] == '+' || l[0] == '-') ? l.substr(1) : l;
    // These return at once, or 0x would be taken further down for the number 0 with the unit x.
    if (unsigned_l == "nan" || unsigned_l == "inf" || unsigned_l == "infinity" ||
        unsigned_l.starts_with("0x")) {
        n.hint = PlanHint::plain_decimal;
        return;
    }
    if (t.find(',') != std::string::npos) {
        std::string without = t;
        std::erase(without, ',');
        // Tried before the decimal comma because 3,450 fits both readings; as a thousands group it
        // gives 3450. 3,45 fails here and becomes 3.45 below.
        if (thousands_grouped(t) && parse_exact_decimal(without)) {
            n.hint = PlanHint::drop_thousands_separator;
            n.suggestion = without;
            return;
        }
        std::string pointed = t;
        std::replace(pointed.begin(), pointed.end(), ',', '.');
        if (std::count(t.begin(), t.end(), ',') == 1 && t.find('.') == std::string::npos &&
            parse_exact_decimal(pointed)) {
            n.hint = PlanHint::decimal_point;
            n.suggestion = pointed;
            return;
        }
    }
    // At least one real digit is required, so a word with an o in it gets no such hint. 6OOO
    // becomes 6000.
    if (std::any_of(t.begin(), t.end(), is_digit) &&
        (t.find('O') != std::string::npos || t.find('o') != std::string::npos)) {
        std::string zeros = t;
        std::replace(zeros.begin(), zeros.end(), 'O', '0');
        std::replace(zeros.begin(), zeros.end(), 'o', '0');
        if (parse_exact_decimal(zeros)) {
            n.hint = PlanHint::zero_not_letter_o;
            n.suggestion = zeros;
            return;
        }
    }
    // A number, then text without digits: a unit (mm, m, 支, pcs). A long cell is no number
    // with a unit, and is not searched.
    if (t.size() > 64) return;
    // Shortens from the end, so the longest number wins: 12.5m gives 12.5 and not 12. Each step
    // parses again, which is why the length is limited above.
    std::size_t end = t.size();
    while (end > 0 && !parse_exact_decimal(std::string_view(t).substr(0, end))) --end;
    if (end > 0) {
        const std::string_view rest = std::string_view(t).substr(end);
        // Digits in the rest mean more than a unit: 10x20 gets no hint, while 3450 mm suggests
        // 3450.
        if (!trimmed(rest).empty() && std::none_of(rest.begin(), rest.end(), is_digit)) {
            n.hint = PlanHint::drop_unit;
            n.suggestion = std::string(trimmed(std::string_view(t).substr(0, end)));
        }
    }
}

}  // namespace

SpreadsheetNumber read_spreadsheet_number(std::string_view cell, char separator) {
    SpreadsheetNumber n;
    n.text = ascii_form(cell);
    if (separator == ';' && std::count(n.text.begin(), n.text.end(), ',') == 1 &&
        n.text.find('.') == std::string::npos) {
        std::string pointed = n.text;
        std::replace(pointed.begin(), pointed.end(), ',', '.');
        // If it still does not parse, the text keeps its comma, so that suggest sees what was
        // typed.
        if (parse_exact_decimal(pointed)) n.text = pointed;
    }
    n.value = parse_exact_decimal(n.text);
    if (!n.value) suggest(n);
    return n;
}

// Runs the full reading, so the answer agrees with read_spreadsheet_number for the same cell and
// separator.
bool reads_as_number(std::string_view cell, char separator) {
    return read_spreadsheet_number(cell, separator).value.has_value();
}

}  // namespace rebarcut
