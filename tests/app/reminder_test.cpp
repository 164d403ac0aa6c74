// The reminder's switch: the drop-in's time read and written, and the
// systemctl --user steps run, against a stand-in systemctl that logs its
// arguments (never the real one: the user's own systemd is not touched) in a
// scratch configuration folder.  Without a user manager, nothing is run and
// the message says what to run.
#include "app/reminder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/fixtures.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

TEST(Reminder, DropInTimeRoundTrip) {
    EXPECT_EQ(app::reminderTimeText({7, 5}), "07:05");
    EXPECT_EQ(app::parseReminderDropIn(app::reminderDropIn({21, 30})), (app::ReminderTime{21, 30}));
    // The last OnCalendar line decides, an hour without its leading zero and a time without
    // seconds are accepted, and a word such as daily or an hour of 25 gives no time.
    const struct {
        const char* text;
        std::optional<app::ReminderTime> time;
    } cases[] = {
        {"[Timer]\nOnCalendar=\nOnCalendar=*-*-* 6:45\n", app::ReminderTime{6, 45}},
        {"[Timer]\nOnCalendar=*-*-* 19:00:00\nOnCalendar=*-*-* 22:15:00\n",
         app::ReminderTime{22, 15}},
        {"[Timer]\nOnCalendar=daily\n", std::nullopt},
        {"[Timer]\nOnCalendar=*-*-* 25:00:00\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(app::parseReminderDropIn(c.text), c.time) << c.text;
}

class ReminderSwitch : public ::testing::Test {
  protected:
    // A systemctl that logs "$*" and fails `failing` with a message.
    std::string StandIn(const std::string& failing = "") {
        const fs::path script = dir / "systemctl";
        // The call is logged before the case is reached, so a failing step appears in the log too.
        // The case looks at $2 because $1 is --user. With nothing set to fail, the pattern is the
        // word never, which matches none of the steps run here. The answer to is-enabled depends
        // on whether a file named enabled exists in the scratch folder.
        testsupport::writeFile(script, "#!/bin/sh\necho \"$*\" >> '" + log().string() +
                                           "'\n"
                                           "case \"$2\" in\n  " +
                                           (failing.empty() ? "never" : failing) +
                                           ") echo 'Failed to do it: no such unit' >&2; exit 1;;\n"
                                           "  is-enabled) [ -f '" +
                                           (dir / "enabled").string() +
                                           "' ] || exit 1;;\nesac\nexit 0\n");
        // Without its execute permission the script could not be started as a program.
        fs::permissions(script, fs::perms::owner_all);
        return script.string();
    }
    fs::path log() const { return dir / "log"; }
    // A missing log reads as empty text, so it can be asked for before anything has run.
    std::string Log() const { return fs::exists(log()) ? testsupport::readFile(log()) : ""; }
    // GoogleTest builds a new fixture for each test, so the log, the enabled file and the
    // configuration do not carry over.
    TempDir dir;
};

TEST_F(ReminderSwitch, OnWritesTheTimeAndEnablesTheTimer) {
    const app::ReminderSwitch reminder(StandIn(), (dir / "config").string());
    EXPECT_EQ(reminder.dropInPath(),
              (dir / "config/systemd/user/orvtamo-remind.timer.d/time.conf").string());
    // No drop-in has been written yet, so the default time is returned.
    EXPECT_EQ(reminder.time(), (app::ReminderTime{20, 0})) << "the timer's own";
    EXPECT_TRUE(reminder.available());
    EXPECT_FALSE(reminder.enabled());
    testsupport::writeFile(dir / "enabled", "");
    EXPECT_TRUE(reminder.enabled());
    // Drops the calls logged by available and enabled, so that the comparison below sees just
    // those of turnOn.
    fs::remove(log());

    std::string error;
    ASSERT_TRUE(reminder.turnOn({21, 30}, error)) << error;
    EXPECT_EQ(testsupport::readFile(reminder.dropInPath()),
              "# Written by OrvTamo's study calendar: the time of the daily reminder.\n"
              "[Timer]\nOnCalendar=\nOnCalendar=*-*-* 21:30:00\n");
    EXPECT_EQ(reminder.time(), (app::ReminderTime{21, 30}));
    // The order matters: the user manager is asked for first, daemon-reload makes systemd read the
    // new drop-in before the timer is enabled, and the restart gives the new time to a timer that
    // was already running, which enable --now would leave as it was.
    EXPECT_EQ(Log(),
              "--user show-environment\n--user daemon-reload\n"
              "--user enable --now orvtamo-remind.timer\n--user restart orvtamo-remind.timer\n");

    fs::remove(log());
    ASSERT_TRUE(reminder.turnOff(error)) << error;
    EXPECT_EQ(Log(), "--user show-environment\n--user disable --now orvtamo-remind.timer\n");
    // Turning off leaves the drop-in in place, so the chosen time can still be read.
    EXPECT_EQ(reminder.time(), (app::ReminderTime{21, 30})) << "kept for the next time";
}

TEST_F(ReminderSwitch, AFailedStepIsOneLine) {
    // Just the enable step fails here; show-environment and daemon-reload before it succeed.
    const app::ReminderSwitch reminder(StandIn("enable"), (dir / "config").string());
    std::string error;
    EXPECT_FALSE(reminder.turnOn({8, 0}, error));
    EXPECT_EQ(error, "systemctl --user enable failed: Failed to do it: no such unit");
    EXPECT_EQ(Log().find("restart"), std::string::npos) << "nothing after the failed step";
}

TEST_F(ReminderSwitch, WithoutAUserManagerSaysWhatToRun) {
    // Nothing is created at this path, so systemctl cannot be started, which stands for a system
    // without a user manager.
    const app::ReminderSwitch reminder((dir / "no-systemctl").string(), (dir / "config").string());
    EXPECT_FALSE(reminder.available());
    EXPECT_FALSE(reminder.enabled());
    std::string error;
    EXPECT_FALSE(reminder.turnOn({21, 5}, error));
    EXPECT_NE(error.find("systemctl --user enable --now orvtamo-remind.timer"), std::string::npos)
        << error;
    // The message also offers a crontab schedule, which puts the minute before the hour and has no
    // leading zero: 21:05 becomes 5 21.
    EXPECT_NE(error.find("5 21 * * * "), std::string::npos) << error;
    // A false result from turnOn therefore does not mean that nothing changed on disk.
    EXPECT_EQ(reminder.time(), (app::ReminderTime{21, 5})) << "the time is still written";
    EXPECT_FALSE(reminder.turnOff(error));
    EXPECT_NE(error.find("systemctl --user disable --now orvtamo-remind.timer"), std::string::npos)
        << error;
}

}  // namespace
