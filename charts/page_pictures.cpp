// The study page's pictures (page_pictures.h).
#include "charts/page_pictures.h"

#include <QByteArray>

#include "charts/calendar_view.h"
#include "charts/history_charts.h"

namespace charts {

// Draws the page's calendar, if it has one, and then its charts as SVG in memory, and hands both
// over together at the end.
bool RenderStudyPagePictures(const report::StudyPage& page, report::StudyPagePictures& pictures,
                             QString& error) {
    QByteArray calendar, history;
    if (page.calendar && !RenderCalendarImage(*page.calendar, ImageFormat::Svg, calendar, error))
        return false;
    if (!RenderChartImage({page.history, page.modeNames}, ImageFormat::Svg, kDefaultImageSize,
                          history, error))
        return false;
    // Reached once the drawing has succeeded, so a failure leaves `pictures` as it was. Without a
    // calendar, calendarSvg becomes empty.
    pictures.calendarSvg = calendar.toStdString();
    pictures.chartsSvg = history.toStdString();
    return true;
}

}  // namespace charts
