// The moments of a study history: the period's start, every local-time
// boundary of the step strictly between start and end, and the end.
//
// Boundaries are local midnights (day), Sunday midnights (week, as the
// period presets begin their weeks) and midnights of the 1st (month), built
// from calendar fields with mktime so that daylight saving is the system's
// to decide: a day step across a change to summer time lasts 23 hours, one
// back to winter time 25.  A midnight that does not exist locally becomes
// the moment mktime normalises it to.
#include <ctime>
#include <stdexcept>
#include <string>

#include "report/history.h"
#include "report/period.h"

namespace report {

namespace {

SeriesStep Resolve(SeriesStep step, int64_t start, int64_t end) {
    if (step != SeriesStep::Auto) return step;
    int64_t length = end - start;
    if (length <= kAutoDaysUpTo) return SeriesStep::Day;
    if (length <= kAutoWeeksUpTo) return SeriesStep::Week;
    return SeriesStep::Month;
}

}  // namespace

std::optional<SeriesStep> ParseSeriesStep(std::string_view text) {
    if (text == "day") return SeriesStep::Day;
    if (text == "week") return SeriesStep::Week;
    if (text == "month") return SeriesStep::Month;
    if (text == "auto") return SeriesStep::Auto;
    return std::nullopt;
}

std::vector<int64_t> SeriesMoments(int64_t start, int64_t end, SeriesStep step) {
    std::vector<int64_t> moments{start};
    if (end <= start) return moments;
    step = Resolve(step, start, end);

    std::time_t first = static_cast<std::time_t>(start);
    std::tm fields{};
    if (!localtime_r(&first, &fields)) {
        moments.push_back(end);
        return moments;
    }
    int year = fields.tm_year + 1900;
    int month = fields.tm_mon + 1;
    int day = fields.tm_mday;
    // The first boundary after the start's own day, week or month; mktime
    // carries days and months over into the next month or year.
    switch (step) {
        case SeriesStep::Week:
            day += 7 - fields.tm_wday;
            break;
        case SeriesStep::Month:
            day = 1;
            ++month;
            break;
        default:
            ++day;
            break;
    }
    for (int n = 0;; ++n) {
        int64_t boundary = step == SeriesStep::Month ? MakeLocalTime(year, month + n, 1, 0, 0, 0)
                           : step == SeriesStep::Week
                               ? MakeLocalTime(year, month, day + 7 * n, 0, 0, 0)
                               : MakeLocalTime(year, month, day + n, 0, 0, 0);
        // -1: beyond what mktime can give (no local midnight is that moment).
        if (boundary == -1 || boundary >= end) break;
        if (boundary <= moments.back()) continue;
        if (moments.size() + 1 >= kMaxSeriesMoments)
            throw std::length_error("a series of more than " + std::to_string(kMaxSeriesMoments) +
                                    " moments; choose a longer step");
        moments.push_back(boundary);
    }
    moments.push_back(end);
    return moments;
}

}  // namespace report
