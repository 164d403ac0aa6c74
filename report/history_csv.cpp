// The study history as CSV: a header naming the columns, then one row per
// moment, fields separated by commas, lines ended by LF.
//
//   time,date,study_sec_m<mid>...,lowrate_m<mid>...,S,A,B,C,D,E,F
//
// `time` is seconds since the epoch, `date` the same moment as local
// "YYYY-MM-DD HH:MM:SS"; study seconds are written with "%.15g" (a whole
// number without a fraction), counts as whole numbers.
#include <fmt/format.h>
#include <fmt/printf.h>

#include <ctime>

#include "report/history.h"

namespace report {

std::string HistoryCsv(const History& history) {
    std::string out = "time,date";
    for (int32_t mid : history.modes) out += fmt::format(",study_sec_m{}", mid);
    for (int32_t mid : history.modes) out += fmt::format(",lowrate_m{}", mid);
    for (const GradeLevels& grade : kGradeLevels) out += fmt::format(",{}", grade.name);
    out += '\n';
    for (const HistoryRow& row : history.rows) {
        std::time_t t = static_cast<std::time_t>(row.time);
        std::tm local{};
        char date[32] = "";
        if (localtime_r(&t, &local)) std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &local);
        out += fmt::format("{},{}", row.time, date);
        for (double seconds : row.studySeconds) out += fmt::sprintf(",%.15g", seconds);
        for (int64_t count : row.lowRate) out += fmt::format(",{}", count);
        for (int64_t count : row.grades) out += fmt::format(",{}", count);
        out += '\n';
    }
    return out;
}

}  // namespace report
