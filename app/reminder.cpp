// ReminderSwitch: the drop-in written by the one rule of output files, and
// systemctl run with posix_spawnp, its output gathered through a pipe.
#include "app/reminder.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <regex>
#include <sstream>

#include "app/paths.h"
#include "files/replace_file.h"

// Stores the reminder's time in a systemd drop-in and switches the timer by running systemctl.
// turnOn writes the file, checks available and then runs its steps; every systemctl call goes
// through run. time reads the file back with parseReminderDropIn, so what reminderDropIn writes
// must keep matching that parser's pattern. Nothing about the timer is cached: each question opens
// the file or starts systemctl anew.
extern char** environ;

namespace app {
namespace {

// Blank output gives an empty string, and the callers then leave the reason out of their message.
std::string firstLine(const std::string& text) {
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos) return {};
    return text.substr(start, text.find_first_of("\r\n", start) - start);
}

}  // namespace

std::string reminderTimeText(const ReminderTime& time) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", time.hour, time.minute);
    return text;
}

std::optional<ReminderTime> parseReminderDropIn(const std::string& text) {
    // The hour may have one digit, the minute needs two, and seconds are accepted but dropped. The
    // bare "OnCalendar=" line does not match.
    static const std::regex line(
        R"(^\s*OnCalendar\s*=\s*\*-\*-\*\s+([0-9]{1,2}):([0-9]{2})(:[0-9]{2})?\s*$)");
    std::optional<ReminderTime> found;
    std::istringstream in(text);
    for (std::string row; std::getline(in, row);) {
        std::smatch m;
        if (!std::regex_match(row, m, line)) continue;
        const int hour = std::stoi(m[1]), minute = std::stoi(m[2]);
        // A later valid row replaces an earlier one, while an out-of-range row such as 24:00
        // leaves the last good time in place.
        if (hour < 24 && minute < 60) found = ReminderTime{hour, minute};
    }
    return found;
}

std::string reminderDropIn(const ReminderTime& time) {
    // The empty OnCalendar= clears the timer's own schedule. systemd adds calendar entries up, so
    // without it the reminder would also fire at the time the timer came with.
    return "# Written by OrvTamo's study calendar: the time of the daily reminder.\n"
           "[Timer]\n"
           "OnCalendar=\n"
           "OnCalendar=*-*-* " +
           reminderTimeText(time) + ":00\n";
}

ReminderSwitch::ReminderSwitch(std::string systemctl, std::string configHome)
    : systemctl_(std::move(systemctl)),
      configHome_(configHome.empty() ? userConfigHome() : std::move(configHome)) {
    if (configHome_.back() != '/') configHome_ += '/';
}

std::string ReminderSwitch::dropInPath() const {
    return configHome_ + "systemd/user/" + kReminderTimer + ".d/time.conf";
}

ReminderTime ReminderSwitch::time() const {
    std::FILE* f = std::fopen(dropInPath().c_str(), "r");
    if (!f) return {};
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);
    return parseReminderDropIn(text).value_or(ReminderTime{});
}

int ReminderSwitch::run(const std::vector<std::string>& args, std::string* output) const {
    std::vector<std::string> words = {systemctl_, "--user"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    int pipeFds[2];
    // O_CLOEXEC keeps the pipe's own descriptors out of the started program; the copies made at 1
    // and 2 lack the flag and survive the exec.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    std::string gathered;
    if (spawned == 0) {
        char buffer[4096];
        // End of file arrives only because the parent's write end is already closed. The pipe is
        // drained before waitpid, since a child that filled it would block while the parent waited
        // for its exit.
        for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
            if (n < 0) {
                if (errno == EINTR) continue;
                break;
            }
            gathered.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(pipeFds[0]);
    if (output) *output = gathered;
    if (spawned != 0) return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    // A child ended by a signal has no exit status and yields -1, like one that never started; the
    // callers only compare with 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool ReminderSwitch::available() const { return run({"show-environment"}) == 0; }

bool ReminderSwitch::enabled() const { return run({"is-enabled", kReminderTimer}) == 0; }

bool ReminderSwitch::turnOn(const ReminderTime& time, std::string& error) const {
    const std::string path = dropInPath();
    if (!makeDirectories(path.substr(0, path.rfind('/')))) {
        error = "cannot make the folder of " + path;
        return false;
    }
    // The time is stored before systemctl is tried, so it is kept when no user manager answers,
    // and manualSteps can name the file.
    if (!files::replaceFileContents(path, reminderDropIn(time), &error)) return false;
    if (!available()) {
        error = manualSteps(time, true);
        return false;
    }
    // daemon-reload comes first so that the manager reads the new drop-in. restart comes last
    // because enable --now does not restart a timer that is already active.
    for (const std::vector<std::string>& step : {std::vector<std::string>{"daemon-reload"},
                                                 {"enable", "--now", kReminderTimer},
                                                 {"restart", kReminderTimer}}) {
        std::string output;
        if (run(step, &output) != 0) {
            error = "systemctl --user " + step.front() + " failed";
            if (const std::string reason = firstLine(output); !reason.empty())
                error += ": " + reason;
            return false;
        }
    }
    return true;
}

bool ReminderSwitch::turnOff(std::string& error) const {
    if (!available()) {
        error = manualSteps({}, false);
        return false;
    }
    std::string output;
    if (run({"disable", "--now", kReminderTimer}, &output) != 0) {
        error = "systemctl --user disable failed";
        if (const std::string reason = firstLine(output); !reason.empty()) error += ": " + reason;
        return false;
    }
    return true;
}

std::string ReminderSwitch::manualSteps(const ReminderTime& time, bool on) const {
    if (!on)
        return "systemctl --user が使えないため、お知らせを止められませんでした。"
               "systemd のユーザーセッションでは次を実行してください：\n"
               "systemctl --user disable --now " +
               std::string(kReminderTimer) +
               "\ncron で設定した場合は、crontab -e でその行を消してください。";
    char cron[160];
    // cron wants the minute before the hour, so 20:05 gives "5 20 * * *". $(id -u) stays literal
    // here and is expanded by the shell that cron starts.
    std::snprintf(cron, sizeof cron,
                  "%d %d * * * DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/$(id -u)/bus %s",
                  time.minute, time.hour, kReminderProgram);
    return "systemctl --user が使えないため、お知らせを設定できませんでした"
           "（時刻は " +
           dropInPath() +
           " に書きました）。systemd のユーザーセッションでは次を実行してください：\n"
           "systemctl --user daemon-reload\n"
           "systemctl --user enable --now " +
           std::string(kReminderTimer) +
           "\nsystemd がない場合は、crontab -e で次の行を加えてください：\n" + cron;
}

}  // namespace app
