// One field of a CSV line as RFC 4180 writes it: as it is when it holds no
// comma, double quote, CR or LF; otherwise between double quotes, each
// double quote inside doubled.  The one quoting of every CSV file written.
#pragma once

#include <string>
#include <string_view>

namespace report {

std::string CsvField(std::string_view text);
// The same field appended to `out`.
void AppendCsvField(std::string& out, std::string_view text);

}  // namespace report
