/*
 * Checks and repairs UTF-8 with one shared scanner. SequenceAt judges the bytes at an index and
 * returns a signed length: positive for a well-formed sequence, negative for a broken part. IsUtf8
 * stops at the first negative result, while Utf8Repaired copies good sequences, puts one U+FFFD
 * for each broken part and goes on after it. As the length is never zero, both loops always
 * advance.
 */
#include "report/utf8.h"

namespace report {

namespace {

constexpr const char* kReplacement = "\xEF\xBF\xBD";

// The length of the well-formed sequence at `text[i]`, or of its maximal
// ill-formed subpart as a negative number (at least one byte).
int SequenceAt(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) return 1;
    int length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
    } else {
        // A stray continuation byte, C0, C1 or anything from F5 up cannot begin a sequence and is
        // replaced alone.
        return -1;
    }
    for (int k = 1; k < length; ++k) {
        const std::size_t at = i + static_cast<std::size_t>(k);
        // The text ends inside the sequence: E3 81 at the end gives -2, so both bytes become one
        // U+FFFD.
        if (at >= text.size()) return -k;
        const unsigned char b = byte(at);
        // The offending byte is left out of the count, since it may begin a sequence itself. E3 41
        // gives -1, and 41 is then read as a plain A.
        if (k == 1 ? (b < low || b > high) : (b < 0x80 || b > 0xBF)) return -k;
    }
    return length;
}

}  // namespace

bool IsUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const int n = SequenceAt(text, i);
        if (n < 0) return false;
        i += static_cast<std::size_t>(n);
    }
    return true;
}

std::string Utf8Repaired(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const int n = SequenceAt(text, i);
        if (n > 0) {
            out.append(text.substr(i, static_cast<std::size_t>(n)));
            i += static_cast<std::size_t>(n);
        } else {
            out += kReplacement;
            i += static_cast<std::size_t>(-n);
        }
    }
    return out;
}

}  // namespace report
