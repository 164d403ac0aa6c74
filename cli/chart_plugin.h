// What orvtamo-report and its chart plug-in (chart_plugin.cpp) share across
// dlopen: the names of the plug-in's entry points, the types of the two that
// draw (the charts, the calendar), and the version both are built with.  The
// drawing entries take C++ types (the history, the calendar's year, strings), whose layout only a
// plug-in of the same build is sure to share; so the loader (chart_loader.cpp) first asks the
// plug-in its version, through a plain C function, and refuses any other before it hands the
// plug-in a thing.
#pragma once

#include <string>
#include <vector>

#include "report/breakdown_types.h"
#include "report/calendar_types.h"
#include "report/history_types.h"
#include "report/study_page_types.h"

namespace cli {

// The plug-in's version: the program's version (ORV_VERSION, set by
// the build) and the number of the interface below, which changes whenever
// these types or the entries do.
inline constexpr const char* kChartPluginVersion = ORV_VERSION " charts-interface 6";

// The entry points: `const char* orvtamo_chart_plugin_version()`, and the
// drawings, a ChartRenderer, a CalendarRenderer, a PagePicturesRenderer and a
// WeekRenderer.
inline constexpr const char* kChartPluginVersionEntry = "orvtamo_chart_plugin_version";
inline constexpr const char* kChartPluginRenderEntry = "orvtamo_render_chart_image";
inline constexpr const char* kCalendarPluginRenderEntry = "orvtamo_render_calendar_image";
inline constexpr const char* kPagePicturesRenderEntry = "orvtamo_render_page_pictures";
inline constexpr const char* kWeekPluginRenderEntry = "orvtamo_render_week_image";

// Draws the charts of `history` (`modeNames` one per mode) as a PNG or, with
// `svg`, an SVG picture into `bytes`; false with a one-line message in
// `error`.
using ChartRenderer = bool (*)(const report::History& history,
                               const std::vector<std::string>& modeNames, bool svg,
                               std::string& bytes, std::string& error);

// Draws one year of the study calendar, with its summary, as a PNG or, with
// `svg`, an SVG picture into `bytes`; false with a one-line message in
// `error`.
using CalendarRenderer = bool (*)(const report::CalendarYear& year, bool svg, std::string& bytes,
                                  std::string& error);

// Draws the pictures of a study page (report/study_page_types.h) as SVG, in
// one go, into `pictures`; false with a one-line message in `error`.
using PagePicturesRenderer = bool (*)(const report::StudyPage& page,
                                      report::StudyPagePictures& pictures, std::string& error);

// Draws the week's cells (`modeNames` one per mode of their modeSeconds), the
// cells with fewer answers than `threshold` hatched, as a PNG or, with `svg`,
// an SVG picture into `bytes`; false with a one-line message in `error`.
using WeekRenderer = bool (*)(const report::WeekCells& cells,
                              const std::vector<std::string>& modeNames, int threshold, bool svg,
                              std::string& bytes, std::string& error);

}  // namespace cli
