// orvtamo-report: the study report on the command line.
//
//   orvtamo-report [--database FILE] [--user NAME | --uid N]
//                  [--from TIME] [--to TIME] [--preset NAME]
//                  [--scope all|smart|set] [--set PATH | --sid N]
//                  [--include-unlearned | --exclude-unlearned]
//                  [--crlf] [--verbose] [--list-users] [--list-sets]
//                  [--html | --json[=pretty]] [--record-copy] [--settings FILE]
//                  [--series FILE] [--chart FILE.png|FILE.svg]
//                  [--step day|week|month|auto]
//                  [--calendar FILE.csv|FILE.png|FILE.svg] [--goal MINUTES]
//
// The period starts as the preset (default last24h) computed at the present
// moment; --from and --to then replace its start and its end.  TIME is
// YYYY-MM-DD, YYYY-MM-DD HH:MM or YYYY-MM-DD HH:MM:SS in local time (missing
// fields are 0), or @SECONDS since the epoch.  --user picks the first user,
// in the table's order, whose name begins with NAME, ignoring the case of
// ASCII letters.  The report goes to standard output with LF line ends (CR LF
// with --crlf); the analysis's diagnostic lines go to standard error with
// --verbose and nowhere otherwise.  --series also writes the study history
// between the period's two moments as CSV to FILE (replaced whole, never
// left half written), at the local-time boundaries of --step (default auto);
// --chart draws the same history as three charts in one PNG or SVG picture,
// with no display needed (see chart_loader.h).  --calendar writes the study
// calendar of the period, one row per local day, as CSV (report/calendar.h),
// with the daily goal of --goal or else of the settings file.  Each file is
// written by the rule of app/replace_file.h (a FIFO or a device is written
// into); "-" names standard output (for --chart a PNG picture), which then
// carries that output instead of the report, and only one output may name it.
//
// Without --database, the database is the one the host program names in its
// registry (config\database-path in the Wine prefix of $WINEPREFIX or
// ~/.wine); without --user or --uid, the user is found by the host's current
// user name (settings\1\user-name) with the rule of --user; --scope set
// without --set or --sid takes the host's last-used set (config\last-section).
//
// Sharing, as the window's "クリップボードにコピー" does: --html writes the
// text the window puts on the clipboard (the report in CR LF lines between
// a "<pre>" and a "</pre>" line, after the link line) instead of the bare
// report.  --from last-copy starts the period at the newest entry of the
// window's copy-time history (a usage error when it is empty);
// --record-copy, once the report is written, records the period's end at
// the front of that history, as answering Yes in the window does, and
// saves the settings file (a failed save is a failure and leaves the old
// file whole).  Both use option.ini where the window finds it (see
// app/paths.h), or the file named by --settings; a settings file that
// exists but cannot be read (a folder) fails either, before any output.
//
// --json writes, instead of the report, the report's figures as one JSON
// object (docs/report.schema.json) on one line, --json=pretty indented.
//
// Exit status: 0 done; 1 the database cannot be opened, has none of the
// host's tables, or the analysis failed; 2 usage error.  Every error is one
// line on standard error.
#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/replace_file.h"
#include "app/startup.h"
#include "cli/chart_loader.h"
#include "db/query.h"
#include "db/sqliteplus.h"
#include "model/model.h"
#include "model/schema.h"
#include "report/calendar.h"
#include "report/clipboard.h"
#include "report/history.h"
#include "report/period.h"
#include "report/report.h"

namespace {

constexpr const char* kProgram = "orvtamo-report";
constexpr const char* kTimeForms =
    " (use YYYY-MM-DD, YYYY-MM-DD HH:MM, YYYY-MM-DD HH:MM:SS or @SECONDS)";

enum ExitCode { kOk = 0, kFailure = 1, kUsage = 2 };

class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The settings file exists but cannot be read: exit 1.
class SettingsError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

const std::map<std::string, report::PeriodPreset> kPresets = {
    {"last24h", report::PeriodPreset::Last24Hours},
    {"last48h", report::PeriodPreset::Last48Hours},
    {"last-week", report::PeriodPreset::Last1Week},
    {"last-2-weeks", report::PeriodPreset::Last2Weeks},
    {"today", report::PeriodPreset::Today},
    {"yesterday", report::PeriodPreset::Yesterday},
    {"this-week", report::PeriodPreset::ThisWeek},
    {"previous-week", report::PeriodPreset::PreviousWeek},
    {"this-month", report::PeriodPreset::ThisMonth},
    {"previous-month", report::PeriodPreset::PreviousMonth},
    {"this-year", report::PeriodPreset::ThisYear},
    {"previous-year", report::PeriodPreset::PreviousYear},
};

bool ParseNumber(std::string_view text, int& out) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && ptr == text.data() + text.size();
}

