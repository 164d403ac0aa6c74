// --chart of orvtamo-report: the charts of the study history as a picture;
// --calendar with a picture's name: one year of the study calendar.
// The drawing needs Qt, which the report alone must not start (nor even load:
// loading its libraries costs more than a small report).  So the drawing is a
// plug-in, orvtamo-report-charts.so, loaded only when a picture is asked for:
// beside the program in the build tree, in the library folder
// (lib/orvtamo/) once installed.  The plug-in itself is chart_plugin.cpp;
// what the two share, chart_plugin.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "report/breakdown_types.h"
#include "report/calendar_types.h"
#include "report/history_types.h"
#include "report/study_page_types.h"

namespace cli {

// Whether `path` names a place for the charts' picture: a name ending in
// .png or .svg (any case), or "-" (standard output, PNG).
bool IsChartImageName(const std::string& path);

// Writes the charts of `history` to `path` (PNG or SVG by its extension; "-"
// is PNG on standard output) at 1200x900 pixels, without a display, as every
// output is written (files/replace_file.h); false with a one-line message in
// `error`.  A failure leaves no file at `path`.
bool WriteChartImage(const report::History& history, const std::string& path, std::string& error);

// Writes `year` of the study calendar, drawn with its summary, to `path` as
// WriteChartImage writes the charts (at the calendar's own size).
bool WriteCalendarImage(const report::CalendarYear& year, const std::string& path,
                        std::string& error);

// Draws the calendar and the charts of `page` as SVG into `pictures` (the
// calendar only where the page has one); false with a one-line message in
// `error`.
bool DrawStudyPagePictures(const report::StudyPage& page, report::StudyPagePictures& pictures,
                           std::string& error);

// Writes the week's cells (of the ascending `modes`) drawn as a grid with
// its bar charts, the cells with fewer answers than `threshold` hatched, to
// `path` as WriteChartImage writes the charts.
bool WriteWeekImage(const report::WeekCells& cells, const std::vector<int32_t>& modes,
                    int threshold, const std::string& path, std::string& error);

}  // namespace cli
