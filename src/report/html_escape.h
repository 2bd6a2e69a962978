#pragma once

#include <string>
#include <string_view>

namespace rebarcut {

/// text safe inside HTML and SVG text and attribute values: & < > " ' as character references,
/// line breaks and tabs as blanks, other control characters and bytes that are not UTF-8 as
/// U+FFFD. Everything else stays as typed.
std::string html_escaped(std::string_view text);

}  // namespace rebarcut
