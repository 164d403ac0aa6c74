// Case folding without a Unicode library: the simple folding of every code
// point that has one, kept as runs (model/case_folding.inc, written by
// scripts/gen-case-folding from the Unicode data), found by binary search.
// The window's list compares with Qt's folding, which is the same table; one
// table here lets the command line, which loads no Qt, pick the same user.
//
// UTF-8 is decoded strictly (no overlong forms, no surrogates, nothing past
// U+10FFFF); a byte that does not begin a valid sequence stands for itself,
// as a value above every code point, so it matches only the same byte.
#include "model/text_case.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace model {

namespace {

struct FoldRun {
    char32_t first;
    char32_t last;
    int stride;  // 1 or 2: every code point of the run, or every other one
    int delta;   // the folded form is the code point plus delta
};

constexpr FoldRun kFoldRuns[] = {
#include "model/case_folding.inc"
};

constexpr char32_t kStrayByte = 0x110000;  // plus the byte's value

// The code point that begins `text` at `at`, and moves `at` past it.
char32_t nextCodePoint(std::string_view text, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    int length = 0;
    char32_t c = 0, least = 0;
    if (lead < 0x80) {
        ++at;
        return lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, c = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, c = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, c = lead & 0x07, least = 0x10000;
    }
    bool valid = length > 0 && at + length <= text.size();
    for (int i = 1; valid && i < length; ++i) {
        const unsigned char next = byte(at + i);
        valid = (next & 0xC0) == 0x80;
        c = (c << 6) | (next & 0x3F);
    }
    if (!valid || c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++at;
        return kStrayByte + lead;
    }
    at += length;
    return c;
}

// Whether `text` begins with `prefix` after folding; with `whole`, whether
// nothing of `text` follows.
bool matchesFolded(std::string_view text, std::string_view prefix, bool whole) {
    std::size_t t = 0, p = 0;
    while (p < prefix.size()) {
        if (t >= text.size()) return false;
        if (foldCase(nextCodePoint(text, t)) != foldCase(nextCodePoint(prefix, p))) return false;
    }
    return !whole || t == text.size();
}

}  // namespace

char32_t foldCase(char32_t c) {
    const FoldRun* run =
        std::upper_bound(std::begin(kFoldRuns), std::end(kFoldRuns), c,
                         [](char32_t value, const FoldRun& r) { return value < r.first; });
    if (run == std::begin(kFoldRuns)) return c;
    --run;
    if (c > run->last || (c - run->first) % run->stride != 0) return c;
    return static_cast<char32_t>(static_cast<int64_t>(c) + run->delta);
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return matchesFolded(text, prefix, false);
}

bool equalsIgnoringCase(std::string_view text, std::string_view other) {
    return matchesFolded(text, other, true);
}

}  // namespace model
