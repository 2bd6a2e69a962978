#pragma once

// Bar sizes as shops name them. CNS 560 gives each deformed bar a D name (its nominal diameter
// in mm) and a number (its diameter in eighths of an inch, as the imperial bars are numbered):
// D22 is #7, written 7號, 7# or No. 7 on a Taiwanese schedule. All of these are one size.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rebarcut {

/// One size of the CNS 560 table.
struct StandardSize {
    int diameter = 0;            ///< the D name's number: nominal diameter rounded to mm
    int number = 0;              ///< the bar number (#)
    const char* mass = nullptr;  ///< nominal unit mass, kg/m, as the standard prints it
};

/// Every size of the table, by diameter.
const std::vector<StandardSize>& standard_sizes();

/// How a size name reads: the D form or the number form, and its number.
struct SizeName {
    bool d_form = false;  ///< D22 (the number is a diameter), else #7, 7號, 7#, No. 7
    int value = 0;
};

/// The size a cell names, when it is written as one (D22, ｄ２２, #7, ＃7, 7號, 7#, No. 7, NO.7,
/// blanks around or inside allowed); nothing for other text (22, SD420, D022, empty).
std::optional<SizeName> read_size_name(std::string_view text);

/// The table's size a name stands for: D22, #7, 7號 ... all give D22's row.
std::optional<StandardSize> standard_size(std::string_view text);

/// The key under which two size names are one size: a standard size's D form (#7 and 7號 are
/// D22); else the name trimmed, full-width forms as ASCII, letters in upper case ("d20 " is D20).
std::string size_key(std::string_view size);

/// The size as the plan shows it: a standard size in the D form (#7 shows as D22), any other
/// trimmed, as typed.
std::string shown_size(std::string_view size);

/// Whether a cell is written as a size, for a column that holds sizes: a D form, or a number form
/// of the table (No. 1 is more likely a serial number).
bool reads_as_bar_size(std::string_view text);

/// The diameter a size is sorted by: a standard size's, the number of a D form the table does not
/// hold; nothing when the name says none.
std::optional<int> size_diameter(std::string_view size);

}  // namespace rebarcut
