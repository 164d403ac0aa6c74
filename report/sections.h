// Internal to report/: the steps of ReportGenerator::Generate, one file per
// group of sections, and the small helpers they share.
#pragma once

#include <fmt/printf.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "report/report.h"

namespace report::detail {

// Writes one formatted diagnostic line to `sink` (nothing when it is null).
template <typename... Args>
void Diag(std::FILE* sink, const char* format, const Args&... args) {
    if (!sink) return;
    std::string line = fmt::sprintf(format, args...);
    std::fwrite(line.data(), 1, line.size(), sink);
}

// The low 32 bits of a time value, as the statements and texts take it.
inline int32_t Low32(int64_t t) { return static_cast<int32_t>(static_cast<uint32_t>(t)); }

// The number of bytes `utf8` takes in the Japanese multibyte code page
// (CP932); characters it cannot express count as two bytes.
std::size_t Cp932Width(const std::string& utf8);

// The questions answered in the period, in scope, by the request's user, one
// row an answer: studiedQuestionsSql without its GROUP BY (built from
// start, end, userLogsSql and scopeFilter).
std::string AnsweredQuestionsSql(const AnalysisRequest& request);

// Sections 2 to 4: sets used, modes used, study time.
void AppendSetsUsed(const AnalysisRequest& request, const sqliteplus::StatementPtr& db,
                    std::string& report);
void AppendModesUsed(const std::vector<int32_t>& modes, std::string& report);
void AppendStudyTime(const AnalysisRequest& request, const sqliteplus::StatementPtr& db,
                     const std::vector<int32_t>& modes, std::FILE* diagnostics,
                     std::string& report);
// Section 5; throws AnalysisError when the never-studied count fails.
void AppendLowRateCounts(const AnalysisRequest& request, const sqliteplus::StatementPtr& db,
                         const std::vector<int32_t>& modes, std::FILE* diagnostics,
                         std::string& report);
// Section 6.
void AppendMemoryLevels(const AnalysisRequest& request, const sqliteplus::StatementPtr& db,
                        std::FILE* diagnostics, std::string& report);
// Section 7.
void AppendProgress(const AnalysisRequest& request, const sqliteplus::StatementPtr& db,
                    const std::vector<int32_t>& modes, std::string& report);

}  // namespace report::detail
