#pragma once

#include <string_view>

namespace rebarcut {

/// The width of text drawn at font_size in a common sans-serif face (Latin) with a CJK face for
/// the rest, erring wide: a label measured with it fits where a browser draws it, whatever the
/// reader's fonts. For the printed report, which cannot ask the browser.
double estimated_text_width(std::string_view utf8, double font_size);

}  // namespace rebarcut
