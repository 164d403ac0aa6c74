// The breakdown written out: the sets and folders, and the week, each as CSV
// (fields quoted by report/csv.h) and as one JSON object
// (docs/sets.schema.json, docs/hours.schema.json).
//
// Seconds and rates are written with "%.15g" (a whole number without a
// fraction); a rate without answers, and a time without a session, is an
// empty CSV field or JSON null.  Per-mode columns are named "..._m<mid>",
// modes ascending, as the history's and the calendar's CSV name them.
#include <fmt/format.h>
#include <fmt/printf.h>

#include <nlohmann/json.hpp>

#include "report/breakdown.h"
#include "report/csv.h"
#include "report/format.h"
#include "report/history_types.h"

namespace report {

namespace {

using Json = nlohmann::ordered_json;

// Written as "schema" into both the sets and the week object, so one number stands for the two
// layouts together.
inline constexpr int kSchemaVersion = 1;

// Fifteen significant digits keep short decimals as they are (22.5, not 22.500000000000001) and
// drop a zero fraction: 90.0 gives "90", while 2.0 / 3 gives "0.666666666666667".
std::string Number(double value) { return fmt::sprintf("%.15g", value); }
std::string Number(const std::optional<double>& value) { return value ? Number(*value) : ""; }
// Tests the session count, not the time: firstSession is 0 without a session, and printing that
// would read as a real moment in 1970.
std::string Moment(const BreakdownSums& sums) {
    return sums.sessions > 0 ? fmt::format("{}", sums.firstSession) : "";
}

const char* KindName(BreakdownKind kind) { return kind == BreakdownKind::Set ? "set" : "folder"; }

// The columns every row begins with after its key.
std::string SumsFields(const BreakdownSums& sums) {
    // Both CSVs paste these six fields unchanged, so their order has to match both header strings.
    // 90 seconds in 1 session with 3 of 4 answers correct give "90,1,4,3,0.75,22.5"; empty sums
    // give "0,0,0,0,,", the last two fields being the missing rates.
    std::string out =
        fmt::format("{},{},{},{},{},{}", Number(sums.studySeconds), sums.sessions, sums.answers,
                    sums.correct, Number(sums.CorrectRate()), Number(sums.SecondsPerAnswer()));
    return out;
}

Json Optional(const std::optional<double>& value) { return value ? Json(*value) : Json(nullptr); }

// Returns a separate object that the callers merge into an entry or a cell with update().
// modeSeconds is indexed by position in breakdown.modes without a check, so it has to be at least
// that long even where nothing was studied.
Json SumsJson(const Breakdown& breakdown, const BreakdownSums& sums) {
    // Starts as an array so that a breakdown without modes writes [] and not null.
    Json modes = Json::array();
    for (std::size_t m = 0; m < breakdown.modes.size(); ++m)
        modes.push_back({{"mid", breakdown.modes[m]}, {"study_sec", sums.modeSeconds[m]}});
    return {{"study_sec", sums.studySeconds},
            {"sessions", sums.sessions},
            {"answers", sums.answers},
            {"correct", sums.correct},
            {"correct_rate", Optional(sums.CorrectRate())},
            {"sec_per_answer", Optional(sums.SecondsPerAnswer())},
            {"modes", std::move(modes)}};
}

// The modes come from the breakdown, so they are the list the per-mode figures were computed for.
Json RequestJson(const AnalysisRequest& request, const Breakdown& breakdown) {
    return {{"start", request.start},
            {"end", request.end},
            {"uid", request.uid},
            {"sid", request.sid},
            {"include_unlearned", request.includeUnlearned},
            {"modes", breakdown.modes}};
}

// Nodes carry just the eid, and the figures stay in "entries", so a set placed under two folders
// appears twice here without repeating its sums. Folder 10 holding set 3 gives
// {"eid":10,"children":[{"eid":3,"children":[]}]}. Recurses as deep as the tree.
Json TreeJson(const Breakdown& breakdown, const std::vector<BreakdownNode>& nodes) {
    Json out = Json::array();
    for (const BreakdownNode& node : nodes)
        out.push_back({{"eid", breakdown.entries[node.entry].eid},
                       {"children", TreeJson(breakdown, node.children)}});
    return out;
}

// An indent of -1 puts everything on one line, and false leaves non-ASCII names as UTF-8. The
// replace handler writes U+FFFD for invalid bytes in a name; the default handler would throw and
// lose the whole output.
std::string Dump(const Json& json) {
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

// The header and the rows are built by separate code in the same sequence, so a column added to
// one has to be added at the same place in the other.
std::string BreakdownSetsCsv(const Breakdown& breakdown) {
    std::string out =
        "eid,path,kind,study_sec,sessions,answers,correct,correct_rate,sec_per_answer,"
        "first_session,last_session";
    auto perMode = [&](const char* name) {
        for (int32_t mid : breakdown.modes) out += fmt::format(",{}_m{}", name, mid);
    };
    perMode("study_sec");
    perMode("lowrate");
    perMode("lowrate_change");
    // The rows fill these columns from entry.report.grades, which therefore has to hold the same
    // grades in the same order, in a folder's entry too.
    for (const GradeLevels& grade : kGradeLevels) out += fmt::format(",{}", grade.name);
    for (const GradeLevels& grade : kGradeLevels) out += fmt::format(",{}_change", grade.name);
    perMode("pass");
    perMode("done");
    perMode("total");
    out += '\n';
    for (const BreakdownEntry& entry : breakdown.entries) {
        const BreakdownSums& sums = entry.sums;
        out += fmt::format("{},{},{},{}", entry.eid, CsvField(entry.path), KindName(entry.kind),
                           SumsFields(sums));
        out += ',' + Moment(sums);
        out += ',' + (sums.sessions > 0 ? fmt::format("{}", sums.lastSession) : std::string());
        for (double seconds : sums.modeSeconds) out += ',' + Number(seconds);
        const bool set = entry.kind == BreakdownKind::Set;
        const std::size_t modes = breakdown.modes.size();
        // A folder's report is not filled, so its modes are not touched: it gets one bare comma
        // per mode, which keeps the later columns aligned. For a set, report.modes has to follow
        // the order of breakdown.modes, as it is read by position.
        auto modeField = [&](auto figure) {
            for (std::size_t m = 0; m < modes; ++m)
                out += set ? fmt::format(",{}", figure(entry.report.modes[m])) : std::string(",");
        };
        modeField([](const ReportFigures::Mode& m) { return m.lowRateAtEnd; });
        // End minus start, so a fall is negative: 12 at the start and 9 at the end give -3.
        modeField([](const ReportFigures::Mode& m) { return m.lowRateAtEnd - m.lowRateAtStart; });
        for (const ReportFigures::Grade& grade : entry.report.grades)
            out += set ? fmt::format(",{}", grade.atEnd) : std::string(",");
        for (const ReportFigures::Grade& grade : entry.report.grades)
            out += set ? fmt::format(",{}", grade.atEnd - grade.atStart) : std::string(",");
        modeField([](const ReportFigures::Mode& m) { return m.progress.pass; });
        modeField([](const ReportFigures::Mode& m) { return m.progress.done; });
        modeField([](const ReportFigures::Mode& m) { return m.progress.total; });
        out += '\n';
    }
    return out;
}

// Writes all 168 cells, studied or not, so a row's place follows from its weekday and hour.
std::string BreakdownHoursCsv(const Breakdown& breakdown) {
    std::string out = "weekday,hour,study_sec,sessions,answers,correct,correct_rate,sec_per_answer";
    for (int32_t mid : breakdown.modes) out += fmt::format(",study_sec_m{}", mid);
    out += '\n';
    for (int weekday = 0; weekday < kWeekdays; ++weekday)
        for (int hour = 0; hour < kHoursPerDay; ++hour) {
            const BreakdownSums& cell =
                breakdown.week[static_cast<std::size_t>(weekday)][static_cast<std::size_t>(hour)];
            out += fmt::format("{},{},{}", weekday, hour, SumsFields(cell));
            // The number of fields comes from the cell itself, so an empty cell also needs one
            // zero per mode to match the header.
            for (double seconds : cell.modeSeconds) out += ',' + Number(seconds);
            out += '\n';
        }
    return out;
}

std::string BreakdownSetsJson(const Breakdown& breakdown, const AnalysisRequest& request) {
    Json entries = Json::array();
    for (const BreakdownEntry& entry : breakdown.entries) {
        const BreakdownSums& sums = entry.sums;
        Json item = {{"eid", entry.eid},
                     {"kind", KindName(entry.kind)},
                     {"name", entry.name},
                     {"path", entry.path},
                     {"first_session", sums.sessions > 0 ? Json(sums.firstSession) : Json()},
                     {"last_session", sums.sessions > 0 ? Json(sums.lastSession) : Json()}};
        // Appends the sums after the keys above, as ordered_json keeps insertion order. The two
        // share no key; update() would overwrite one that did.
        item.update(SumsJson(breakdown, sums));
        // Stays null for a folder, so "report" is present in every entry.
        Json report = nullptr;
        if (entry.kind == BreakdownKind::Set) {
            Json modes = Json::array();
            for (const ReportFigures::Mode& mode : entry.report.modes)
                modes.push_back(
                    {{"mid", mode.mid},
                     {"lowrate", {{"start", mode.lowRateAtStart}, {"end", mode.lowRateAtEnd}}},
                     {"progress",
                      {{"pass", mode.progress.pass},
                       {"done", mode.progress.done},
                       {"total", mode.progress.total}}}});
            Json grades = Json::object();
            // The name is a single character and becomes a one-letter key. Both moments are
            // written here, where the CSV gives the end and the change.
            for (const ReportFigures::Grade& grade : entry.report.grades)
                grades[std::string(1, grade.name)] = {{"start", grade.atStart},
                                                      {"end", grade.atEnd}};
            report = {{"modes", std::move(modes)}, {"grades", std::move(grades)}};
        }
        item["report"] = std::move(report);
        entries.push_back(std::move(item));
    }
    return Dump({{"schema", kSchemaVersion},
                 {"request", RequestJson(request, breakdown)},
                 {"entries", std::move(entries)},
                 {"tree", TreeJson(breakdown, breakdown.tree)}});
}

// The cells form one flat array in the order of the CSV's rows: weekday * 24 + hour, so Monday
// 9:00 is at index 33.
std::string BreakdownHoursJson(const Breakdown& breakdown, const AnalysisRequest& request) {
    Json cells = Json::array();
    for (int weekday = 0; weekday < kWeekdays; ++weekday)
        for (int hour = 0; hour < kHoursPerDay; ++hour) {
            Json cell = {
                {"weekday", weekday}, {"weekday_name", kWeekdayNames[weekday]}, {"hour", hour}};
            cell.update(SumsJson(
                breakdown,
                breakdown.week[static_cast<std::size_t>(weekday)][static_cast<std::size_t>(hour)]));
            cells.push_back(std::move(cell));
        }
    return Dump({{"schema", kSchemaVersion},
                 {"request", RequestJson(request, breakdown)},
                 {"cells", std::move(cells)}});
}

}  // namespace report
