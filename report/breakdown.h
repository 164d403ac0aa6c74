// Where the study time of a period went: per question set, per folder and
// per weekday and hour.  Knows nothing of the window.
//
// Every session the report counts belongs to the question set of its log
// (log_id.eid).  A set's figures are sums over its sessions wholly inside
// the period that have answers in scope:
//
//   - study seconds: the report's rule (answers in scope with ReplySec > 0,
//     each session's own sum), in all and per mode of its log, so that over
//     the sets they add up to the report's 学習時間, in total and per mode;
//   - sessions, answers (correct plus incorrect, every answer in scope,
//     whatever its ReplySec) and correct answers;
//   - the StartTime of the first and of the last of those sessions.
//
// Beside the sums, each set carries the figures the report gives with that
// set as its scope (the same request, ScopeKind::OneSet): the low-rate
// counts per mode at the two moments, the memory grades at the two moments
// and the progress of the current pass per mode.  They come from the
// report's own sections, run for the set.
//
// Folders: the folder tree as the question-set chooser shows it (the
// `folder` rows from the root folder down, a folder's children only when it
// is a folder, a chain that comes back on itself not followed again).  A
// folder's sums are those of the distinct studied sets below it at any
// depth, so a set placed under two folders counts in each of them, and once
// in a folder that holds it twice.  Only folders with a studied set below
// them are listed.
//
// The week: 7 x 24 cells, Sunday first, by the local weekday and hour of
// each session's StartTime (a session from 23:59 to the next day counts in
// hour 23 of its first day); the cells add up to the sets' sums.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/sqliteplus.h"
#include "report/breakdown_types.h"
#include "report/report.h"

namespace report {

class SharedAnswers;  // report/history.h

enum class BreakdownKind { Set, Folder };

struct BreakdownEntry {
    int32_t eid = 0;
    BreakdownKind kind = BreakdownKind::Set;
    std::string name;  // element_info.name
    std::string path;  // from the root folder (model::getElementPath); empty when none
    BreakdownSums sums;
    // A set's report with the set as its scope: modes (the breakdown's),
    // low-rate counts, grades and progress.  Unused for a folder.
    ReportFigures report;
};

// One item of the tree as the chooser shows it: an entry and the items below it.
struct BreakdownNode {
    std::size_t entry = 0;  // index into Breakdown::entries
    std::vector<BreakdownNode> children;
};

struct Breakdown {
    std::vector<int32_t> modes;  // the report's mode list, ascending
    // The studied sets by ascending id, then the folders by ascending id.
    std::vector<BreakdownEntry> entries;
    // The items below the root folder, then the studied sets the tree does
    // not reach, each once.
    std::vector<BreakdownNode> tree;
    WeekCells week{};
};

// The rows a breakdown is swept from (ReadBreakdownRows), so that a test can
// hand them in.
struct BreakdownRows {
    std::vector<int32_t> modes;
    // Per log of the user: its modes as indexes of `modes`, and its set.
    std::unordered_map<int32_t, std::vector<int>> logModes;
    std::unordered_map<int32_t, int32_t> setOfLog;
    // The sessions wholly inside the period with answers in scope.
    struct Session {
        int32_t did = 0;
        int32_t lid = 0;
        int64_t startTime = 0;
        double seconds = 0;  // the report's study time of the session
        double answers = 0;  // sum(nc1) + sum(ni1) of its answers in scope
        double correct = 0;  // sum(nc1)
    };
    std::vector<Session> sessions;
    struct Element {
        int32_t eid = 0;
        int32_t type = -1;
        std::string name;
    };
    std::vector<Element> elements;
    struct FolderRow {
        int32_t eid = 0;
        int32_t fid = 0;
    };
    std::vector<FolderRow> folders;  // in the database's order
};

// The rows of `request` (prepared: PrepareRequest), read with a fixed number
// of statements.
BreakdownRows ReadBreakdownRows(const AnalysisRequest& request, const sqliteplus::StatementPtr& db);

// The sums, the tree and the week of `rows`, without paths or reports.
Breakdown SweepBreakdown(const BreakdownRows& rows);

// The whole breakdown of `request`: the sweep, each entry's path, and each
// set's report with the set as its scope.  Throws AnalysisError as the
// report does.  The answers of the low-rate counts are taken from `shared`
// where a report of the same request of all sets kept them there
// (ReportGenerator::sharedAnswers; it is left empty).
Breakdown ComputeBreakdown(const AnalysisRequest& request, const sqliteplus::StatementPtr& db,
                           SharedAnswers* shared = nullptr);

// The entries as CSV, one row per set and folder, LF line ends:
//   eid,path,kind,study_sec,sessions,answers,correct,correct_rate,sec_per_answer,
//   first_session,last_session,study_sec_m<mid>...,lowrate_m<mid>...,
//   lowrate_change_m<mid>...,S,A,B,C,D,E,F,S_change,...,F_change,
//   pass_m<mid>...,done_m<mid>...,total_m<mid>...
// (modes ascending; a folder's report columns empty; rates empty without
// answers; times in seconds since the epoch, empty with no session).
std::string BreakdownSetsCsv(const Breakdown& breakdown);
// The week as CSV, one row per cell, Sunday 0:00 first:
//   weekday,hour,study_sec,sessions,answers,correct,correct_rate,sec_per_answer,
//   study_sec_m<mid>...
std::string BreakdownHoursCsv(const Breakdown& breakdown);
// The sets and folders (docs/sets.schema.json) or the week
// (docs/hours.schema.json) as one JSON object on one line.
std::string BreakdownSetsJson(const Breakdown& breakdown, const AnalysisRequest& request);
std::string BreakdownHoursJson(const Breakdown& breakdown, const AnalysisRequest& request);

}  // namespace report
