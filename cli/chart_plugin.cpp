// The chart plug-in, orvtamo-report-charts.so, which orvtamo-report loads
// for --chart (chart_loader.h): draws the charts with Qt on the offscreen
// platform unless the caller's environment names another, so that no display
// is needed, into memory; the program writes the bytes where they go.
// Besides the drawing entry it exports its version, which the loader checks
// first (chart_plugin.h).  Qt's own chatter (warnings
// about the platform or the runtime folder) is kept off standard error, which
// carries the program's one-line messages.
#include "cli/chart_plugin.h"

#include <cstdio>
#include <string>
#include <vector>

#include <QApplication>
#include <QByteArray>

#include "charts/history_charts.h"

namespace {

void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

}  // namespace

extern "C" const char* orvtamo_chart_plugin_version() { return cli::kChartPluginVersion; }

extern "C" bool orvtamo_render_chart_image(const report::History& history,
                                           const std::vector<std::string>& modeNames, bool svg,
                                           std::string& bytes, std::string& error) {
    qInstallMessageHandler(QuietMessages);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "orvtamo-report";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);

    QString message;
    QByteArray image;
    const bool drawn = charts::RenderChartImage(
        {history, modeNames}, svg ? charts::ImageFormat::Svg : charts::ImageFormat::Png,
        charts::kDefaultImageSize, image, message);
    bytes = image.toStdString();
    error = message.toStdString();
    return drawn;
}
