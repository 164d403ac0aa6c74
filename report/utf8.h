// Text from the host file is UTF-8 as the host stored it, which a damaged
// file (or an old import) may break.  Outputs that must be valid UTF-8 (a
// CSV file, a JSON document) carry such text with every ill-formed part
// replaced by U+FFFD, as a decoder that follows the Unicode standard's
// "maximal subpart" practice shows it: each run of bytes that cannot begin
// or continue a well-formed sequence becomes one U+FFFD, the rest stays byte
// for byte.
#pragma once

#include <string>
#include <string_view>

namespace report {

std::string Utf8Repaired(std::string_view text);
// Whether `text` is well-formed UTF-8 (Utf8Repaired would change nothing).
bool IsUtf8(std::string_view text);

}  // namespace report
