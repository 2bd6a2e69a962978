#include "report/html_escape.h"

#include "report/bar_drawing.h"

namespace rebarcut {

std::string html_escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::string_view ch : text_characters(text)) {
        const auto b = static_cast<unsigned char>(ch[0]);
        if (ch.size() > 1) {
            out.append(ch);
            continue;
        }
        switch (b) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            case '\t':
            case '\n':
            case '\r':
                out += ' ';
                break;
            default:
                if (b < 0x20 || b >= 0x7F)
                    out += "\uFFFD";
                else
                    out += static_cast<char>(b);
        }
    }
    return out;
}

}  // namespace rebarcut
