// orvtamo-remind: the evening reminder of the daily study goal.
//
//   orvtamo-remind [OPTION...]
//
// Asks `orvtamo-report --today --json` (beside this program, else on PATH)
// for today's status, passing the options on (--database, --user, --uid,
// --scope, --set, --sid, --goal, --rest-days, --settings), so the status is
// the report's own and the user and goal are found as orvtamo-report finds
// them.  When the goal is met it says nothing and exits 0.  When it is not,
// it shows a desktop notification through the freedesktop notification
// service on the session bus (summary, the status line as the body, an
// action 開く that starts the window, orvtamo, beside this program or on
// PATH) and waits until the notification is closed or acted on (at most 15
// minutes).  Exit status: 0 done; 1 no session bus, no notification service,
// orvtamo-report or the window could not be run or failed; 2 a usage error
// in the options passed on.  Every error is one line on standard error.
//
// Run daily by the systemd user timer orvtamo-remind.timer (see app/reminder.h).
#include <cstdio>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>
#include <QVariantMap>

#include "app/exit_status.h"
#include "app/reminder.h"
#include "model/program.h"

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
constexpr const char* kOpenAction = "open";
constexpr int kWaitMilliseconds = 15 * 60 * 1000;

using enum app::ExitStatus;

void PrintError(const QString& message) {
    std::fprintf(stderr, "%s: %s\n", app::kReminderProgram, message.toUtf8().constData());
}

// A program of the package: beside this one, else by its name on PATH.
QString Sibling(const QString& name) {
    const QFileInfo beside(QCoreApplication::applicationDirPath() + QLatin1Char('/') + name);
    return beside.isFile() && beside.isExecutable() ? beside.filePath() : name;
}

// The first line of a program's error output, without the line end.
QString FirstLine(const QByteArray& bytes) {
    const QString text = QString::fromUtf8(bytes).trimmed();
    return text.section(QLatin1Char('\n'), 0, 0);
}

// Waits for the notification's end: its action (which starts the window)
// or its closing.
class Waiter : public QObject {
    Q_OBJECT
  public:
    void setId(uint id) { id_ = id; }
    int status = kOk;

  public slots:
    void actionInvoked(uint id, const QString& key) {
        if (id != id_) return;
        if (key == QLatin1String(kOpenAction) || key == QLatin1String("default")) {
            const QString window = Sibling(QString::fromUtf8(model::kProgramName));
            if (!QProcess::startDetached(window, {})) {
                PrintError(QStringLiteral("cannot start the window (%1)").arg(window));
                status = kFailure;
            }
        }
        QCoreApplication::quit();
    }
    void notificationClosed(uint id, uint) {
        if (id == id_) QCoreApplication::quit();
    }

  private:
    uint id_ = 0;
};

const char* const kHelp =
    "Usage: orvtamo-remind [OPTION...]\n"
    "Shows a desktop notification when today's study has not met the daily goal.\n"
    "The options are orvtamo-report's for --today: --database FILE, --user NAME,\n"
    "--uid N, --scope all|smart|set, --set PATH, --sid N, --goal MINUTES,\n"
    "--rest-days N, --settings FILE.\n"
    "Exit status: 0 done (goal met, or the notification shown); 1 no session bus,\n"
    "no notification service, or a program could not be run; 2 usage error.\n";

// Shows the notification `summary` / `body` and waits for the user's answer
// (or kWaitMilliseconds); the program's exit status.
int Notify(QCoreApplication& app, QDBusConnection& bus, const QString& summary,
           const QString& body) {
    QDBusMessage notify =
        QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                       QString::fromLatin1(kInterface), QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QString::fromUtf8(model::kProgramName));
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(1));
    notify << QStringLiteral("OrvTamo") << 0u << QStringLiteral("orvtamo") << summary << body
           << QStringList{QString::fromLatin1(kOpenAction), QStringLiteral("開く")} << hints << -1;
    // Listening before the call: the service may close the notification
    // before the call returns (the signals wait in the queue until then).
    Waiter waiter;
    bus.connect(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                QString::fromLatin1(kInterface), QStringLiteral("ActionInvoked"), &waiter,
                SLOT(actionInvoked(uint, QString)));
    bus.connect(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                QString::fromLatin1(kInterface), QStringLiteral("NotificationClosed"), &waiter,
                SLOT(notificationClosed(uint, uint)));
    const QDBusMessage reply = bus.call(notify, QDBus::Block, 25000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        PrintError(QStringLiteral("no notification service on the session bus (%1): %2")
                       .arg(QString::fromLatin1(kService), reply.errorMessage()));
        return kFailure;
    }
    waiter.setId(reply.arguments().constFirst().toUInt());
    QTimer::singleShot(kWaitMilliseconds, &app, &QCoreApplication::quit);
    app.exec();
    return waiter.status;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList options = app.arguments().mid(1);
    if (options == QStringList{QStringLiteral("--help")} ||
        options == QStringList{QStringLiteral("-h")}) {
        std::fputs(kHelp, stdout);
        return std::fflush(stdout) == 0 ? kOk : kFailure;
    }
    if (options == QStringList{QStringLiteral("--version")}) {
        std::printf("%s %s\n", app::kReminderProgram, ORV_VERSION);
        return std::fflush(stdout) == 0 ? kOk : kFailure;
    }

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        const QString why = bus.lastError().message();
        PrintError(QStringLiteral("no session bus") + (why.isEmpty() ? QString() : ": " + why));
        return kFailure;
    }

    // Today's status, as orvtamo-report --today gives it.
    QProcess report;
    report.setProgram(Sibling(QStringLiteral("orvtamo-report")));
    report.setArguments(QStringList{QStringLiteral("--today"), QStringLiteral("--json")} + options);
    report.setStandardInputFile(QProcess::nullDevice());
    report.start();
    if (!report.waitForFinished(-1) || report.exitStatus() != QProcess::NormalExit) {
        PrintError(QStringLiteral("cannot run %1: %2").arg(report.program(), report.errorString()));
        return kFailure;
    }
    const int reported = report.exitCode();
    if (reported == kOk) return kOk;  // the goal is met: nothing to say
    if (reported != kGoalNotMet) {
        const QString line = FirstLine(report.readAllStandardError());
        std::fprintf(
            stderr, "%s\n",
            (line.isEmpty()
                 ? QStringLiteral("%1: %2 failed").arg(app::kReminderProgram, report.program())
                 : line)
                .toUtf8()
                .constData());
        return reported == kUsage ? kUsage : kFailure;
    }
    const QJsonObject status = QJsonDocument::fromJson(report.readAllStandardOutput()).object();
    const QString body = status.value(QStringLiteral("line")).toString();
    if (body.isEmpty()) {
        PrintError(QStringLiteral("%1 gave no status").arg(report.program()));
        return kFailure;
    }
    const QString summary = status.value(QStringLiteral("goal_min")).toInt() > 0
                                ? QStringLiteral("今日の学習目標にまだ届いていません")
                                : QStringLiteral("今日はまだ学習していません");

    return Notify(app, bus, summary, body);
}

#include "remind_main.moc"
