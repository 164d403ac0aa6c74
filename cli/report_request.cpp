// The request of orvtamo-report's options (report_request.h).
#include "cli/report_request.h"

#include <ctime>
#include <vector>

#include "cli/report_errors.h"
#include "cli/report_settings.h"

namespace cli {

namespace {

// Starts with a space because it is appended straight after the closing quote of the user's text.
constexpr const char* kTimeForms =
    " (use YYYY-MM-DD, YYYY-MM-DD HH:MM, YYYY-MM-DD HH:MM:SS or @SECONDS)";

// The moment of --from or --to; a usage error names the option, the text and
// what is wrong with it.
int64_t ParseTimeOption(const char* option, const std::string& text, report::DateOnly dateOnly) {
    const report::ParsedMoment t = report::ParseMoment(text, dateOnly);
    switch (t.status) {
        case report::ParsedMoment::Ok:
            return t.seconds;
        // Leaves the switch for the throw at the end, the one message that lists the accepted
        // forms.
        case report::ParsedMoment::BadForm:
            break;
        // Where clocks jump from 02:00 to 03:00, a text of 02:30 on that day is well formed but
        // names no moment.
        case report::ParsedMoment::InGap:
            throw UsageError(std::string(option) + " \"" + text +
                             "\": no such local time (daylight saving skips it here)");
        case report::ParsedMoment::OutOfRange:
            throw UsageError(std::string(option) + " \"" + text + "\": " + kMomentRange);
    }
    throw UsageError(std::string("bad time for ") + option + ": \"" + text + "\"" + kTimeForms);
}

}  // namespace

// The moments a period may have (report/period.h).
const std::string kMomentRange =
    std::string("outside the times a report can show (") + report::kMomentRangeText + ")";

report::AnalysisRequest RequestOfOptions(const ReportOptions& o, report::ScopeKind scope,
                                         app::AppContext& host) {
    report::AnalysisRequest request;

    // The preset's name must be a known one, as the parser checks; the lookup is dereferenced
    // untested.
    auto period = report::ComputePreset(static_cast<int>(*report::FindPreset(o.presetName)),
                                        static_cast<int64_t>(std::time(nullptr)));
    request.start = period->start;
    request.end = period->end;
    // Compared before any parsing, as last-copy is no time form. An absent --from compares unequal
    // and keeps the preset's start.
    if (o.fromText == "last-copy") {
        std::vector<int32_t> history = LoadCopyHistory(host, o.settingsFile);
        if (history.empty())
            throw UsageError("--from last-copy: the copy-time history of " +
                             host.settings.filePath() +
                             " is empty (start it with --record-copy and a period of "
                             "--from TIME or --preset)");
        // The front is the newest entry, as RecordCopy puts each new one there.
        request.start = history.front();
    } else if (o.fromText) {
        request.start = ParseTimeOption("--from", *o.fromText, report::DateOnly::DayStart);
    }
    if (o.toText) request.end = ParseTimeOption("--to", *o.toText, report::DateOnly::DayEnd);
    // Tested after --from and --to have had their say, so a preset's end that was replaced no
    // longer matters. ParseTimeOption reports its own range errors, hence the preset's name in
    // this one.
    if (!report::IsReportMoment(request.start) || !report::IsReportMoment(request.end))
        throw UsageError("--preset " + o.presetName + ": " + kMomentRange);
    // Equal moments pass. --from and --to on the same date give 00:00:00 to 23:59:59 of that day;
    // --to one day before --from ends one second too early and is refused.
    if (request.end < request.start)
        throw UsageError("the period ends before it starts: from " +
                         report::FormatMoment(request.start) + " to " +
                         report::FormatMoment(request.end));
    request.scope = scope;
    if (o.includeUnlearned || o.excludeUnlearned) {
        // The parser lets only one of the two through, so this one flag settles both: with
        // --exclude-unlearned it is false.
        request.includeUnlearned = o.includeUnlearned;
    } else {
        // Reached only when neither option was given, so an explicit choice needs no settings file
        // here.
        LoadSettingsForDefaults(host, o.settingsFile);
        request.includeUnlearned = host.settings.includeUnlearned.value;
    }
    return request;
}

}  // namespace cli
