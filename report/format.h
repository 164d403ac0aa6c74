// The report's fixed Japanese text forms: a moment as date, weekday and time,
// a number of seconds as hours, minutes and seconds, a study mode's name.
// Calendar fields are taken in the process's local time zone.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace report {

// The weekdays' one-character names, Sunday first.
inline constexpr std::array<const char*, 7> kWeekdayNames = {"日", "月", "火", "水",
                                                             "木", "金", "土"};

// "2006/03/18(土) 09:05"; "<未設定>" for 0; empty when t cannot be converted (t < 0).
std::string FormatDateTime(int32_t t);
// "1時間02分03秒", "45分10秒", " 5秒".
std::string FormatDuration(int32_t seconds);
// The display name of a study mode; "モード不明" outside 0 to 6.
std::string ModeName(int32_t mid);

// The report's line ends, which are CR LF, for a reader that wants LF (a text
// box, orvtamo-report without --crlf): each CR LF as LF, a lone CR kept.
std::string WithLfLineEnds(const std::string& text);
// Back from such a reader: each line end, CR LF or LF, as CR LF.
std::string WithCrLfLineEnds(const std::string& text);

}  // namespace report
