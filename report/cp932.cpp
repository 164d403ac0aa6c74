// The width of a text in the Japanese multibyte code page (CP932), where an
// ASCII character takes one byte and a Japanese character two.  The
// report's padded study-time lines count their columns this way.
#include <iconv.h>

#include <cerrno>

#include "report/sections.h"

namespace report::detail {

namespace {

// Bytes of one UTF-8 sequence starting with `lead`.
std::size_t SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

}  // namespace

std::size_t Cp932Width(const std::string& utf8) {
    iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        // Without the converter: one column for ASCII, two for the rest.
        std::size_t width = 0;
        for (std::size_t i = 0; i < utf8.size(); i += SequenceLength(utf8[i]))
            width += static_cast<unsigned char>(utf8[i]) < 0x80 ? 1 : 2;
        return width;
    }
    std::size_t width = 0;
    char buffer[64];
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    while (inLeft > 0) {
        char* out = buffer;
        std::size_t outLeft = sizeof buffer;
        std::size_t rc = iconv(cd, &in, &inLeft, &out, &outLeft);
        width += sizeof buffer - outLeft;
        if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // A character without a CP932 form (or a broken sequence): count
            // it as two columns and go on after it.
            std::size_t skip = SequenceLength(static_cast<unsigned char>(*in));
            if (skip > inLeft) skip = inLeft;
            in += skip;
            inLeft -= skip;
            width += 2;
        }
    }
    iconv_close(cd);
    return width;
}

}  // namespace report::detail
