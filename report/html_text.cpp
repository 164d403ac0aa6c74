// HTML text escaping (html_text.h).
#include "report/html_text.h"

namespace report {
namespace {

// Turns markup characters into entities in one left-to-right pass, so an ampersand it writes is
// not escaped again; the two public functions differ only in the quotes flag. Text that already
// holds entities is escaped once more.
std::string Escape(std::string_view text, bool quotes) {
    std::string out;
    // A lower bound: each replacement lengthens the result.
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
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
                out += quotes ? "&quot;" : "\"";
                break;
            case '\'':
                out += quotes ? "&#39;" : "'";
                break;
            default:
                out += c;
                break;
        }
    }
    return out;
}

}  // namespace

std::string EscapeHtmlText(std::string_view text) { return Escape(text, false); }

std::string EscapeHtmlAttribute(std::string_view text) { return Escape(text, true); }

}  // namespace report
