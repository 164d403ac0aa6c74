// The evening reminder's switch: the systemd user timer orvtamo-remind.timer
// (installed with the programs, daily at 20:00 local time) and the time the
// user chose for it, kept in a drop-in of the user's own systemd folder:
//
//   $XDG_CONFIG_HOME/systemd/user/orvtamo-remind.timer.d/time.conf
//
// which replaces the timer's OnCalendar with "*-*-* HH:MM:00".  Turning it
// on writes the drop-in (by the rule of files/replace_file.h), then runs
// `systemctl --user daemon-reload`, `enable --now` and `restart` of the
// timer; turning it off runs `disable --now` and keeps the drop-in, so the
// time stays for the next time.  Where systemctl cannot reach a user
// manager (no systemd, a session without one), nothing is run and the
// caller is told what the user can run instead (manualSteps).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace app {

inline constexpr const char* kReminderTimer = "orvtamo-remind.timer";
inline constexpr const char* kReminderProgram = "orvtamo-remind";

struct ReminderTime {
    int hour = 20;
    int minute = 0;
    bool operator==(const ReminderTime&) const = default;
};

// "HH:MM".
std::string reminderTimeText(const ReminderTime& time);
// The time of a drop-in's last "OnCalendar=*-*-* HH:MM[:SS]" line; nothing
// when it has no such line.
std::optional<ReminderTime> parseReminderDropIn(const std::string& text);
// The drop-in for `time`.
std::string reminderDropIn(const ReminderTime& time);

class ReminderSwitch {
  public:
    // `systemctl` is the program run (a name looked up in PATH, or a path);
    // `configHome` the folder holding systemd/user/ (default:
    // userConfigHome()).  Tests hand both.
    explicit ReminderSwitch(std::string systemctl = "systemctl", std::string configHome = "");

    std::string dropInPath() const;
    // The time in the drop-in, else the timer's own 20:00.
    ReminderTime time() const;
    // Whether `systemctl --user` reaches a user manager.
    bool available() const;
    // Whether the timer is enabled; false when systemctl is not available.
    bool enabled() const;

    // Turns the reminder on at `time`, or off.  False with one line in
    // `error` when a step failed; when systemctl is not available the
    // drop-in is still written (on) and `error` says what to run
    // (manualSteps).
    bool turnOn(const ReminderTime& time, std::string& error) const;
    bool turnOff(std::string& error) const;

    // What to run by hand, in Japanese, to turn the reminder on at `time`
    // (or off), with systemd's user manager or, without one, from cron.
    std::string manualSteps(const ReminderTime& time, bool on) const;

  private:
    // Runs systemctl --user with `args`; its exit status (-1: not started)
    // and what it wrote to standard output and error.
    int run(const std::vector<std::string>& args, std::string* output = nullptr) const;

    std::string systemctl_;
    std::string configHome_;
};

}  // namespace app
