// The chart plug-in, orvtamo-report-charts.so, which orvtamo-report loads
// for --chart and a --calendar picture (chart_loader.h): draws the charts or
// the calendar's year with Qt on the offscreen
// platform unless the caller's environment names another, so that no display
// is needed, into memory; the program writes the bytes where they go.
// Besides the drawing entries it exports its version, which the loader checks
// first (chart_plugin.h).  Qt's own chatter (warnings
// about the platform or the runtime folder) is kept off standard error, which
// carries the program's one-line messages.
#include "cli/chart_plugin.h"

#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

#include <QApplication>
#include <QByteArray>

#include "charts/calendar_view.h"
#include "charts/history_charts.h"
#include "charts/page_pictures.h"
#include "charts/week_view.h"

namespace {

void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

// Runs `draw` (the format, the bytes, the message) inside a QApplication
// made for it, and hands its bytes and message on.
template <typename Draw>
bool DrawPicture(bool svg, std::string& bytes, std::string& error, Draw draw) {
    qInstallMessageHandler(QuietMessages);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "orvtamo-report";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);

    QString message;
    QByteArray image;
    const bool drawn =
        draw(svg ? charts::ImageFormat::Svg : charts::ImageFormat::Png, image, message);
    bytes = image.toStdString();
    error = message.toStdString();
    return drawn;
}

}  // namespace

extern "C" const char* orvtamo_chart_plugin_version() { return cli::kChartPluginVersion; }

extern "C" bool orvtamo_render_chart_image(const report::History& history,
                                           const std::vector<std::string>& modeNames, bool svg,
                                           std::string& bytes, std::string& error) {
    return DrawPicture(
        svg, bytes, error, [&](charts::ImageFormat format, QByteArray& image, QString& message) {
            return charts::RenderChartImage({history, modeNames}, format, charts::kDefaultImageSize,
                                            image, message);
        });
}

extern "C" bool orvtamo_render_calendar_image(const report::CalendarYear& year, bool svg,
                                              std::string& bytes, std::string& error) {
    return DrawPicture(svg, bytes, error,
                       [&](charts::ImageFormat format, QByteArray& image, QString& message) {
                           return charts::RenderCalendarImage(year, format, image, message);
                       });
}

// Both pictures inside one QApplication, which costs more to start than a
// picture to draw.
extern "C" bool orvtamo_render_page_pictures(const report::StudyPage& page,
                                             report::StudyPagePictures& pictures,
                                             std::string& error) {
    std::string unused;
    return DrawPicture(true, unused, error,
                       [&](charts::ImageFormat, QByteArray&, QString& message) {
                           return charts::RenderStudyPagePictures(page, pictures, message);
                       });
}

extern "C" bool orvtamo_render_week_image(const report::WeekCells& cells,
                                          const std::vector<std::string>& modeNames, int threshold,
                                          bool svg, std::string& bytes, std::string& error) {
    return DrawPicture(
        svg, bytes, error, [&](charts::ImageFormat format, QByteArray& image, QString& message) {
            QStringList names;
            for (const std::string& name : modeNames) names << QString::fromStdString(name);
            return charts::RenderWeekImage(cells, names, threshold, format, image, message);
        });
}

// The entries are of the types the loader calls them by.
static_assert(std::is_same_v<decltype(&orvtamo_render_chart_image), cli::ChartRenderer>);
static_assert(std::is_same_v<decltype(&orvtamo_render_calendar_image), cli::CalendarRenderer>);
static_assert(std::is_same_v<decltype(&orvtamo_render_page_pictures), cli::PagePicturesRenderer>);
static_assert(std::is_same_v<decltype(&orvtamo_render_week_image), cli::WeekRenderer>);
