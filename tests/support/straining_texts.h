// Texts a host file may hold in a numeric column, each of which the
// engine's NUMERIC affinity treats in its own way, and long ones that spill
// into overflow pages of the table and of an index: what the tests of the
// copy's page writer store to strain it.  No two are the same.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace testsupport {

inline const std::vector<std::optional<std::string>> kStrainingTexts = {
    "0",
    "1",
    "-1",
    "127",
    "128",
    "-129",
    "32768",
    "8388608",
    "2147483648",
    "140737488355328",
    "9223372036854775807",
    "-9223372036854775808",
    "9223372036854775808",
    "9223372036854775807.0",
    "-9223372036854775809",
    "18446744073709551616",
    "007",
    "-0",
    "+5",
    "1.5",
    "3.0",
    "1e3",
    "-2.5e-3",
    "1e400",
    "-1e400",
    " 12 ",
    "12 ",
    "0x10",
    "12abc",
    "abc",
    "",
    "9.2233720368547758e18",
    "4.9e-324",
    "0.1",
    "1.0000000000000002",
    std::nullopt,
    std::string(5000, 'x'),
    std::string(70000, 'y') + "z",
    "\xe6\x97\xa5\xe6\x9c\xac",
    "ABC",
    "abc "};

}  // namespace testsupport