// A moment given on the command line; nothing when the text is not one of
// the accepted forms or names a date or time that does not exist.
std::optional<int64_t> ParseTime(const std::string& text) {
    if (!text.empty() && text[0] == '@') {
        std::string_view digits(text.data() + 1, text.size() - 1);
        int64_t value = 0;
        auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (ec != std::errc() || ptr != digits.data() + digits.size()) return std::nullopt;
        return value;
    }
    // YYYY-MM-DD[ HH:MM[:SS]]
    if (text.size() != 10 && text.size() != 16 && text.size() != 19) return std::nullopt;
    std::string_view s(text);
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (s[4] != '-' || s[7] != '-') return std::nullopt;
    if (!ParseNumber(s.substr(0, 4), year) || !ParseNumber(s.substr(5, 2), month) ||
        !ParseNumber(s.substr(8, 2), day))
        return std::nullopt;
    if (s.size() >= 16) {
        if (s[10] != ' ' || s[13] != ':') return std::nullopt;
        if (!ParseNumber(s.substr(11, 2), hour) || !ParseNumber(s.substr(14, 2), minute))
            return std::nullopt;
    }
    if (s.size() == 19) {
        if (s[16] != ':' || !ParseNumber(s.substr(17, 2), second)) return std::nullopt;
    }
    std::time_t t =
        static_cast<std::time_t>(report::MakeLocalTime(year, month, day, hour, minute, second));
    // mktime normalises 2026-02-30 to 2 March, and -1 may be an error or
    // the moment one second before the epoch: the round trip decides.
    std::tm back{};
    if (!localtime_r(&t, &back)) return std::nullopt;
    if (back.tm_year != year - 1900 || back.tm_mon != month - 1 || back.tm_mday != day ||
        back.tm_hour != hour || back.tm_min != minute || back.tm_sec != second)
        return std::nullopt;
    return static_cast<int64_t>(t);
}

bool StartsWithIgnoringCase(const std::string& text, const std::string& prefix) {
    if (prefix.size() > text.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
        if (fold(text[i]) != fold(prefix[i])) return false;
    }
    return true;
}

int32_t ResolveUser(const sqliteplus::StatementPtr& db, const std::string& name) {
    for (int32_t id : model::listUserIds(db))
        if (StartsWithIgnoringCase(model::getUserName(db, id), name)) return id;
    throw UsageError("no user whose name begins with \"" + name + "\"");
}

void ListUsers(const sqliteplus::StatementPtr& db) {
    for (int32_t uid : model::listUserIds(db))
        std::printf("%d\t%s\n", uid, model::getUserName(db, uid).c_str());
}

void ListSets(const sqliteplus::StatementPtr& db) {
    std::vector<int32_t> sets;
    sqliteplus::getSqlIntList(db, sets, "SELECT eid FROM element_info WHERE type=%d ORDER BY eid",
                              static_cast<int32_t>(schema::ElementKind::QuestionSet));
    for (int32_t eid : sets) {
        std::string path;
        if (!model::getElementPath(db, eid, path)) path.clear();
        std::printf("%d\t%s\n", eid, path.c_str());
    }
}

std::string WithLineEnds(const std::string& report, bool crlf) {
    if (crlf) return report;
    std::string out;
    out.reserve(report.size());
    for (std::size_t i = 0; i < report.size(); ++i) {
        if (report[i] == '\r' && i + 1 < report.size() && report[i + 1] == '\n') continue;
        out += report[i];
    }
    return out;
}

// Whether the database holds none of the host's tables: another program's
// database, which would otherwise give a report of zeros that looks like a
// real one.  (A host database that lacks some table is the analysis's to
// report.)
bool HasNoHostTable(const sqliteplus::StatementPtr& db) {
    for (const char* table : schema::kTables) {
        if (sqliteplus::tryGetSqlInt(db,
                                     "SELECT count(*) FROM sqlite_master WHERE type='table' AND "
                                     "name='%s' COLLATE NOCASE",
                                     table) != 0)
            return false;
    }
    return true;
}

void PrintError(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
}

// The copy-time history, newest first, of the settings file
// (`settingsFile`, or where the window keeps it).  Throws SettingsError when
// the file cannot be read.
std::vector<int32_t> LoadCopyHistory(app::AppContext& host,
                                     const std::optional<std::string>& settingsFile) {
    if (!host.loadSettings(settingsFile)) throw SettingsError(host.settings.lastReadError());
    return report::CopyHistoryFromSlots(host.settings.copyTimeHistoryValues());
}

