// The report's text forms, read in the Asia/Tokyo time zone (UTC+9, no
// daylight saving time) that ctest gives the tests.
#include "report/format.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>

namespace {

TEST(FormatDateTime, Moments) {
    ASSERT_STREQ(std::getenv("TZ"), "Asia/Tokyo") << "run through ctest";
    struct Case {
        int32_t t;
        const char* text;
    };
    const Case cases[] = {
        {0, "<未設定>"},
        {-1, ""},
        {INT32_MIN, ""},
        {1, "1970/01/01(木) 09:00"},
        {1142640359, "2006/03/18(土) 09:05"},  // 09:05:59: seconds are dropped, not rounded
        {1142694000, "2006/03/19(日) 00:00"},  // the day after, at midnight: the week wraps
        {1141916400, "2006/03/10(金) 00:00"},
        {1141998399, "2006/03/10(金) 22:46"},
        {1703775600, "2023/12/29(金) 00:00"},
        {INT32_MAX, "2038/01/19(火) 12:14"},
    };
    for (const Case& c : cases) EXPECT_EQ(report::FormatDateTime(c.t), c.text) << c.t;
}

TEST(FormatDuration, Forms) {
    struct Case {
        int32_t seconds;
        const char* text;
    };
    const Case cases[] = {
        {0, " 0秒"},
        {5, " 5秒"},
        {59, "59秒"},
        {60, "1分00秒"},
        {61, "1分01秒"},
        {3599, "59分59秒"},
        {3600, "1時間00分00秒"},
        {3661, "1時間01分01秒"},
        {90061, "25時間01分01秒"},  // hours are not folded into days
        {-1, "-1秒"},
        {-3661, "-1秒"},  // only the seconds remainder shows
        {-60, " 0秒"},
        {INT32_MAX, "596523時間14分07秒"},
    };
    for (const Case& c : cases) EXPECT_EQ(report::FormatDuration(c.seconds), c.text) << c.seconds;
}

TEST(ModeName, Names) {
    const char* names[] = {"タイピングモード", "４択モードR",  "タイピングモードR", "４択モード",
                           "SpeedReply",       "カードモード", "ディクテーション"};
    for (int32_t mid = 0; mid < 7; ++mid) EXPECT_EQ(report::ModeName(mid), names[mid]) << mid;
    for (int32_t mid : {7, 8, -1, INT32_MIN, INT32_MAX})
        EXPECT_EQ(report::ModeName(mid), "モード不明") << mid;
    // the digit four is full width (U+FF14), the R plain ASCII
    EXPECT_EQ(report::ModeName(1), "\xEF\xBC\x94\xE6\x8A\x9E\xE3\x83\xA2\xE3\x83\xBC\xE3\x83\x89R");
}

}  // namespace

// The report's CR LF line ends for a reader of LF and back: only a CR before
// LF goes; a lone CR stays; the way back gives every line end as CR LF.
TEST(LineEnds, ToLfAndBack) {
    struct Case {
        const char* text;
        const char* lf;
        const char* crlf;
    };
    const Case cases[] = {
        {"", "", ""},
        {"a\r\nb\r\n", "a\nb\n", "a\r\nb\r\n"},
        {"a\nb", "a\nb", "a\r\nb"},
        {"a\rb\r", "a\rb\r", "a\rb\r"},
        {"a\r\r\nb", "a\r\nb", "a\r\r\nb"},
        {"\r\n\r\n", "\n\n", "\r\n\r\n"},
        {"日本\r\n語", "日本\n語", "日本\r\n語"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(report::WithLfLineEnds(c.text), c.lf) << c.text;
        EXPECT_EQ(report::WithCrLfLineEnds(c.text), c.crlf) << c.text;
    }
}
