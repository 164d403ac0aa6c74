// orvtamo-remind under a private session bus started here, with a stand-in
// of the freedesktop notification service written here: when today's goal
// is not met, one Notify call with the summary, the status line of
// orvtamo-report --today as the body and the action 開く, which, invoked,
// starts the window (a stand-in on PATH); no call when the goal is met;
// exit 1 with one line without a bus or without the service.
//
// The host file has 192 seconds of study today (the machine's day) and 700
// a day for the five days before for alice, nothing for bob: a goal of 10
// minutes is not met, one of 3 is.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QVariantMap>

#include "support/fixtures.h"
#include "support/host_file.h"
#include "support/host_script.h"

namespace {

namespace fs = std::filesystem;

// The stand-in: records each Notify and, once it has answered, closes the
// notification or invokes its action, as a user would.
class StandInNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
  public:
    struct Call {
        QString app, icon, summary, body;
        QStringList actions;
        QVariantMap hints;
    };
    std::vector<Call> calls;
    QString invoke;  // empty: close the notification; else invoke this action

  public slots:
    uint Notify(const QString& app, uint, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int) {
        calls.push_back({app, icon, summary, body, actions, hints});
        const uint id = 40 + static_cast<uint>(calls.size());
        QTimer::singleShot(100, this, [this, id] {
            if (invoke.isEmpty())
                emit NotificationClosed(id, 2);
            else
                emit ActionInvoked(id, invoke);
        });
        return id;
    }
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }

  signals:
    void ActionInvoked(uint id, const QString& key);
    void NotificationClosed(uint id, uint reason);
};

struct Outcome {
    int status = -1;
    QString out, err;
};

class Remind : public ::testing::Test {
  protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed (package dbus-daemon)";
        fs::create_directories(scratch / "bus");
        fs::create_directories(scratch / "bin");
        fs::create_directories(scratch / "home");
        daemon.setProgram(QStringLiteral("dbus-daemon"));
        daemon.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                             QStringLiteral("--print-address=1"),
                             QStringLiteral("--address=unix:tmpdir=") + Q(scratch / "bus")});
        daemon.start();
        ASSERT_TRUE(daemon.waitForStarted(5000)) << daemon.errorString().toStdString();
        QElapsedTimer clock;
        clock.start();
        while (!daemon.canReadLine() && clock.elapsed() < 10000) daemon.waitForReadyRead(100);
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        ASSERT_FALSE(address.isEmpty()) << daemon.readAllStandardError().toStdString();
        {
            QDBusConnection bus = QDBusConnection::connectToBus(address, kBusName);
            ASSERT_TRUE(bus.isConnected()) << bus.lastError().message().toStdString();
            ASSERT_TRUE(bus.registerObject(
                QStringLiteral("/org/freedesktop/Notifications"), &service,
                QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
            ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.Notifications")));
        }
        BuildDatabase();
        // The window's stand-in: says it was started, with its arguments.  The
        // line is written aside and renamed into place, so the file is never
        // seen before it holds it.
        const fs::path window = scratch / "bin" / "orvtamo";
        const std::string started = (scratch / "window-started").string();
        testsupport::writeFile(window, "#!/bin/sh\necho \"started $*\" > '" + started +
                                           ".part' && mv '" + started + ".part' '" + started +
                                           "'\n");
        fs::permissions(window, fs::perms::owner_all);
    }
    void TearDown() override {
        QDBusConnection::disconnectFromBus(kBusName);
        if (daemon.state() != QProcess::NotRunning) {
            daemon.terminate();
            if (!daemon.waitForFinished(5000)) daemon.kill();
            daemon.waitForFinished(5000);
        }
    }

    static QString Q(const fs::path& path) { return QString::fromStdString(path.string()); }

    // Today 00:01 and the five days before at 10:00, local time.
    void BuildDatabase() {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        auto at = [&](int days, int hour, int minute) {
            std::tm t = local;
            t.tm_mday += days;
            t.tm_hour = hour;
            t.tm_min = minute;
            t.tm_sec = 0;
            t.tm_isdst = -1;
            return static_cast<long long>(std::mktime(&t));
        };
        testsupport::HostScript db;
        db.user(1, "alice").user(2, "bob").log(10, 1, 103, 3);
        int did = 1;
        auto session = [&](long long start, int seconds) {
            db.session(did, 10, start, start + 600).answer(did, 1, seconds, 1, 0);
            ++did;
        };
        for (int d = -5; d <= -1; ++d) session(at(d, 10, 0), 700);
        session(at(0, 0, 1), 192);
        database = scratch / "host.db";
        testsupport::buildHostFile(db.sql(), database);
    }

    QStringList Options(int goal) const {
        return {QStringLiteral("--database"), Q(database),
                QStringLiteral("--user"),     QStringLiteral("alice"),
                QStringLiteral("--goal"),     QString::number(goal)};
    }

    // Runs `program` with `args` in a scratch home, on the private bus (or
    // on `busAddress`), serving the stand-in while it runs.
    Outcome Start(const QString& program, const QStringList& args, const QString& busAddress) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
        env.insert(QStringLiteral("HOME"), Q(scratch / "home"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), Q(scratch / "home" / "config"));
        env.insert(QStringLiteral("WINEPREFIX"), Q(scratch / "home" / "wine"));
        env.insert(QStringLiteral("PATH"), Q(scratch / "bin") + ":" + env.value("PATH"));
        env.remove(QStringLiteral("DISPLAY"));
        process.setProcessEnvironment(env);
        QEventLoop loop;
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        process.start(program, args);
        loop.exec();
        Outcome run;
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
            return run;
        }
        run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }
    Outcome RunRemind(const QStringList& args) {
        return Start(QStringLiteral(ORV_REMIND_CLI), args, address);
    }

    static constexpr const char* kBusName = "orvtamo-remind-test";
    testsupport::TempDir scratch;
    QProcess daemon;
    QString address;
    StandInNotifications service;
    fs::path database;
};