// Records `periodEnd` in the history of the settings file as the window's
// copy does, read afresh just before, and saves the file.  On failure the
// old file stays as it was and `error` says why.
bool RecordCopy(app::AppContext& host, const std::optional<std::string>& settingsFile,
                int64_t periodEnd, std::string& error) {
    std::vector<int32_t> history;
    try {
        history = LoadCopyHistory(host, settingsFile);
    } catch (const SettingsError& e) {
        error = "the period's end is not recorded: " + std::string(e.what());
        return false;
    }
    report::RecordCopyTime(history, static_cast<int32_t>(periodEnd));
    host.settings.setCopyTimeHistoryValues(report::CopyHistoryToSlots(history));
    if (host.settings.saveAll()) return true;
    error = "the period's end is not recorded: " + host.settings.lastWriteError();
    return false;
}

// --series and --chart: the history of the prepared request, computed once,
// written as CSV to `seriesPath` and drawn to `chartPath`.
ExitCode WriteHistory(const report::AnalysisRequest& request, const sqliteplus::StatementPtr& db,
                      const std::optional<std::string>& seriesPath,
                      const std::optional<std::string>& chartPath, const std::string& step) {
    std::vector<int64_t> moments;
    try {
        moments = report::SeriesMoments(request.start, request.end, *report::ParseSeriesStep(step));
    } catch (const std::length_error& e) {
        PrintError(e.what());
        return kUsage;
    }
    const report::History history = report::ComputeHistory(request, db, moments);
    std::string error;
    if ((seriesPath && !app::writeOutput(*seriesPath, report::HistoryCsv(history), &error)) ||
        (chartPath && !cli::WriteChartImage(history, *chartPath, error))) {
        PrintError(error);
        return kFailure;
    }
    return kOk;
}

// Whether `path` ends in .csv (any case).
bool IsCsvName(const std::string& path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return false;
    std::string suffix = path.substr(dot + 1);
    for (char& c : suffix) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return suffix == "csv";
}

