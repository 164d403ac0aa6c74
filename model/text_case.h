// Names compared ignoring case, as the window's user list compares them:
// Unicode simple case folding (CaseFolding.txt, statuses C and S), one code
// point for one code point, over UTF-8 text.
#pragma once

#include <string_view>

namespace model {

// The case-folded form of one code point (itself when it has none).
char32_t foldCase(char32_t c);

// Whether `text` begins with `prefix`, or equals `other`, code point by code
// point after folding.  A byte that is not part of valid UTF-8 matches only
// the same byte.
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix);
bool equalsIgnoringCase(std::string_view text, std::string_view other);

}  // namespace model