TEST_F(Remind, NotMetShowsTheStatusAndClosesWithTheNotification) {
    // The body is what orvtamo-report --today prints for the same options.
    const Outcome today = Start(QStringLiteral(ORV_REPORT_CLI),
                                QStringList{QStringLiteral("--today")} << Options(10), address);
    ASSERT_EQ(today.status, 3) << today.err.toStdString();
    EXPECT_EQ(today.out.toStdString(),
              "今日 3分12秒／目標 10分（あと 6分48秒）・連続 5 日（今日達成で 6 日）\n");

    const Outcome run = RunRemind(Options(10));
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QString());
    EXPECT_EQ(run.err, QString());
    ASSERT_EQ(service.calls.size(), 1u);
    const StandInNotifications::Call& call = service.calls[0];
    EXPECT_EQ(call.app, QStringLiteral("OrvTamo"));
    EXPECT_EQ(call.icon, QStringLiteral("orvtamo"));
    EXPECT_EQ(call.summary, QStringLiteral("今日の学習目標にまだ届いていません"));
    EXPECT_EQ(call.body + "\n", today.out);
    EXPECT_EQ(call.actions, (QStringList{QStringLiteral("open"), QStringLiteral("開く")}));
    EXPECT_EQ(call.hints.value(QStringLiteral("desktop-entry")).toString(),
              QStringLiteral("orvtamo"));
    EXPECT_FALSE(fs::exists(scratch / "window-started"));

    // Without a goal, no study today would be reminded of: there is some.
    const Outcome noGoal = RunRemind(Options(0));
    EXPECT_EQ(noGoal.status, 0) << noGoal.err.toStdString();
    EXPECT_EQ(service.calls.size(), 1u);
    // Without a goal and without study today, the summary says so.
    const Outcome bob =
        RunRemind({QStringLiteral("--database"), Q(database), QStringLiteral("--user"),
                   QStringLiteral("bob"), QStringLiteral("--goal"), QStringLiteral("0")});
    EXPECT_EQ(bob.status, 0) << bob.err.toStdString();
    ASSERT_EQ(service.calls.size(), 2u);
    EXPECT_EQ(service.calls[1].summary, QStringLiteral("今日はまだ学習していません"));
    EXPECT_EQ(service.calls[1].body,
              QStringLiteral("今日 0秒／目標なし・連続 0 日（今日学習で 1 日）"));
}

TEST_F(Remind, TheActionStartsTheWindow) {
    service.invoke = QStringLiteral("open");
    const Outcome run = RunRemind(Options(10));
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    ASSERT_EQ(service.calls.size(), 1u);
    QElapsedTimer clock;
    clock.start();
    while (!fs::exists(scratch / "window-started") && clock.elapsed() < 10000) QThread::msleep(50);
    EXPECT_EQ(testsupport::readFile(scratch / "window-started"), "started \n");
}

TEST_F(Remind, MetSaysNothing) {
    const Outcome run = RunRemind(Options(3));
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QString());
    EXPECT_EQ(run.err, QString());
    EXPECT_TRUE(service.calls.empty());
}

TEST_F(Remind, FailsInOneLineWithoutABusOrAService) {
    const Outcome noBus = Start(QStringLiteral(ORV_REMIND_CLI), Options(10),
                                QStringLiteral("unix:path=") + Q(scratch / "no-bus"));
    EXPECT_EQ(noBus.status, 1);
    EXPECT_TRUE(noBus.err.startsWith(QStringLiteral("orvtamo-remind: no session bus")))
        << noBus.err.toStdString();
    EXPECT_EQ(noBus.err.count(QLatin1Char('\n')), 1) << noBus.err.toStdString();

    QDBusConnection bus(kBusName);
    ASSERT_TRUE(bus.unregisterService(QStringLiteral("org.freedesktop.Notifications")));
    const Outcome noService = RunRemind(Options(10));
    EXPECT_EQ(noService.status, 1);
    EXPECT_TRUE(noService.err.startsWith(
        QStringLiteral("orvtamo-remind: no notification service on the session bus")))
        << noService.err.toStdString();
    EXPECT_EQ(noService.err.count(QLatin1Char('\n')), 1) << noService.err.toStdString();
    EXPECT_TRUE(service.calls.empty());

    // A failure of the status is orvtamo-report's own line.
    const Outcome badUser = RunRemind({QStringLiteral("--database"), Q(database),
                                       QStringLiteral("--user"), QStringLiteral("nobody")});
    EXPECT_EQ(badUser.status, 2);
    EXPECT_TRUE(badUser.err.startsWith(QStringLiteral("orvtamo-report: ")))
        << badUser.err.toStdString();
    EXPECT_EQ(badUser.err.count(QLatin1Char('\n')), 1);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "remind_test.moc"
