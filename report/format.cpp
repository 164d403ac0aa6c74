// The report's fixed text forms.
//
// A moment is shown in local time as "YYYY/MM/DD(曜) HH:MM" without seconds;
// 0 marks an unset moment, and the host's 32-bit time conversion knows no
// moment before the epoch, so a negative value has no text at all.
// A duration drops its leading zero units: " 5秒", "1分00秒", "25時間01分01秒";
// hours are not folded into days.  Division truncates toward zero, so a
// negative duration shows only its seconds remainder.
#include "report/format.h"

#include <fmt/printf.h>

#include <array>
#include <ctime>

namespace report {

namespace {

constexpr std::array<const char*, 7> kModeNames = {
    "タイピングモード", "４択モードR",  "タイピングモードR", "４択モード",
    "SpeedReply",       "カードモード", "ディクテーション"};

}  // namespace

std::string FormatDateTime(int32_t t) {
    if (t < 0) return {};
    const std::time_t time = t;
    std::tm local{};
    if (!localtime_r(&time, &local)) return {};
    if (t == 0) return "<未設定>";
    return fmt::sprintf("%4d/%02d/%02d(%s) %02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                        local.tm_mday, kWeekdayNames.at(local.tm_wday), local.tm_hour,
                        local.tm_min);
}

std::string FormatDuration(int32_t seconds) {
    const int32_t h = seconds / 3600;
    const int32_t r = seconds % 3600;
    const int32_t m = r / 60;
    const int32_t sec = r % 60;
    if (h > 0) return fmt::sprintf("%d時間%02d分%02d秒", h, m, sec);
    if (m > 0) return fmt::sprintf("%d分%02d秒", m, sec);
    return fmt::sprintf("%2d秒", sec);
}

std::string ModeName(int32_t mid) {
    if (mid < 0 || mid >= static_cast<int32_t>(kModeNames.size())) return "モード不明";
    return kModeNames[static_cast<std::size_t>(mid)];
}

std::string WithLfLineEnds(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    return out;
}

std::string WithCrLfLineEnds(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : WithLfLineEnds(text)) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

}  // namespace report