// --calendar: the calendar of the prepared request written to `path`.
ExitCode WriteCalendar(const report::AnalysisRequest& request, const sqliteplus::StatementPtr& db,
                       const std::string& path, int goalMinutes) {
    const report::Calendar calendar =
        report::ComputeCalendar(request, db, goalMinutes, static_cast<int64_t>(std::time(nullptr)));
    std::string error;
    if (!app::writeOutput(path, report::CalendarCsv(calendar), &error)) {
        PrintError(error);
        return kFailure;
    }
    return kOk;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Writes the study report of a host database for one user and period.", kProgram};
    std::optional<std::string> database;
    std::optional<std::string> userName;
    std::optional<int32_t> uid;
    std::optional<std::string> fromText, toText;
    std::string presetName = "last24h";
    std::string scopeName = "all";
    std::optional<std::string> setPath;
    std::optional<int32_t> sid;
    bool includeUnlearned = false, excludeUnlearned = false;
    bool crlf = false, verbose = false, listUsers = false, listSets = false;

    app.add_option("--database", database, "host database file (SQLite 2 or 3)")->type_name("FILE");
    auto* userOpt = app.add_option("--user", userName,
                                   "first user whose name begins with NAME (ASCII case ignored)")
                        ->type_name("NAME");
    auto* uidOpt = app.add_option("--uid", uid, "user id")->type_name("N");
    userOpt->excludes(uidOpt);
    app.add_option("--from", fromText,
                   "period start: YYYY-MM-DD[ HH:MM[:SS]] local time, or @SECONDS")
        ->type_name("TIME");
    app.add_option("--to", toText, "period end, same forms as --from")->type_name("TIME");
    std::vector<std::string> presetNames;
    for (const auto& [name, code] : kPresets) presetNames.push_back(name);
    app.add_option("--preset", presetName, "period preset (default last24h)")
        ->type_name("NAME")
        ->check(CLI::IsMember(presetNames));
    auto* scopeOpt = app.add_option("--scope", scopeName, "all, smart or set (default all)")
                         ->type_name("all|smart|set")
                         ->check(CLI::IsMember({"all", "smart", "set"}));
    auto* setOpt =
        app.add_option("--set", setPath, "element path of the chosen set, e.g. Folder/Set")
            ->type_name("PATH");
    auto* sidOpt = app.add_option("--sid", sid, "element id of the chosen set")->type_name("N");
    setOpt->excludes(sidOpt);
    auto* inclOpt = app.add_flag("--include-unlearned", includeUnlearned,
                                 "count never-studied questions as low-rate (default)");
    auto* exclOpt = app.add_flag("--exclude-unlearned", excludeUnlearned,
                                 "do not count never-studied questions");
    inclOpt->excludes(exclOpt);
    app.add_flag("--crlf", crlf, "end report lines with CR LF");
    app.add_flag("--verbose", verbose, "write the analysis's diagnostic lines to standard error");
    app.add_flag("--list-users", listUsers, "print uid<TAB>name of every user and exit");
    app.add_flag("--list-sets", listSets, "print eid<TAB>path of every question set and exit");
    bool html = false, recordCopy = false;
    std::optional<std::string> settingsFile;
    app.add_flag("--html", html,
                 "write the text the window copies to the clipboard, for a web page");
    app.add_flag("--record-copy", recordCopy,
                 "record the period's end in the copy-time history, as the window's copy does")
        ->excludes("--list-users")
        ->excludes("--list-sets");
    std::optional<std::string> json;
    app.add_option("--json", json,
                   "write the report's figures as one JSON object, on one line or indented "
                   "(--json=pretty)")
        ->expected(0, 1)
        ->default_str("line")
        ->type_name("[=line|pretty]")
        ->check(CLI::IsMember({"line", "pretty"}))
        ->excludes("--html");
    app.add_option("--settings", settingsFile,
                   "settings file with the copy-time history (default: the window's option.ini)")
        ->type_name("FILE");
    std::optional<std::string> seriesPath;
    std::string step = "auto";
    app.add_option("--series", seriesPath,
                   "also write the study history as CSV to FILE (- for standard output)")
        ->type_name("FILE")
        ->check([](const std::string& path) {
            return path.empty() ? std::string("--series needs a file name") : std::string();
        });
    std::optional<std::string> chartPath;
    app.add_option("--chart", chartPath,
                   "also draw the study history as charts, PNG or SVG by the extension "
                   "(- for PNG on standard output)")
        ->type_name("FILE")
        ->check([](const std::string& path) {
            return cli::IsChartImageName(path)
                       ? std::string()
                       : "the picture's name must end in .png or .svg (or be - for standard "
                         "output)";
        });
    auto* stepOpt =
        app.add_option("--step", step,
                       "the step of --series and --chart: day, week, month or auto (default)")
            ->type_name("day|week|month|auto")
            ->check([](const std::string& name) {
                return report::ParseSeriesStep(name)
                           ? std::string()
                           : "unknown step \"" + name + "\" (day, week, month or auto)";
            });

    std::optional<std::string> calendarPath;
    app.add_option("--calendar", calendarPath,
                   "also write the study calendar, one row per day, as CSV")
        ->type_name("FILE.csv")
        ->check([](const std::string& path) {
            return IsCsvName(path) || app::namesStandardOutput(path)
                       ? std::string()
                       : "the calendar's name must end in .csv (or be - for standard output)";
        });
    std::optional<int32_t> goalMinutes;
    app.add_option("--goal", goalMinutes,
                   "the daily goal of --calendar in minutes, 0 to 1440 (default: the settings')")
        ->type_name("MINUTES")
        ->check([](const std::string& text) {
            return app::parseDailyGoal(text)
                       ? std::string()
                       : "--goal must be a whole number of minutes from 0 to " +
                             std::to_string(app::kMaxDailyGoalMinutes);
        });

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        PrintError(e.what());
        return kUsage;
    }

    const std::vector<std::string> onStandardOutput = app::standardOutputOptions(
        {{"--series", seriesPath}, {"--chart", chartPath}, {"--calendar", calendarPath}});
    report::AnalysisRequest request;
    int32_t chosenSet = 0;
    app::AppContext host;
    std::string databasePath = host.databasePath(database);
    try {
        if (databasePath.empty())
            throw UsageError(
                "no database given (--database FILE), and the host's registry names none");
        if (userName && userName->empty()) throw UsageError("--user needs a name");
        if (stepOpt->count() > 0 && !seriesPath && !chartPath)
            throw UsageError("--step needs --series or --chart");
        if (goalMinutes && !calendarPath) throw UsageError("--goal needs --calendar");
        if (onStandardOutput.size() > 1)
            throw UsageError(app::standardOutputConflict(onStandardOutput));
        if (!listUsers && !listSets) {
            bool chosen = setPath || sid;
            if (scopeOpt->count() == 0 && chosen) scopeName = "set";
            if (scopeName != "set" && chosen) throw UsageError("--set and --sid need --scope set");

            auto period = report::ComputePreset(static_cast<int>(kPresets.at(presetName)),
                                                static_cast<int64_t>(std::time(nullptr)));
            request.start = period->start;
            request.end = period->end;
            if (fromText == "last-copy") {
                std::vector<int32_t> history = LoadCopyHistory(host, settingsFile);
                if (history.empty())
                    throw UsageError("--from last-copy: the copy-time history of " +
                                     host.settings.filePath() +
                                     " is empty (start it with --record-copy and a period of "
                                     "--from TIME or --preset)");
                request.start = history.front();
            } else if (fromText) {
                auto t = ParseTime(*fromText);
                if (!t) throw UsageError("bad time for --from: \"" + *fromText + "\"" + kTimeForms);
                request.start = *t;
            }
            if (toText) {
                auto t = ParseTime(*toText);
                if (!t) throw UsageError("bad time for --to: \"" + *toText + "\"" + kTimeForms);
                request.end = *t;
            }
            request.scope = scopeName == "all"     ? report::ScopeKind::AllSets
                            : scopeName == "smart" ? report::ScopeKind::SmartLearningList
                                                   : report::ScopeKind::OneSet;
            request.includeUnlearned = !excludeUnlearned;
            if (recordCopy) LoadCopyHistory(host, settingsFile);
        }
    } catch (const UsageError& e) {
        PrintError(e.what());
        return kUsage;
    } catch (const SettingsError& e) {
        PrintError(e.what());
        return kFailure;
    }

    try {
        host.connection.open(databasePath);
    } catch (const sqliteplus::SqliteException& e) {
        PrintError(e.message);
        return kFailure;
    }
    sqliteplus::StatementPtr db = host.connection.createStatement();
    if (HasNoHostTable(db)) {
        PrintError(databasePath + " is not the host program's database: it has none of its tables");
        return kFailure;
    }

    if (listUsers || listSets) {
        if (listUsers) ListUsers(db);
        if (listSets) ListSets(db);
        return std::fflush(stdout) == 0 ? kOk : kFailure;
    }

    try {
        // A uid is taken as given, like the window's item data: a user
        // without a user_info row can still have logs.
        if (uid) {
            request.uid = *uid;
        } else if (userName) {
            request.uid = ResolveUser(db, *userName);
        } else {
            std::string hostUser = host.registry.getDefaultUserName();
            if (hostUser.empty())
                throw UsageError(
                    "no user given (--user NAME or --uid N), and the host's registry names none");
            request.uid = ResolveUser(db, hostUser);
        }
        if (request.scope == report::ScopeKind::OneSet) {
            if (sid) {
                chosenSet = *sid;
            } else {
                std::string path = setPath ? *setPath : host.registry.getLastSection();
                if (path.empty())
                    throw UsageError(
                        "--scope set needs --set PATH or --sid N (the host's registry names no "
                        "last-used set)");
                chosenSet = model::resolveElementPath(db, schema::kRootFolder, path);
                if (chosenSet < 0) throw UsageError("no element at the path \"" + path + "\"");
            }
        }
    } catch (const UsageError& e) {
        PrintError(e.what());
        return kUsage;
    }

    std::FILE* diagnostics = verbose ? stderr : nullptr;
    std::string out;
    try {
        report::PrepareRequest(request, db, chosenSet, diagnostics);
        report::ReportGenerator generator;
        generator.diagnostics = diagnostics;
        const report::ReportFigures figures = generator.Compute(request, db);
        if (json) {
            out = report::ReportJson(figures, db, *json == "pretty") + "\n";
        } else {
            std::string text = report::FormatReport(figures);
            out = html ? report::BuildClipboardText(text) : WithLineEnds(text, crlf);
        }
        if (seriesPath || chartPath) {
            if (ExitCode code = WriteHistory(request, db, seriesPath, chartPath, step); code != kOk)
                return code;
        }
        if (calendarPath) {
            int goal = goalMinutes ? *goalMinutes : [&] {
                host.loadSettings(settingsFile);
                return host.settings.readDailyGoal();
            }();
            if (ExitCode code = WriteCalendar(request, db, *calendarPath, goal); code != kOk)
                return code;
        }
    } catch (const report::AnalysisError& e) {
        PrintError(e.what());
        return kFailure;
    }
    if (!onStandardOutput.empty()) out.clear();  // standard output carries that output
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
        PrintError("cannot write the report to standard output");
        return kFailure;
    }
    if (std::string error; recordCopy && !RecordCopy(host, settingsFile, request.end, error)) {
        PrintError(error);
        return kFailure;
    }
    return kOk;
}
