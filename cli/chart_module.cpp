// The plug-in orvtamo-report loads for --chart (see chart_plugin.h): draws the
// charts with Qt on the offscreen platform unless the caller's environment
// names another, so that no display is needed.  Qt's own chatter (warnings
// about the platform or the runtime folder) is kept off standard error, which
// carries the program's one-line messages.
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

extern "C" bool orvtamo_write_chart_image(const report::History& history,
                                          const std::vector<std::string>& modeNames,
                                          const std::string& path, std::string& error) {
    qInstallMessageHandler(QuietMessages);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "orvtamo-report";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);

    QString message;
    const bool written = charts::SaveChartImage({history, modeNames}, QString::fromStdString(path),
                                                charts::kDefaultImageSize, message);
    error = message.toStdString();
    return written;
}
